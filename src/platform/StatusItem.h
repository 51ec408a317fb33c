#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

namespace tamlo {

// One picture of the status item at one size: ARGB32 pixels (0xAARRGGBB, not
// premultiplied), row by row from the top.
struct StatusItemImage
{
    int width = 0;
    int height = 0;
    QList<quint32> pixels;

    friend bool operator==(const StatusItemImage &, const StatusItemImage &) = default;
};

// The program's item in the desktop's panel: a picture in several sizes, a tooltip, a
// title (what hosts that list items by name show), and the person's clicks on it.
// The implementation decides how the panel shows it; sets of an unchanged value
// reach no one.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    enum class Activation {
        trigger,     // the primary click
        doubleClick, // the second of two quick primary clicks
        context,     // the click that asks for the item's menu
        middleClick, // the secondary activation
    };
    Q_ENUM(Activation)

    using QObject::QObject;
    ~StatusItem() override;

    virtual void setIcon(const QList<StatusItemImage> &images) = 0;
    virtual QList<StatusItemImage> icon() const = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual QString toolTip() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    // Puts the item into the panel.
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    // The item on the screen; an invalid rectangle where the panel does not say.
    virtual QRect geometry() const = 0;

signals:
    // position: the point on the screen the panel names for the click.
    void activated(tamlo::StatusItem::Activation reason, QPoint position);
};

} // namespace tamlo
