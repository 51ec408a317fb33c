#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "PrivateBus.h"

#include <memory>
#include <optional>

namespace tamlo::test {

// The desktop's StatusNotifierWatcher as far as items use it: it takes
// RegisterStatusNotifierItem calls and keeps what each named, and it can end and
// start again as a panel does when it restarts.
class StatusNotifierWatcherDouble final : public QDBusVirtualObject
{
public:
    // connection: where the watcher lives (not the item's own connection).
    explicit StatusNotifierWatcherDouble(QDBusConnection connection);
    ~StatusNotifierWatcherDouble() override;
    StatusNotifierWatcherDouble(const StatusNotifierWatcherDouble &) = delete;
    StatusNotifierWatcherDouble &operator=(const StatusNotifierWatcherDouble &) = delete;

    // Takes the watcher's name; false when it could not.
    bool start();
    // Gives the name up.
    void stop();

    // The services named in RegisterStatusNotifierItem calls, in order.
    QStringList registrations;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusConnection m_connection;
    bool m_registered = false;
};

// A private session bus with the two sides an item meets there: the panel's
// connection, where the watcher lives (not started yet), and the program's.
class StatusNotifierBus
{
public:
    StatusNotifierBus() = default;
    ~StatusNotifierBus();
    StatusNotifierBus(const StatusNotifierBus &) = delete;
    StatusNotifierBus &operator=(const StatusNotifierBus &) = delete;

    // Nothing when the bus is up, both sides have asked to connect and the watcher is
    // made; why not otherwise.
    std::optional<QString> start();

    QDBusConnection &panel() { return *m_panel; }
    QDBusConnection &program() { return *m_program; }
    StatusNotifierWatcherDouble &watcher() { return *m_watcher; }

private:
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_panel;
    std::unique_ptr<QDBusConnection> m_program;
    std::unique_ptr<StatusNotifierWatcherDouble> m_watcher;
};

// One picture of an item as read from its IconPixmap.
struct StatusNotifierPixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// A panel reading one item: its properties through org.freedesktop.DBus.Properties,
// its change signals counted, and the host's clicks on it.
class StatusNotifierHost final : public QObject
{
    Q_OBJECT
public:
    StatusNotifierHost(QDBusConnection connection, QString service);

    // One property through Properties.Get; invalid on an error.
    QVariant property(const QString &name) const;
    // Every property through Properties.GetAll.
    QVariantMap allProperties() const;
    QList<StatusNotifierPixmap> iconPixmap() const;
    // The tooltip's title and description.
    QStringList toolTip() const;
    // Calls a method of the item (Activate, ContextMenu, …); the error's text, or
    // nothing on success.
    QString call(const QString &method, const QVariantList &arguments) const;

    // How often each of NewTitle, NewIcon, NewToolTip and NewStatus came.
    int count(const QString &signal) const { return m_counts.value(signal); }
    // Waits (running the event loop) until a signal came count times.
    bool waitForCount(const QString &signal, int count, int timeoutMs = 5000) const;

private slots:
    void newTitle() { ++m_counts[QStringLiteral("NewTitle")]; }
    void newIcon() { ++m_counts[QStringLiteral("NewIcon")]; }
    void newToolTip() { ++m_counts[QStringLiteral("NewToolTip")]; }
    void newStatus(const QString &) { ++m_counts[QStringLiteral("NewStatus")]; }

private:
    QDBusConnection m_connection;
    QString m_service;
    QMap<QString, int> m_counts;
};

} // namespace tamlo::test
