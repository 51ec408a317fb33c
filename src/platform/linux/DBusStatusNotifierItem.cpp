#include "platform/linux/DBusStatusNotifierItem.h"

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

// The wire forms of the item's pictures and tooltip: a(iiay) and (sa(iiay)ss).
struct Pixmap
{
    int width = 0;
    int height = 0;
    QByteArray argb; // ARGB32 in network byte order
};
using Pixmaps = QList<Pixmap>;

struct ToolTip
{
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString description;
};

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

Q_DECLARE_METATYPE(tamlo::sni::Pixmap)
Q_DECLARE_METATYPE(tamlo::sni::ToolTip)

namespace tamlo {

namespace {

sni::Pixmaps wirePixmaps(const QList<StatusItemImage> &images)
{
    sni::Pixmaps pixmaps;
    pixmaps.reserve(images.size());
    for (const StatusItemImage &image : images) {
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != qsizetype(image.width) * image.height)
            continue;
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

} // namespace

// org.kde.StatusNotifierItem as hosts read it.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconThemePath READ noName)
    Q_PROPERTY(QString IconName READ noName)
    Q_PROPERTY(tamlo::sni::Pixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(tamlo::sni::Pixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(tamlo::sni::Pixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(tamlo::sni::ToolTip ToolTip READ toolTip)
public:
    explicit StatusNotifierItemAdaptor(DBusStatusNotifierItem *item)
        : QDBusAbstractAdaptor(item)
        , m_item(item)
    {}

    static QString category() { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->id(); }
    QString title() const { return m_item->title(); }
    static QString status() { return QStringLiteral("Active"); }
    static int windowId() { return 0; }
    static bool itemIsMenu() { return false; }
    static QString noName() { return {}; }
    static sni::Pixmaps noPixmaps() { return {}; }
    sni::Pixmaps iconPixmap() const { return wirePixmaps(m_item->icon()); }
    sni::ToolTip toolTip() const { return {QString(), {}, m_item->toolTip(), QString()}; }

public slots:
    void Activate(int x, int y) { emit m_item->activated(StatusItem::Activation::trigger, QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { emit m_item->activated(StatusItem::Activation::middleClick, QPoint(x, y)); }
    void ContextMenu(int x, int y) { emit m_item->activated(StatusItem::Activation::context, QPoint(x, y)); }
    // Scrolling over the flame changes nothing.
    void Scroll(int /*delta*/, const QString & /*orientation*/) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    DBusStatusNotifierItem *m_item;
};

namespace {

QString nextServiceName()
{
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

} // namespace

DBusStatusNotifierItem::DBusStatusNotifierItem(QDBusConnection bus, QString id, QObject *parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_id(std::move(id))
    , m_serviceName(nextServiceName())
{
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
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    registerWithWatcher();
}

void DBusStatusNotifierItem::registerWithWatcher()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
                                  QString::fromLatin1(kWatcherService), QStringLiteral("/StatusNotifierWatcher"),
                                  QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"))
                              << m_serviceName;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *finished) {
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError())
            log::print(QStringLiteral("[Tray] The StatusNotifier watcher did not take the item: ") +
                       reply.error().message());
        finished->deleteLater();
    });
}

} // namespace tamlo

#include "DBusStatusNotifierItem.moc"
