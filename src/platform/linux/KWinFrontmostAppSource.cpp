/*
 * Reports the frontmost application under KWin by exporting this object on the session bus and
 * having KWin load a generated script that calls windowActivated whenever the active window
 * changes. start() must come first: it records KWin's current bus owner, watches for owner
 * changes, registers the object, writes the script, unloads any earlier copy under the same plugin
 * name, then loads and starts it. windowActivated accepts calls only from the recorded KWin owner,
 * builds a WindowIdentity from the four strings and resolves it through the desktop index into
 * m_current. stop(), also run by the destructor, unloads the script, deletes its file, unregisters
 * the object and clears m_current.
 */
#include "platform/linux/KWinFrontmostAppSource.h"

#include "platform/Log.h"
#include "platform/PrivateFile.h"
#include "platform/linux/WindowApplication.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>

#include <utility>

namespace tamlo {

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
// Upper bound for each blocking Scripting call, so an unresponsive KWin stalls a single call for
// at most two seconds.
constexpr int kKWinCallTimeoutMs = 2000;

// KWin 6 names windows "windows", KWin 5 "clients"; its properties may come as
// strings or byte arrays. Only identity is read, never a caption.
const char *const kScriptTemplate = R"(// Tamlo: tells Tamlo which application is in front (never a window title).
const target = [%1, %2, %3, "windowActivated"];
function text(value) {
    if (value === undefined || value === null)
        return "";
    if (typeof value === "string")
        return value;
    if (value instanceof ArrayBuffer)
        return String.fromCharCode.apply(null, new Uint8Array(value));
    return String(value);
}
function report(window) {
    if (!window) {
        callDBus(target[0], target[1], target[2], target[3], "", "", "", "");
        return;
    }
    callDBus(target[0], target[1], target[2], target[3], text(window.desktopFileName),
             text(window.resourceClass), text(window.resourceName), text(window.pid));
}
if (workspace.windowActivated !== undefined) {
    workspace.windowActivated.connect(report);
    report(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(report);
    report(workspace.activeClient);
}
)";

// A JavaScript string literal of text made of bus-name and path characters.
QString quoted(const QString &text)
{
    // Keeps only letters, digits and . : / _ - so no quote or backslash can end the literal early;
    // any other character is dropped, while a unique name such as ":1.42" passes unchanged.
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == u'.' || c == u':' || c == u'/' || c == u'_' || c == u'-')
            result += c;
    }
    return result + u'"';
}

// Builds the call to KWin's Scripting object without sending it; the caller picks blocking mode
// and timeout.
QDBusMessage scriptingCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

// A null index is replaced by a default-constructed DesktopAppIndex, so m_index is never null when
// windowActivated dereferences it.
KWinFrontmostAppSource::KWinFrontmostAppSource(QDBusConnection bus, QString ownDesktopId, QString scriptFolder,
                                               std::unique_ptr<DesktopAppIndex> index, QObject *parent)
    : FrontmostAppSource(parent)
    , m_bus(std::move(bus))
    , m_ownDesktopId(std::move(ownDesktopId))
    , m_scriptFolder(std::move(scriptFolder))
    , m_index(index ? std::move(index) : std::make_unique<DesktopAppIndex>())
{}

KWinFrontmostAppSource::~KWinFrontmostAppSource()
{
    // Unloads the script and unregisters the object, so KWin is not left running a script that
    // calls this object after it is gone.
    stop();
}

// Fills %1, %2 and %3 of the template with the quoted bus name, object path and interface; the
// fourth target, "windowActivated", names the slot.
QString KWinFrontmostAppSource::script(const QString &busName)
{
    return QString::fromLatin1(kScriptTemplate)
        .arg(quoted(busName), quoted(QString::fromLatin1(kObjectPath)), quoted(QString::fromLatin1(kInterface)));
}

QString KWinFrontmostAppSource::scriptPath() const
{
    // Fixed file name inside the script folder; start() writes it, and stop() or a failed load
    // removes it.
    return m_scriptFolder + QStringLiteral("/tamlo-active-window.js");
}

bool KWinFrontmostAppSource::start()
{
    // A second start() while the script is loaded does nothing and reports success.
    if (m_loaded)
        return true;
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // The unique name that owns KWin's well-known name now; an empty result ends start() before
    // anything is registered or written.
    m_kwinOwner = m_bus.interface()->serviceOwner(kKWinService).value();
    if (m_kwinOwner.isEmpty())
        return false;
    // Created once and kept across stop() and start(), so repeated starts do not stack duplicate
    // signal connections.
    if (!m_kwinWatcher) {
        m_kwinWatcher = new QDBusServiceWatcher(kKWinService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_kwinWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &newOwner) {
                    // A KWin that restarted runs no script of ours until the next start.
                    m_kwinOwner = newOwner;
                    // Also makes newOwner the only sender windowActivated accepts, so an empty
                    // newOwner (KWin gone) rejects every later call.
                    changeFront(m_current, std::nullopt);
                });
    }
    if (!m_registered) {
        // Exports only the Q_SCRIPTABLE slot at kObjectPath; m_registered keeps a retried start()
        // from registering twice.
        m_registered =
            m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
        if (!m_registered) {
            log::print(QStringLiteral("[Desktop] Could not offer the active-window object on the session bus"));
            return false;
        }
    }
    QString error;
    // The script carries this connection's unique name, so KWin calls back exactly this process;
    // when mkpath fails, error stays empty in the log line.
    if (!QDir().mkpath(m_scriptFolder) ||
        !writePrivateFile(scriptPath(), script(m_bus.baseService()).toUtf8(), &error)) {
        log::print(QStringLiteral("[Desktop] Could not write the KWin script: ") + error);
        return false;
    }
    const QString plugin = QString::fromLatin1(kPluginName);
    // A script left by an earlier run that ended abruptly calls a bus name that is gone.
    const QDBusMessage loaded =
        m_bus.call(scriptingCall(QStringLiteral("isScriptLoaded"), {plugin}), QDBus::Block, kKWinCallTimeoutMs);
    // Only a proper reply whose first argument is true leads to the unload; errors and timeouts go
    // straight on to loadScript.
    if (loaded.type() == QDBusMessage::ReplyMessage && loaded.arguments().value(0).toBool())
        m_bus.call(scriptingCall(QStringLiteral("unloadScript"), {plugin}), QDBus::Block, kKWinCallTimeoutMs);
    const QDBusMessage reply = m_bus.call(scriptingCall(QStringLiteral("loadScript"), {scriptPath(), plugin}),
                                          QDBus::Block, kKWinCallTimeoutMs);
    // loadScript answers a script id; a negative id, an error or a timeout removes the written
    // file and fails, with the object still registered for a retry.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toInt() < 0) {
        QFile::remove(scriptPath());
        return false;
    }
    // Asks the Scripting service to start, after the load above; its reply is not looked at.
    m_bus.call(scriptingCall(QStringLiteral("start"), {}), QDBus::Block, kKWinCallTimeoutMs);
    m_loaded = true;
    return true;
}

void KWinFrontmostAppSource::stop()
{
    // On a closed connection the unload call is skipped, but the file is still removed below
    // whenever the script was loaded.
    if (m_loaded && m_bus.isConnected()) {
        m_bus.call(scriptingCall(QStringLiteral("unloadScript"), {QString::fromLatin1(kPluginName)}), QDBus::Block,
                   kKWinCallTimeoutMs);
    }
    if (m_loaded)
        QFile::remove(scriptPath());
    m_loaded = false;
    if (m_registered)
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    m_registered = false;
    // After stop(), frontmostApplication() returns nothing.
    m_current.reset();
}

void KWinFrontmostAppSource::windowActivated(const QString &desktopFile, const QString &resourceClass,
                                             const QString &resourceName, const QString &processId)
{
    // Only KWin says which window is active.
    if (!calledFromDBus() || m_kwinOwner.isEmpty() || message().service() != m_kwinOwner)
        return;
    // Stays empty when all three names are empty, as the script sends for no active window; a pid
    // alone does not name an application.
    std::optional<FrontmostApp> app;
    if (!desktopFile.isEmpty() || !resourceClass.isEmpty() || !resourceName.isEmpty()) {
        WindowIdentity identity;
        // Strips a trailing ".desktop" by chopping 8 characters: "org.kde.dolphin.desktop" becomes
        // "org.kde.dolphin", and a name without the suffix passes as is.
        identity.kdeDesktopFile =
            desktopFile.endsWith(QLatin1StringView(".desktop")) ? desktopFile.chopped(8) : desktopFile;
        identity.wmClassClass = resourceClass;
        identity.wmClassInstance = resourceName;
        bool numeric = false;
        // The pid arrives as text; an empty or non-numeric value gives no executable and pid 0 for
        // describeWindowApplication.
        const qint64 pid = processId.toLongLong(&numeric);
        identity.executable = numeric ? processExecutable(pid) : QString();
        app = describeWindowApplication(*m_index, identity, numeric ? pid : 0, m_ownDesktopId);
    }
    // No active window (the last one closed or was minimized): nothing is in front.
    changeFront(m_current, std::move(app));
}

} // namespace tamlo

#include "moc_KWinFrontmostAppSource.cpp"
