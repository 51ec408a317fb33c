/*
 * Publishes the program's status item on the session bus so a StatusNotifierWatcher can show it.
 * The constructor registers the D-Bus types that the adaptor's properties use, then creates the
 * adaptor. show exports the object and a service name unique to this process and item, then asks
 * the watcher to list that name, and asks again each time the watcher's name gets a new owner. The
 * setters store their values here and, only on a real change, emit the adaptor's signals so hosts
 * read the values back through its properties. iconPixmap converts the stored images to wire form.
 */
#include "platform/linux/DBusStatusNotifierItem.h"
#include "platform/linux/StatusNotifierItemAdaptor.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include <atomic>
#include <utility>

namespace tamlo::sni {

// The field order here is the wire order, and the reading operator below must mirror it exactly.
QDBusArgument &operator<<(QDBusArgument &argument, const Pixmap &pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Pixmap &pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// The tooltip goes out as a structure of icon name, pixmaps, title and description, in that order.
QDBusArgument &operator<<(QDBusArgument &argument, const ToolTip &toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ToolTip &toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

} // namespace tamlo::sni

namespace tamlo {

namespace {

// Converts the in-memory images to the bus's pixmap form. Images with a non-positive size, or
// whose pixel count differs from width times height, are dropped. Each 32-bit pixel is written in
// big-endian byte order, so a 16 by 16 image becomes 256 pixels and 1024 bytes.
sni::Pixmaps wirePixmaps(const QList<StatusItemImage> &images)
{
    sni::Pixmaps pixmaps;
    pixmaps.reserve(images.size());
    for (const StatusItemImage &image : images) {
        // The product is taken in qsizetype, so a large width times height does not overflow int.
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != qsizetype(image.width) * image.height)
            continue;
        // Four bytes per pixel. The buffer is left uninitialized because the loop below overwrites
        // every byte.
        QByteArray argb(image.pixels.size() * qsizetype(sizeof(quint32)), Qt::Uninitialized);
        auto *out = reinterpret_cast<uchar *>(argb.data());
        for (const quint32 pixel : image.pixels) {
            qToBigEndian(pixel, out);
            out += sizeof(quint32);
        }
        pixmaps.append({image.width, image.height, argb});
    }
    return pixmaps;
}

QString nextServiceName()
{
    // The counter is atomic and shared by the whole process, so successive items in process 4711
    // get names ending in -4711-1, then -4711-2.
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

} // namespace

sni::Pixmaps StatusNotifierItemAdaptor::iconPixmap() const
{
    return wirePixmaps(m_item->icon());
}

DBusStatusNotifierItem::DBusStatusNotifierItem(QDBusConnection bus, QString id, QObject *parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_id(std::move(id))
    , m_serviceName(nextServiceName())
{
    // A function-local static runs this registration once per process, before any adaptor property
    // is marshalled.
    static const bool registered = [] {
        qDBusRegisterMetaType<sni::Pixmap>();
        qDBusRegisterMetaType<sni::Pixmaps>();
        qDBusRegisterMetaType<sni::ToolTip>();
        return true;
    }();
    Q_UNUSED(registered)
    m_adaptor = new StatusNotifierItemAdaptor(this);
}

DBusStatusNotifierItem::~DBusStatusNotifierItem()
{
    // Only an item marked shown is taken off the bus.
    if (m_shown) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        m_bus.unregisterService(m_serviceName);
    }
}

bool DBusStatusNotifierItem::isWatcherPresent(const QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService));
    return reply.isValid() && reply.value();
}

void DBusStatusNotifierItem::setIcon(const QList<StatusItemImage> &images)
{
    // An equal value emits nothing, so hosts are not asked to read it again.
    if (images == m_icon)
        return;
    m_icon = images;
    emit m_adaptor->NewIcon();
}

void DBusStatusNotifierItem::setToolTip(const QString &text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    emit m_adaptor->NewToolTip();
}

void DBusStatusNotifierItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit m_adaptor->NewTitle();
}

void DBusStatusNotifierItem::show()
{
    if (m_shown)
        return;
    m_shown = true;
    // ExportAdaptors exports the adaptor's interface on the path rather than this object's own
    // slots and properties.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors) ||
        !m_bus.registerService(m_serviceName)) {
        log::print(QStringLiteral("[Tray] The status item could not be put on the session bus: ") +
                   m_bus.lastError().message());
        return;
    }
    // A watcher that starts anew (the panel restarted) knows no items: register again.
    m_watcherWatch = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), m_bus,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means the watcher left the bus; registration waits until some
                // process owns the name again.
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    // This is the first registration; later ones come from the service watcher above.
    registerWithWatcher();
}

void DBusStatusNotifierItem::registerWithWatcher()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
                                  QString::fromLatin1(kWatcherService), QStringLiteral("/StatusNotifierWatcher"),
                                  QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"))
                              << m_serviceName;
    // The call is asynchronous so show does not wait on the panel; its reply is only checked for
    // an error to log.
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError())
            log::print(QStringLiteral("[Tray] The StatusNotifier watcher did not take the item: ") +
                       reply.error().message());
        // deleteLater is used because the watcher is still emitting finished when this runs.
        finished->deleteLater();
    });
}

} // namespace tamlo

#include "moc_DBusStatusNotifierItem.cpp"
