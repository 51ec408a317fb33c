/*
 * Implements the white Google sign-in button: a rounded white box with a faint shadow, then the
 * coloured G badge or a spinner beside the title, centred together. setLoading takes its state
 * from signInButtonPresentation. It goes through setEnabledKeepingFocus, so a focused button keeps
 * the focus while signing in, and it moves the spinner child, which resizeEvent also does.
 * sizeHint, placeSpinner and paintEvent each lay out the same row of mark, spacing and text, so a
 * change to one must be made in all three.
 */
#include "ui/components/GoogleSignInButton.h"

#include "platform/Color.h"
#include "ui/components/ActivitySpinner.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace GoogleColors {
// Each colour is made once, on its first call, and the same object is returned by reference
// afterwards.
#define TAMLO_GOOGLE_COLOR(name, r, g, b)                                                                              \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor color = toQColor(Color::fromRgb(r, g, b));                                                 \
        return color;                                                                                                  \
    }
TAMLO_GOOGLE_COLOR(blue, 0.26, 0.52, 0.96)
TAMLO_GOOGLE_COLOR(green, 0.13, 0.59, 0.31)
TAMLO_GOOGLE_COLOR(yellow, 0.99, 0.76, 0.18)
TAMLO_GOOGLE_COLOR(red, 0.87, 0.09, 0.14)
TAMLO_GOOGLE_COLOR(buttonText, 0.13, 0.13, 0.13)
TAMLO_GOOGLE_COLOR(buttonBorder, 0.85, 0.85, 0.85)
TAMLO_GOOGLE_COLOR(focusRing, 0.26, 0.52, 0.96)
#undef TAMLO_GOOGLE_COLOR
} // namespace GoogleColors

namespace {

// Used for the vertical padding and, split 11 a side, for the horizontal padding in sizeHint.
constexpr double kPaddingY = 11;
constexpr double kSpacing = 12;
constexpr double kBadgeSide = 18;
// Room under the button for its one-point shadow.
constexpr double kShadowRoom = 2;
// A disabled button shows its whole label, spinner included, at this opacity.
constexpr double kDisabledOpacity = 0.6;

QFont titleFont()
{
    return systemFont(14, FontWeight::medium);
}

} // namespace

SignInButtonPresentation signInButtonPresentation(bool isLoading)
{
    if (isLoading)
        return {false, true, QStringLiteral("Signing in...")};
    return {true, false, QStringLiteral("Sign in with Google")};
}

void paintGoogleBadge(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = rect.center();
    // Qt's conical gradient turns counter-clockwise, so the clockwise colour order is
    // laid backwards, starting 45 degrees above the three o'clock direction.
    QConicalGradient ring(centre, 45);
    // Blue at both 0 and 1, so the ring closes without a seam.
    ring.setColorAt(0.0, GoogleColors::blue());
    ring.setColorAt(0.25, GoogleColors::red());
    ring.setColorAt(0.5, GoogleColors::yellow());
    ring.setColorAt(0.75, GoogleColors::green());
    ring.setColorAt(1.0, GoogleColors::blue());
    painter.setBrush(ring);
    painter.drawEllipse(rect);
    painter.setBrush(Qt::white);
    // A white disc of radius 5 on the 18-unit badge, scaled with the rect: an 18 by 18 rect gives
    // radius 5, a 36 by 36 one gives 10.
    painter.drawEllipse(centre, 5.0 * rect.width() / kBadgeSide, 5.0 * rect.height() / kBadgeSide);
    painter.setPen(GoogleColors::blue());
    painter.setFont(systemFont(10, FontWeight::bold));
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("G"));
    painter.restore();
}

GoogleSignInButton::GoogleSignInButton(double cornerRadius, QWidget *parent)
    : PlainButton(parent)
    , m_cornerRadius(cornerRadius)
    , m_spinner(new ActivitySpinner(ActivitySpinner::ControlSize::regular, GoogleColors::blue(), this))
{
    // The height is fixed at sizeHint; the width grows with the layout up to any maximum set.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The title is set now so that sizeHint measures the real text from the start.
    setText(presentation().title);
    // Shown only while loading.
    m_spinner->hide();
}

void GoogleSignInButton::setLoading(bool loading)
{
    m_loading = loading;
    const SignInButtonPresentation shown = presentation();
    // A focused button stays focused but eats presses; an unfocused one is really disabled.
    setEnabledKeepingFocus(this, shown.enabled);
    setText(shown.title);
    m_spinner->setVisible(shown.showsSpinner);
    // The painter's opacity in paintEvent does not reach this child widget, so its tint carries
    // the 0.6 fade itself.
    m_spinner->setTint(shown.enabled ? GoogleColors::blue() : withOpacity(GoogleColors::blue(), kDisabledOpacity));
    // Both the mark's size and the text changed, so the spinner's place moves.
    placeSpinner();
    updateGeometry();
    update();
}

void GoogleSignInButton::setMaximumLabelWidth(int width)
{
    // 0 or a negative width lifts the cap.
    setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
}

// The spinner's side while loading, otherwise the 18-unit badge, so the row's width changes with
// the state.
QSizeF GoogleSignInButton::markSize() const
{
    if (m_loading) {
        const double side = ActivitySpinner::side(ActivitySpinner::ControlSize::regular);
        return {side, side};
    }
    return {kBadgeSide, kBadgeSide};
}

QSize GoogleSignInButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    const QSizeF mark = markSize();
    // For example: a badge of 18, spacing 12, a 130-wide title and 11 of padding each side give 18
    // + 12 + 130 + 22 = 182.
    const double width = mark.width() + kSpacing + metrics.horizontalAdvance(text()) + 2 * kPaddingY;
    // kShadowRoom leaves 2 points under the box for its shadow.
    const double height = std::max(mark.height(), metrics.height()) + 2 * kPaddingY + kShadowRoom;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize GoogleSignInButton::minimumSizeHint() const
{
    // The button never shrinks below its content.
    return sizeHint();
}

QRectF GoogleSignInButton::buttonRect() const
{
    // The half-point inset puts the 1-point border on pixel centres; the bottom kShadowRoom is
    // left to the shadow.
    return QRectF(0.5, 0.5, width() - 1.0, height() - kShadowRoom - 1.0);
}

void GoogleSignInButton::resizeEvent(QResizeEvent *event)
{
    PlainButton::resizeEvent(event);
    placeSpinner();
}

void GoogleSignInButton::placeSpinner()
{
    const QFontMetricsF metrics(titleFont());
    const QSizeF mark = markSize();
    // The same row as in paintEvent, so the spinner sits where the badge would be.
    const double content = mark.width() + kSpacing + metrics.horizontalAdvance(text());
    const QRectF box = buttonRect();
    const double x = box.center().x() - content / 2;
    // toRect rounds to whole pixels, as child geometry requires.
    m_spinner->setGeometry(QRectF(x, box.center().y() - mark.height() / 2, mark.width(), mark.height()).toRect());
}

void GoogleSignInButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Busy-and-focused is drawn faded too, through looksEnabled.
    if (!looksEnabled(this))
        painter.setOpacity(kDisabledOpacity);

    const QRectF box = buttonRect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    // The shadow goes first, so the white fill covers it except along its 1-point offset.
    paintShapeShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.1f), 1, QPointF(0, 1));
    painter.fillPath(shape, Qt::white);
    QPen border(GoogleColors::buttonBorder(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.strokePath(shape, border);

    const QFont title = titleFont();
    const QFontMetricsF metrics(title);
    const QSizeF mark = markSize();
    const double textWidth = metrics.horizontalAdvance(text());
    const double x = box.center().x() - (mark.width() + kSpacing + textWidth) / 2;
    // While loading, the spinner child draws the mark, so only the badge is painted here.
    if (!m_loading)
        paintGoogleBadge(painter, QRectF(x, box.center().y() - mark.height() / 2, mark.width(), mark.height()));
    painter.setFont(title);
    painter.setPen(GoogleColors::buttonText());
    // The title's rect begins after the mark and the spacing and spans the box's height, so
    // AlignVCenter centres it on the box.
    painter.drawText(QRectF(x + mark.width() + kSpacing, box.top(), textWidth + 1, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    // The ring is drawn at full opacity even on a faded button, 2.5 inside the edge; its radius
    // shrinks by the same inset, floored at 0, so a radius of 4 becomes 1.5.
    if (showsFocusRing()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(GoogleColors::focusRing(), 2));
        const double inset = 2.5;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), std::max(0.0, m_cornerRadius - inset),
                                std::max(0.0, m_cornerRadius - inset));
    }
}

} // namespace tamlo

#include "moc_GoogleSignInButton.cpp"
