/*
 * Fakes for both ends of the StatusNotifierItem protocol on a private bus:
 * StatusNotifierBus::start brings the bus up, opens a connection named "panel" and one named
 * "program", and builds the watcher double on the panel's connection without starting it. The
 * watcher takes registration calls and records them; the host reads one item's properties and
 * counts its change signals. Every host read is an asynchronous call waited on with the event loop
 * running. The bus's destructor drops the watcher, then both connection objects, and only then
 * disconnects the named connections.
 */
#include "StatusNotifierDoubles.h"

#include "AsyncWait.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <utility>

namespace tamlo::test {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The item answers from the same thread: wait with the event loop running.
QDBusMessage callWaiting(const QDBusConnection &connection, const QDBusMessage &message)
{
    // If ten seconds pass without an answer, the unfinished pending call gives no ReplyMessage,
    // which every caller here treats as a failure.
    QDBusPendingCall pending = connection.asyncCall(message);
    spinUntil([&] { return pending.isFinished(); }, 10000);
    return pending.reply();
}

} // namespace

StatusNotifierWatcherDouble::StatusNotifierWatcherDouble(QDBusConnection connection)
    : m_connection(std::move(connection))
{}

StatusNotifierWatcherDouble::~StatusNotifierWatcherDouble()
{
    // The service name is given up first; the object path stays registered until here, even across
    // stop and start.
    stop();
    m_connection.unregisterObject(kWatcherPath);
}

bool StatusNotifierWatcherDouble::start()
{
    // The path is registered at most once and remembered, so a start after stop only takes the
    // service name again.
    if (!m_registered)
        m_registered = m_connection.registerVirtualObject(kWatcherPath, this);
    return m_registered && m_connection.registerService(kWatcherService);
}

void StatusNotifierWatcherDouble::stop()
{
    m_connection.unregisterService(kWatcherService);
}

// No introspection data is offered; the watcher answers only through handleMessage.
QString StatusNotifierWatcherDouble::introspect(const QString &) const
{
    return {};
}

bool StatusNotifierWatcherDouble::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Anything other than a one-argument RegisterStatusNotifierItem on this interface is declined
    // by returning false.
    if (message.interface() != kWatcherService || message.member() != QStringLiteral("RegisterStatusNotifierItem") ||
        message.arguments().size() != 1)
        return false;
    // The argument is kept as sent, in arrival order, and duplicates are kept too.
    registrations << message.arguments().constFirst().toString();
    // An empty reply completes the item's call.
    connection.send(message.createReply());
    return true;
}

StatusNotifierHost::StatusNotifierHost(QDBusConnection connection, QString service)
    : m_connection(std::move(connection))
    , m_service(std::move(service))
{
    // Each of the four change signals of the item on m_service is routed to the slot that bumps
    // its entry in m_counts; only NewStatus carries an argument.
    for (const auto &[name, slot] :
         {std::pair{"NewTitle", SLOT(newTitle())}, std::pair{"NewIcon", SLOT(newIcon())},
          std::pair{"NewToolTip", SLOT(newToolTip())}, std::pair{"NewStatus", SLOT(newStatus(QString))}})
        m_connection.connect(m_service, kItemPath, kItemInterface, QString::fromLatin1(name), this, slot);
}

QVariant StatusNotifierHost::property(const QString &name) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_service, kItemPath, kProperties, QStringLiteral("Get"));
    get << kItemInterface << name;
    const QDBusMessage reply = callWaiting(m_connection, get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps the value in a D-Bus variant; unwrapped, a structured value stays a QDBusArgument,
    // which iconPixmap and toolTip decode.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QVariantMap StatusNotifierHost::allProperties() const
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(m_service, kItemPath, kProperties, QStringLiteral("GetAll"));
    getAll << kItemInterface;
    const QDBusMessage reply = callWaiting(m_connection, getAll);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap properties;
    // The a{sv} dictionary streams into the map; structured values stay QDBusArguments inside it.
    reply.arguments().constFirst().value<QDBusArgument>() >> properties;
    return properties;
}

namespace {

// Reads an array of (width, height, bytes) structures in order; an empty array gives an empty
// list.
QList<StatusNotifierPixmap> readPixmaps(const QDBusArgument &argument)
{
    QList<StatusNotifierPixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        StatusNotifierPixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.argb;
        argument.endStructure();
        pixmaps << pixmap;
    }
    argument.endArray();
    return pixmaps;
}

} // namespace

QList<StatusNotifierPixmap> StatusNotifierHost::iconPixmap() const
{
    const QVariant value = property(QStringLiteral("IconPixmap"));
    // A missing property, or one that is not a structure, gives no pictures.
    if (!value.canConvert<QDBusArgument>())
        return {};
    return readPixmaps(value.value<QDBusArgument>());
}

QStringList StatusNotifierHost::toolTip() const
{
    const QVariant value = property(QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString description;
    // The tooltip structure is (icon name, pixmaps, title, description); the pixmaps are read only
    // to get past them and are discarded.
    argument.beginStructure();
    argument >> iconName;
    readPixmaps(argument);
    argument >> title >> description;
    argument.endStructure();
    return {title, description};
}

QString StatusNotifierHost::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, kItemPath, kItemInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = callWaiting(m_connection, message);
    // An empty string means the reply was not an error message.
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

bool StatusNotifierHost::waitForCount(const QString &signal, int count, int timeoutMs) const
{
    // m_counts changes only in slots the event loop delivers, so it must run while waiting; false
    // on timeout.
    return spinUntil([&] { return m_counts.value(signal) >= count; }, timeoutMs);
}

StatusNotifierBus::~StatusNotifierBus()
{
    // The watcher goes first, while the panel connection it unregisters from still exists.
    m_watcher.reset();
    m_panel.reset();
    m_program.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

std::optional<QString> StatusNotifierBus::start()
{
    // A bus that fails to start is reported as is, and no connection is made.
    if (std::optional<QString> problem = m_bus.start())
        return problem;
    m_panel =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("panel")));
    m_program =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("program")));
    // The watcher is made but holds no name until the test calls watcher().start().
    m_watcher = std::make_unique<StatusNotifierWatcherDouble>(*m_panel);
    return std::nullopt;
}

} // namespace tamlo::test

#include "moc_StatusNotifierDoubles.cpp"
