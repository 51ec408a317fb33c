#include "platform/linux/GnomeShellFrontmostAppSource.h"

#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/linux/WindowApplication.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <utility>

namespace tamlo {

namespace {

const QString kShellService = QStringLiteral("org.gnome.Shell");
const QString kShellPath = QStringLiteral("/org/gnome/Shell");
constexpr int kCallTimeoutMs = 2000;
// GNOME Shell 45 made extensions modules.
constexpr int kFirstModuleShell = 45;

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/gnome-shell-extension/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of an "as" value as gsettings prints and reads it.
QString stringArray(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << u'\'' + item + u'\'';
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

GnomeShellExtension::GnomeShellExtension(QString dataHome)
    : m_dataHome(std::move(dataHome))
{}

QString GnomeShellExtension::folder() const
{
    return m_dataHome + QStringLiteral("/gnome-shell/extensions/") + QString::fromLatin1(kUuid);
}

QList<std::pair<QString, QByteArray>> GnomeShellExtension::files(int shellMajorVersion)
{
    const bool modules = shellMajorVersion >= kFirstModuleShell;
    // The versions it declares: the running one and its neighbours of the same kind.
    QStringList versions;
    const int first = modules ? kFirstModuleShell : 43;
    const int last = modules ? std::max(shellMajorVersion, 49) : kFirstModuleShell - 1;
    for (int version = first; version <= last; ++version)
        versions << u'"' + QString::number(version) + u'"';
    QByteArray metadata = resource(QStringLiteral("metadata.json"));
    metadata.replace("@SHELL_VERSIONS@", versions.join(QStringLiteral(", ")).toUtf8());
    return {{QStringLiteral("metadata.json"), metadata},
            {QStringLiteral("extension.js"),
             resource(modules ? QStringLiteral("extension.js") : QStringLiteral("extension-legacy.js"))}};
}

bool GnomeShellExtension::isPresent() const
{
    return QFileInfo::exists(folder() + QStringLiteral("/metadata.json"));
}

bool GnomeShellExtension::isInstalled(int shellMajorVersion) const
{
    for (const auto &[name, contents] : files(shellMajorVersion)) {
        QFile file(folder() + u'/' + name);
        // Compared by size first: a file of another length is no copy of ours, and
        // is not read.
        if (!file.open(QIODevice::ReadOnly) || file.size() != contents.size() || file.readAll() != contents)
            return false;
    }
    return true;
}

std::optional<QString> GnomeShellExtension::install(int shellMajorVersion) const
{
    if (!QDir().mkpath(folder()))
        return QStringLiteral("Could not make ") + folder();
    for (const auto &[name, contents] : files(shellMajorVersion)) {
        if (contents.isEmpty())
            return QStringLiteral("The extension's ") + name + QStringLiteral(" is missing from the program");
        QString error;
        if (!writePrivateFile(folder() + u'/' + name, contents, &error))
            return error;
    }
    return std::nullopt;
}

std::optional<int> GnomeShellExtension::shellMajorVersion(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShellService, kShellPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.gnome.Shell"), QStringLiteral("ShellVersion")});
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QString version = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    bool numeric = false;
    const int major = version.section(u'.', 0, 0).toInt(&numeric);
    return numeric ? std::optional(major) : std::nullopt;
}

bool GnomeShellExtension::enable(const QDBusConnection &bus)
{
    const QString uuid = QString::fromLatin1(kUuid);
    // From the next login on: GNOME Shell reads the list when it starts. The list is
    // changed through gsettings, GNOME's own tool for its settings.
    QProcess get;
    get.start(QStringLiteral("gsettings"),
              {QStringLiteral("get"), QStringLiteral("org.gnome.shell"), QStringLiteral("enabled-extensions")});
    if (get.waitForFinished(kCallTimeoutMs) && get.exitCode() == 0) {
        QStringList enabled;
        static const QRegularExpression item(QStringLiteral("'([^']*)'"));
        for (const QRegularExpressionMatch &match : item.globalMatch(QString::fromUtf8(get.readAllStandardOutput())))
            enabled << match.captured(1);
        if (!enabled.contains(uuid)) {
            enabled << uuid;
            QProcess set;
            set.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.shell"),
                                                    QStringLiteral("enabled-extensions"), stringArray(enabled)});
            if (!set.waitForFinished(kCallTimeoutMs) || set.exitCode() != 0)
                log::print(QStringLiteral("[Desktop] Could not add the GNOME Shell extension to the enabled ones"));
        }
    } else {
        log::print(QStringLiteral("[Desktop] Could not read GNOME Shell's enabled extensions (gsettings)"));
    }
    // At once, when GNOME Shell found the extension at its start.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShellService, kShellPath, QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("EnableExtension"));
    call.setArguments({uuid});
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

GnomeShellFrontmostAppSource::GnomeShellFrontmostAppSource(QDBusConnection bus, QString ownDesktopId,
                                                           std::unique_ptr<DesktopAppIndex> index, QObject *parent)
    : FrontmostAppSource(parent)
    , m_bus(std::move(bus))
    , m_ownDesktopId(std::move(ownDesktopId))
    , m_index(index ? std::move(index) : std::make_unique<DesktopAppIndex>())
{}

GnomeShellFrontmostAppSource::~GnomeShellFrontmostAppSource()
{
    stop();
}

bool GnomeShellFrontmostAppSource::start()
{
    if (m_started)
        return true;
    if (!m_bus.isConnected())
        return false;
    const QString path = QString::fromLatin1(GnomeShellExtension::kObjectPath);
    const QString interface = QString::fromLatin1(GnomeShellExtension::kInterface);
    // Subscribed first, so that no change between the answer and the subscription is lost.
    if (!m_bus.connect(kShellService, path, interface, QStringLiteral("FocusedAppChanged"), this,
                       SLOT(focusedAppChanged(QString, QString, uint))))
        return false;
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(kShellService, path, interface, QStringLiteral("GetFocusedApp")),
                   QDBus::Block, kCallTimeoutMs);
    const QVariantList values = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || values.size() != 3) {
        m_bus.disconnect(kShellService, path, interface, QStringLiteral("FocusedAppChanged"), this,
                         SLOT(focusedAppChanged(QString, QString, uint)));
        return false;
    }
    m_started = true;
    focusedAppChanged(values[0].toString(), values[1].toString(), values[2].toUInt());
    return true;
}

void GnomeShellFrontmostAppSource::stop()
{
    if (m_started) {
        m_bus.disconnect(kShellService, QString::fromLatin1(GnomeShellExtension::kObjectPath),
                         QString::fromLatin1(GnomeShellExtension::kInterface), QStringLiteral("FocusedAppChanged"),
                         this, SLOT(focusedAppChanged(QString, QString, uint)));
    }
    m_started = false;
    m_current.reset();
}

void GnomeShellFrontmostAppSource::focusedAppChanged(const QString &appId, const QString &wmClass, uint processId)
{
    std::optional<FrontmostApp> app;
    if (!appId.isEmpty() || !wmClass.isEmpty() || processId > 0) {
        WindowIdentity identity;
        identity.gtkApplicationId = appId.endsWith(QLatin1StringView(".desktop")) ? appId.chopped(8) : appId;
        identity.wmClassClass = wmClass;
        identity.executable = processExecutable(processId);
        app = describeWindowApplication(*m_index, identity, processId, m_ownDesktopId);
    }
    // No focused window (the overview, the last window closed): nothing is in front.
    changeFront(m_current, std::move(app));
}

} // namespace tamlo

#include "moc_GnomeShellFrontmostAppSource.cpp"
