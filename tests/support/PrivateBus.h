#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace tamlo::test {

// A private D-Bus (its own dbus-daemon, which starts no service by itself), bare or
// with one stand-in for a service: a script of tests/support run as
// "script BUS_ADDRESS arguments…" that prints "ready" once it owns its name and then
// a line for each thing it did. The program under test gets the bus as its system
// bus (DBUS_SYSTEM_BUS_ADDRESS) or its session bus. Both end with the object. A
// stand-in may also join a bus that another started (the private keyring's).
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The bus, and the stand-in when a script is named. Nothing on success;
    // otherwise why not.
    std::optional<QString> start(const QString &script = {}, const QStringList &arguments = {});
    // The stand-in alone, on the bus at address; the same answer.
    std::optional<QString> startOn(const QString &address, const QString &script, const QStringList &arguments = {});
    QString address() const { return m_address; }

    // What the stand-in printed so far, read as it comes while the event loop runs.
    QStringList lines() const;
    // Waits (running the event loop) for a line that starts with prefix; false when
    // none came in time or the stand-in ended.
    bool waitForLine(const QString &prefix, int timeoutMs = 15000);
    // Writes a command line to the stand-in's standard input.
    void send(const QString &line);

private:
    std::optional<QString> startService(const QString &script, const QStringList &arguments);

    QTemporaryDir m_folder;
    QProcess m_bus;
    QProcess m_service;
    QString m_address;
    QByteArray m_output;
};

} // namespace tamlo::test
