#include "PrivateBus.h"

#include "AsyncWait.h"
#include "X11TestSession.h"

#include <QDeadlineTimer>
#include <QFile>

namespace tamlo::test {

namespace {

// A bus like a session bus, without service folders: a name nobody owns stays
// unowned, where the machine's bus would start the installed service (a keyring).
const char kConfiguration[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::~PrivateBus()
{
    endProcess(m_service);
    endProcess(m_bus);
}

std::optional<QString> PrivateBus::start(const QString &script, const QStringList &arguments)
{
    if (!m_folder.isValid())
        return QStringLiteral("no temporary folder for the private bus");
    const QString configuration = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(configuration);
    // %1 becomes the temporary folder, so the daemon's unix:dir socket lives there and goes when
    // the folder is removed.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(kConfiguration).arg(m_folder.path()).toUtf8()) < 0)
        return QStringLiteral("the private bus's configuration could not be written");
    file.close();
    // --nofork keeps the daemon as this QProcess's child so that it can be ended;
    // --print-address=1 writes the address on its standard output, read below.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configuration,
                                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000))
        return QStringLiteral("no private bus (dbus-daemon)");
    QDeadlineTimer deadline(15000);
    // Polls in 100 ms steps for up to 15 s and stops early if the daemon exits; an empty read then
    // gives the error below with the daemon's standard error.
    while (!m_bus.canReadLine() && !deadline.hasExpired() && m_bus.state() == QProcess::Running)
        m_bus.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty())
        return QStringLiteral("the private bus gave no address: ") +
               QString::fromLocal8Bit(m_bus.readAllStandardError()).trimmed();
    if (script.isEmpty())
        return std::nullopt;
    return startService(script, arguments);
}

std::optional<QString> PrivateBus::startOn(const QString &address, const QString &script, const QStringList &arguments)
{
    m_address = address;
    return startService(script, arguments);
}

std::optional<QString> PrivateBus::startService(const QString &script, const QStringList &arguments)
{
    // Output is appended as it arrives, so lines() sees it only after the event loop has delivered
    // readyReadStandardOutput.
    QObject::connect(&m_service, &QProcess::readyReadStandardOutput,
                     [this] { m_output += m_service.readAllStandardOutput(); });
    m_service.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/tests/support/") + script, m_address} +
            arguments);
    if (!waitForLine(QStringLiteral("ready")))
        return script + QStringLiteral(" did not start: ") +
               QString::fromLocal8Bit(m_service.readAllStandardError()).trimmed();
    return std::nullopt;
}

QStringList PrivateBus::lines() const
{
    QStringList lines = QString::fromUtf8(m_output).split(u'\n');
    // Empty pieces come from a trailing newline or blank lines; for example "ready\nsent\n" gives
    // {"ready", "sent"}.
    lines.removeAll(QString());
    return lines;
}

bool PrivateBus::waitForLine(const QString &prefix, int timeoutMs)
{
    const auto seen = [&] {
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    };
    spinUntil([&] { return seen() || m_service.state() == QProcess::NotRunning; }, timeoutMs);
    return seen();
}

void PrivateBus::send(const QString &line)
{
    m_service.write((line + u'\n').toUtf8());
}

} // namespace tamlo::test
