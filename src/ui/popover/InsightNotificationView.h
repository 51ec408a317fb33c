#pragma once

#include "insights/InsightNotification.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QFont;

namespace tamlo {

class SpringValue;

// The symbol and tint of a banner kind.
struct BannerIcon
{
    QString symbol;
    QColor tint;

    friend bool operator==(const BannerIcon &, const BannerIcon &) = default;
};

BannerIcon bannerIcon(NotificationType type);

// The drag rule of a banner. A press becomes a drag once it has moved 10 points;
// while it drags upwards the banner follows the finger and never moves down; on
// release above -50 points it is dismissed, otherwise it springs back to 0.
inline constexpr double kBannerDragMinimumDistance = 10;
inline constexpr double kBannerDismissTranslation = -50;

bool bannerDragStarts(const QPointF &translation);

// The offset after the drag moved to translationY (points, up is negative).
double bannerDragOffset(double currentOffset, double translationY);

enum class BannerDragEnd { dismiss, springBack };
BannerDragEnd bannerDragEnd(double translationY);

// The text wrapped at width into at most maxLines lines; when text is left over the
// last line ends in an ellipsis.
QStringList wrapToLines(const QString &text, const QFont &font, double width, int maxLines);

// One in-app banner: a dark rounded card with the kind's icon, the title, a message
// of at most two lines and a close button, 20 points in from each side, with room
// for its shadow above and below. It never
// changes the notification; it calls onDismiss when the close button is pressed,
// after a tap on a banner with an action (the action runs first), and when an
// upward flick is released above -50 points. Its only state is the drag offset.
// onDismiss may remove the view, but must not delete it synchronously (deleteLater).
class InsightNotificationView : public QWidget
{
    Q_OBJECT
public:
    InsightNotificationView(InsightNotification notification, std::function<void()> onDismiss,
                            QWidget *parent = nullptr);
    ~InsightNotificationView() override;

    static constexpr int kSidePadding = 20;
    static constexpr int kCardPadding = 12;
    static constexpr double kCornerRadius = 10;
    // Room around the card for its shadow (blur 8, 4 down): it reaches 4 above the
    // card and 12 below it, and would be cut at the view's edges otherwise.
    static constexpr int kShadowTop = 4;
    static constexpr int kShadowBottom = 12;

    const InsightNotification &notification() const { return m_notification; }
    // The offset the drag has set (the card may still be springing towards it).
    double dragOffset() const { return m_dragOffset; }

    // The card (the hit area) and its close button.
    QWidget *card() const { return m_card; }
    QAbstractButton *closeButton() const { return m_closeButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Card;
    friend class Card;

    void pressed(const QPointF &globalPosition);
    void moved(const QPointF &globalPosition);
    void released(const QPointF &globalPosition);
    void tapped();
    void dismiss();
    void placeCard();
    int cardHeight(int width) const;

    InsightNotification m_notification;
    std::function<void()> m_onDismiss;
    double m_dragOffset = 0;
    SpringValue *m_shownOffset;
    QWidget *m_card; // a Card
    QAbstractButton *m_closeButton;

    std::optional<QPointF> m_pressPosition; // global, while the button is down
    bool m_isDragging = false;
};

} // namespace tamlo
