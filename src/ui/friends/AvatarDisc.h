#pragma once

#include "ui/friends/CoworkRules.h"

#include <QColor>
#include <QWidget>

namespace tamlo {

class TweenValue;

// A round avatar of initials on a soft accent disc, in the sizes the friends views
// use; optionally ringed in the card's colour (stacked avatars) and enlarged while
// the pointer is over it or its card. Screen readers read the person's name.
class AvatarDisc : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int side = 28;
        double fontSize = 11;
        bool semibold = false;
        double fillOpacity = 0.2;
        double hoverFillOpacity = 0.2;
        double hoverScale = 1;
        double ringWidth = 0; // a ring in the surface colour
    };

    AvatarDisc(const QString &initials, Look look, QWidget *parent = nullptr);

    void setInitials(const QString &initials);
    QString initials() const { return m_initials; }
    // The avatar's own hover, or its card's.
    void setHovered(bool hovered);
    // A circle reading "+n" on the raised surface, in muted text.
    void setOverflow(bool overflow);
    // Follows the pointer over itself.
    void setTracksHover(bool tracks) { m_tracksHover = tracks; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_initials;
    Look m_look;
    TweenValue *m_hover;
    bool m_overflow = false;
    bool m_tracksHover = false;
};

// Overlapping avatars (8 points of overlap), the first on top, and a "+n" circle
// beneath the third when there are more people.
class AvatarStackView : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarStackView(QWidget *parent = nullptr);

    void setStack(const friends::AvatarStack &stack);
    const friends::AvatarStack &stack() const { return m_stack; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    friends::AvatarStack m_stack;
    QList<AvatarDisc *> m_discs;
};

} // namespace tamlo
