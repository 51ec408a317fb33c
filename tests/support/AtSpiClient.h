#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tamlo::test {

// One accessible node as a screen reader sees it.
struct AccessibleNode
{
    QString role; // AT-SPI role name: "push button", "label", "filler", "window", ...
    QString name;
    QString description;
    std::optional<double> value; // nodes with a value interface (gauges, sliders)
    QStringList actions;         // "Press", "SetFocus", ...
    bool showing = false;
    bool selected = false; // a selected tab, row or item
    bool checked = false;
    bool expanded = false; // an open card or row
    bool focused = false;  // it has the keyboard focus
};

// What to look for; empty fields match anything.
struct AccessibleQuery
{
    QString role;
    QString name;         // the whole name
    QString nameContains; // a part of the name
    std::optional<bool> showing;
    std::optional<bool> focused;
    QString window; // the name of the window it is in
};

// Reads the running program's accessible tree from outside, over the AT-SPI bus of
// the test's D-Bus session, through a helper process (tests/support/atspi_client.py,
// pyatspi). Nodes are looked up afresh on every call, so they are never stale.
class AtSpiClient
{
public:
    // environment: DISPLAY and DBUS_SESSION_BUS_ADDRESS of the desktop the program
    // runs on. application: the program's accessible name ("Tamlo").
    AtSpiClient(const QProcessEnvironment &environment, QString application);
    ~AtSpiClient();

    // Starts the helper. Nothing on success; otherwise why not, for GTEST_SKIP.
    std::optional<QString> start();

    // Every node that matches, in reading order.
    QList<AccessibleNode> find(const AccessibleQuery &query);
    std::optional<AccessibleNode> findFirst(const AccessibleQuery &query);
    // Waits until a node matches (and, when given, satisfies condition); the last
    // match, or nothing after timeoutMs.
    std::optional<AccessibleNode> waitFor(const AccessibleQuery &query, int timeoutMs = 15000,
                                          const std::function<bool(const AccessibleNode &)> &condition = {});
    // Waits until no node matches.
    bool waitForNone(const AccessibleQuery &query, int timeoutMs = 15000);
    // Runs an action of the first matching node ("Press" by default: the first one).
    bool doAction(const AccessibleQuery &query, const QString &action = {});
    // The events the program sends a screen reader in that many seconds, by type
    // ("object:property-change:accessible-name"); nothing when they cannot be read.
    std::optional<QMap<QString, int>> countEvents(int seconds);
    // The events of the last countEvents by what sent them ("accessible-name label
    // '19m 13s'"), one per line with its count, for failure messages.
    QString lastEventSources() const { return m_lastEventSources; }
    // The program's tree as text, for failure messages.
    QString dump();
    // The last error the helper reported.
    QString lastError() const { return m_lastError; }

private:
    // extraMs: time the helper needs beyond a plain answer.
    std::optional<QJsonObject> request(QJsonObject request, int extraMs = 0);

    QProcessEnvironment m_environment;
    QString m_application;
    QProcess m_helper;
    qint64 m_lastRequestId = 0;
    QString m_lastError;
    QString m_lastEventSources;
};

} // namespace tamlo::test
