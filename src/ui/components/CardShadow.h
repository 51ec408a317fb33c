#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tamlo {

// How a card's soft shadow looks: its colour, blur radius and how far down it falls.
struct ShadowLook
{
    QColor color;
    double radius = 0;
    double y = 0;

    friend bool operator==(const ShadowLook &, const ShadowLook &) = default;
};

// The faint shadow of a card on a plain surface: black at 5 %, blur radius 4, 2 down.
ShadowLook faintCardShadow();

class ShadowPainter;

// The soft shadow of a card's rounded rectangle, painted by a widget of its own
// beneath the card rather than by a graphics effect: an effect renders the whole card
// again, offscreen and blurred, for every frame of an animated child (the dashboard
// flame's pulse); the shadow keeps one blurred corner image, stretched to any size,
// and has nothing to draw where the card covers it.
//
// Its widget lives in the nearest ancestor of the card with room for the whole shadow
// (a parent that fits the card tightly would cut it), beneath the card's branch
// there, so the widgets between draw nothing where it falls. It follows the part of
// the card that shows (a fold cutting the card cuts its shadow), the card's
// visibility and the opacity of a fade between them. The card must be opaque.
class CardShadow final : public QObject
{
    Q_OBJECT
public:
    // Clear until given a look; it belongs to the card.
    CardShadow(QWidget *card, double cornerRadius);
    ~CardShadow() override;

    ShadowLook look() const { return m_look; }
    void setLook(const ShadowLook &look);

    // The widget that paints it; null while the shadow is clear or the card has no parent.
    QWidget *painter() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void followOnce();
    void watch(const QList<QWidget *> &widgets);

    QPointer<QWidget> m_card;
    double m_cornerRadius;
    ShadowLook m_look;
    QPointer<ShadowPainter> m_painter;
    QList<QPointer<QWidget>> m_watched;
    bool m_following = false;
    bool m_followAgain = false;
};

} // namespace tamlo
