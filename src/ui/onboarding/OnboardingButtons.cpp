/*
 * Paints the two buttons of the onboarding steps by hand on top of PlainButton. OnboardingButton
 * fills its rectangle with an accent rounded rectangle and centres one row: a lead item (the
 * spinner while loading, otherwise the optional symbol) followed by the title. contentWidth
 * measures that row, and placeSpinner and paintEvent both start from the same centred x, so the
 * spinner child widget and the painted title stay lined up. configure swaps everything in place
 * and places the spinner again. OnboardingSkipButton paints its muted word centred and sizes
 * itself to the text plus the focus-ring padding.
 */
#include "ui/onboarding/OnboardingButtons.h"

#include "ui/components/ActivitySpinner.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamlo {

namespace {

constexpr double kCornerRadius = 8;
constexpr double kRowSpacing = 8;
constexpr double kIconSize = 14;
// Room around the skip text for its focus ring.
constexpr int kSkipPaddingX = 4;
constexpr int kSkipPaddingY = 2;

// Used by both contentWidth and paintEvent, so the measured width and the drawn width agree.
QFont buttonTitleFont()
{
    return systemFont(14, FontWeight::semibold);
}

QFont skipFont()
{
    return systemFont(12);
}

} // namespace

OnboardingButton::OnboardingButton(const QString &title, std::optional<QString> icon, bool isLoading,
                                   std::function<void()> action, QWidget *parent)
    : PlainButton(parent)
    , m_spinner(new ActivitySpinner(ActivitySpinner::ControlSize::small, Qt::white, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(kWidth);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copied first: the action may replace it, or end the step that owns us.
        const std::function<void()> run = m_action;
        if (run)
            run();
    });
    // Runs last, so text, loading state and spinner geometry all come from the final state.
    configure(title, std::move(icon), isLoading, std::move(action));
}

void OnboardingButton::configure(const QString &title, std::optional<QString> icon, bool isLoading,
                                 std::function<void()> action)
{
    setText(title);
    m_icon = std::move(icon);
    m_isLoading = isLoading;
    m_action = std::move(action);
    // The spinner is a child widget, not painted here; paintEvent only leaves room for it.
    m_spinner->setVisible(isLoading);
    placeSpinner();
    update();
}

QSize OnboardingButton::sizeHint() const
{
    return {kWidth, kHeight};
}

QSize OnboardingButton::minimumSizeHint() const
{
    // The row as measured plus 8 on each side, so a narrow step can shrink the button below kWidth
    // without clipping the title; the height stays at kHeight.
    return {int(std::ceil(contentWidth())) + 16, kHeight};
}

// When loading, the spinner counts even if a symbol is set. With a lead, the width is lead + 8 +
// title; for example a symbol box of 16 and a 100-wide title give 124. Without a lead it is the
// title width alone.
double OnboardingButton::contentWidth() const
{
    const double titleWidth = QFontMetricsF(buttonTitleFont()).horizontalAdvance(text());
    double lead = 0;
    if (m_isLoading)
        lead = ActivitySpinner::side(ActivitySpinner::ControlSize::small);
    else if (m_icon)
        lead = symbolBoxSize(kIconSize);
    return lead > 0 ? lead + kRowSpacing + titleWidth : titleWidth;
}

void OnboardingButton::resizeEvent(QResizeEvent *event)
{
    PlainButton::resizeEvent(event);
    // The spinner's x depends on the button width, so each resize re-centres it.
    placeSpinner();
}

void OnboardingButton::placeSpinner()
{
    const int side = ActivitySpinner::side(ActivitySpinner::ControlSize::small);
    // The same left edge that paintEvent uses for the row. For example, width 280 and content 124
    // give x = 78.
    const double x = (width() - contentWidth()) / 2;
    m_spinner->setGeometry(int(std::round(x)), (height() - side) / 2, side, side);
}

void OnboardingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, Theme::accent());

    // The row starts here. The spinner branch skips its width plus spacing, the symbol branch
    // draws the symbol and then skips, and the title is drawn from the resulting x.
    double x = (box.width() - contentWidth()) / 2;
    if (m_isLoading) {
        x += ActivitySpinner::side(ActivitySpinner::ControlSize::small) + kRowSpacing;
    } else if (m_icon) {
        const double side = symbolBoxSize(kIconSize);
        paintSymbol(painter, QRectF(x, box.center().y() - side / 2, side, side), *m_icon, kIconSize, Qt::white);
        x += side + kRowSpacing;
    }
    painter.setFont(buttonTitleFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    if (showsFocusRing()) {
        // White: the kit's accent ring would vanish on the accent fill.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1.5));
        // Inset by 2.5 with a radius 2 smaller, so the ring follows the fill's corners inside the
        // button.
        painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), kCornerRadius - 2, kCornerRadius - 2);
    }
}

// ---------------------------------------------------------------------------------

OnboardingSkipButton::OnboardingSkipButton(std::function<void()> action, QWidget *parent)
    : PlainButton(parent)
{
    setText(QStringLiteral("Skip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is moved into the lambda; an empty function makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize OnboardingSkipButton::sizeHint() const
{
    const QFontMetricsF metrics(skipFont());
    // Text size plus padding on both sides. For example, a 30.2-wide word gives 31 + 8 = 39.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kSkipPaddingX,
            int(std::ceil(metrics.height())) + 2 * kSkipPaddingY};
}

void OnboardingSkipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(skipFont());
    painter.setPen(Theme::textMuted());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // Drawn over the full widget, which the padding reserves for the ring.
    if (showsFocusRing())
        paintFocusRing(painter, QRectF(rect()), 4);
}

} // namespace tamlo

#include "moc_OnboardingButtons.cpp"
