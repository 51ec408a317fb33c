/*
 * Paints a label on the left and a pill-shaped track with a knob on the right, while leaving the
 * on/off value to the owner. Clicks and key presses only emit toggleRequested, because
 * nextCheckState does nothing. The owner then calls setOn, which changes the checked state under a
 * guard flag and announces it. Any checked change made without that flag is undone and turned into
 * a request.
 */
#include "ui/components/ToggleSwitch.h"

#include "ui/components/AccessibleState.h"

#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamlo {

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_tint(Theme::accent())
    , m_labelFont(systemFont(11))
    , m_labelColor(Theme::textMuted())
{
    setText(label);
    setCheckable(true);
    // Tab focus only, so a mouse click does not move focus onto the switch.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // nextCheckState leaves the value unchanged, so !isChecked() is the value being asked for.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!isChecked()); });
    // A screen reader's toggle action sets the value directly (QAbstractButton::toggle):
    // that too becomes a request, and the switch goes on showing the owner's value.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // Changes made through setOn are the owner's own and pass through.
        if (m_showingOwnersValue)
            return;
        // This runs setOn, which sets the flag, so the toggled signal from undoing the change is
        // ignored here.
        setOn(!checked);
        emit toggleRequested(checked);
    });
}

void ToggleSwitch::setOn(bool on)
{
    const bool changed = on != isChecked();
    // The flag stays set only for the duration of setChecked. The toggled handler sees it and does
    // not turn the owner's value back into a request.
    m_showingOwnersValue = true;
    setChecked(on);
    m_showingOwnersValue = false;
    update();
    if (changed) {
        // Screen readers say "checked" or "not checked" only when told of the change.
        QAccessible::State state;
        // This marks which state field changed, not its new value; readers query the current
        // value.
        state.checked = true;
        announceStateChange(this, state);
    }
}

void ToggleSwitch::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void ToggleSwitch::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    updateGeometry();
    update();
}

void ToggleSwitch::setLabelColor(const QColor &color)
{
    m_labelColor = color;
    update();
}

// Leaving this empty is what stops a click from flipping the switch.
void ToggleSwitch::nextCheckState()
{
    // The owner decides; see toggleRequested.
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetricsF metrics(m_labelFont);
    // The label, the spacing, the track and 4 pixels of margin make up the width. A 40-pixel label
    // gives 40 + 8 + 26 + 4 = 78.
    const double label = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + kLabelSpacing;
    // The height is the taller of the text line and the track plus 4, which is 19.
    return {int(std::ceil(label + kTrackWidth + 4)), int(std::ceil(std::max(metrics.height(), kTrackHeight + 4)))};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    // Together with the Fixed size policy, this means layouts never shrink the switch.
    return sizeHint();
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click the switch. Space is left to QAbstractButton, which also ends in a
    // click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::focusInEvent(QFocusEvent *event)
{
    // The focus reason and the previous setting decide whether the ring shows.
    m_focusRing = showsFocusRing(event->reason(), m_focusRing);
    QAbstractButton::focusInEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    // The track is pinned 2 pixels from the right edge. The label gets what remains minus the
    // spacing.
    const double trackLeft = width() - kTrackWidth - 2;
    if (!text().isEmpty()) {
        painter.setFont(m_labelFont);
        painter.setPen(m_labelColor);
        painter.drawText(QRectF(0, 0, trackLeft - kLabelSpacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

    const QRectF track(trackLeft, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
    QPainterPath shape;
    shape.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    // Unchecked tracks are translucent white, whatever the tint.
    painter.fillPath(shape, isChecked() ? m_tint : withOpacity(Qt::white, 0.18));
    // A 15-pixel track gives a 12-pixel knob, inset 1.5 on each side, so it sits centred
    // vertically.
    const double knob = kTrackHeight - 3;
    const double knobX = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 1.5, knob, knob));

    if (hasFocus() && m_focusRing) {
        QPainterPath ring;
        // The ring sits 1.5 pixels outside the track, and its radius grows by the same amount so
        // the curves stay parallel.
        ring.addRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackHeight / 2 + 1.5, kTrackHeight / 2 + 1.5);
        paintFocusRing(painter, ring);
    }
}

} // namespace tamlo

#include "moc_ToggleSwitch.cpp"
