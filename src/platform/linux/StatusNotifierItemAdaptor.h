#pragma once

// The D-Bus side of DBusStatusNotifierItem; only its source includes this.
#include "platform/linux/DBusStatusNotifierItem.h"

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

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

QDBusArgument &operator<<(QDBusArgument &argument, const Pixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, Pixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const ToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, ToolTip &toolTip);

} // namespace tamlo::sni

Q_DECLARE_METATYPE(tamlo::sni::Pixmap)
Q_DECLARE_METATYPE(tamlo::sni::ToolTip)

namespace tamlo {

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
    sni::Pixmaps iconPixmap() const;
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

} // namespace tamlo
