/*
 * Paints a person's avatar: a translucent accent disc with the initials centred and, when a status
 * is set, a coloured dot in the lower-right corner ringed in the surface colour. setPerson stores
 * the letters and the dot, updates what screen readers announce and asks for a repaint. paintEvent
 * draws only from those stored values, so nothing changes on screen until setPerson runs again.
 */
#include "ui/friends/FriendAvatar.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>

namespace tamlo {

// Green and yellow map to their system colours; gray, and any value outside the enum, falls
// through to the return after the switch and gets gray.
const QColor &liveStatusColor(friends::LiveStatusDot dot)
{
    switch (dot) {
    case friends::LiveStatusDot::green:
        return SystemColors::green();
    case friends::LiveStatusDot::yellow:
        return SystemColors::yellow();
    case friends::LiveStatusDot::gray:
        break;
    }
    return SystemColors::gray();
}

FriendAvatar::FriendAvatar(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
}

void FriendAvatar::setPerson(const QString &name, const QString &initials, std::optional<friends::LiveStatusDot> dot)
{
    m_initials = initials;
    m_dot = dot;
    setAccessibleName(name);
    // Without a dot the description is empty, so a screen reader announces only the name.
    setAccessibleDescription(dot ? friends::liveStatusWords(*dot) : QString());
    update();
}

void FriendAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc(0, 0, kSide, kSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Theme::accent(), 0.2));
    painter.drawEllipse(disc);
    painter.setFont(systemFont(11));
    painter.setPen(Theme::accent());
    painter.drawText(disc, Qt::AlignCenter | Qt::TextSingleLine, m_initials);

    if (m_dot) {
        // The ring is stroked on the dot's edge, half of it over the dot.
        const QRectF dot(kSide - kDotSide, kSide - kDotSide, kDotSide, kDotSide);
        painter.setBrush(liveStatusColor(*m_dot));
        painter.setPen(QPen(Theme::surface(), 1.5));
        // With kSide 36 and kDotSide 10 the dot square spans 26 to 36; insetting it by half the
        // 1.5 pen width keeps the whole stroke inside that square, so the ring is not cut off at
        // the widget's edge.
        painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }
}

} // namespace tamlo

#include "moc_FriendAvatar.cpp"
