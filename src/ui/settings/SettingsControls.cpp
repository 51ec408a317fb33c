/*
 * Draws the settings' own controls. The filled button and the button row derive from PlainButton
 * and paint everything in paintEvent; each owns a mini ActivitySpinner child that stays hidden
 * until busy or loading and is moved on resize. Their sizeHint repeats the paint layout, 12 pixels
 * at the sides and 8 above and below, so the two must change together. The toggle row and the
 * result line are built from existing widgets in layouts.
 */
#include "ui/settings/SettingsControls.h"

#include "ui/components/ActivitySpinner.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

constexpr double kCornerRadius = 8;
constexpr double kSymbolSize = 12;
constexpr double kLabelSpacing = 4;

// Shared by both painted controls so the fill and the focus ring use one radius.
void fillRounded(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, color);
}

} // namespace

// ---------------------------------------------------------------------------------

SettingsFilledButton::SettingsFilledButton(const QString &title, QColor fill, QColor foreground, const QFont &font,
                                           QWidget *parent)
    : PlainButton(parent)
    , m_fill(fill)
    , m_foreground(foreground)
    , m_font(font)
    , m_spinner(new ActivitySpinner(ActivitySpinner::ControlSize::mini, m_foreground, this))
{
    setFocusPolicy(Qt::TabFocus);
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinner->hide();
}

void SettingsFilledButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // A symbol changes leadingWidth and so the size hint; updateGeometry makes the layout ask
    // again.
    updateGeometry();
    update();
}

void SettingsFilledButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    // The leading box can change width when busy flips, so the spinner is recentred and a new size
    // requested.
    placeSpinner();
    updateGeometry();
    update();
}

double SettingsFilledButton::leadingWidth() const
{
    // Busy reserves a box that fits both the symbol and the spinner, even with no symbol set, so
    // the button widens instead of the spinner covering the title.
    if (m_busy)
        return std::max<double>(symbolBoxSize(kSymbolSize), ActivitySpinner::side(ActivitySpinner::ControlSize::mini));
    return m_symbol.isEmpty() ? 0 : symbolBoxSize(kSymbolSize);
}

QSize SettingsFilledButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const double leading = leadingWidth();
    // Example: a title 60 wide with no symbol gives 12 + 60 + 12 = 84; with a 14-wide leading box,
    // 12 + 14 + 4 + 60 + 12 = 102. The height is the taller of the text line and the leading box,
    // plus 8 above and below.
    const double width = 12 + (leading > 0 ? leading + kLabelSpacing : 0) + metrics.horizontalAdvance(text()) + 12;
    const double height = 8 + std::max(metrics.height(), leading) + 8;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void SettingsFilledButton::placeSpinner()
{
    const int side = ActivitySpinner::side(ActivitySpinner::ControlSize::mini);
    const double box = leadingWidth();
    // Centres the spinner in the leading box, which starts at x 12: a 16-wide box and a 10-pixel
    // spinner put it at x 15.
    m_spinner->setGeometry(int(12 + (box - side) / 2), (height() - side) / 2, side, side);
}

void SettingsFilledButton::resizeEvent(QResizeEvent *event)
{
    PlainButton::resizeEvent(event);
    placeSpinner();
}

void SettingsFilledButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The spinner is a child widget, so the 0.6 painter opacity of paintEvent does not reach
        // it; its tint gets the same alpha instead.
        QColor tint = m_foreground;
        tint.setAlphaF(looksEnabled(this) ? 1.0 : 0.6);
        m_spinner->setTint(tint);
    }
    PlainButton::changeEvent(event);
}

void SettingsFilledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    // Pressed dims to 0.85 and a disabled look to 0.6, over the fill, symbol and title alike.
    painter.setOpacity(looksEnabled(this) ? (isDown() ? 0.85 : 1.0) : 0.6);
    fillRounded(painter, bounds, m_fill);

    double x = 12;
    const double leading = leadingWidth();
    if (leading > 0) {
        // While busy the box stays reserved but no symbol is drawn, as the spinner sits there.
        if (!m_busy)
            paintSymbol(painter, QRectF(x, 0, leading, height()), m_symbol, kSymbolSize, m_foreground);
        x += leading + kLabelSpacing;
    }
    painter.setFont(m_font);
    painter.setPen(m_foreground);
    painter.drawText(QRectF(x, 0, width() - x - 12, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    // Full opacity again so the focus ring is not faded with the button.
    painter.setOpacity(1);
    if (showsFocusRing())
        paintFocusRing(painter, bounds, kCornerRadius);
}

// ---------------------------------------------------------------------------------

namespace {
constexpr double kRowIconColumn = 16;
constexpr double kRowSpacing = 8;
} // namespace

SettingsButtonRow::SettingsButtonRow(const QString &icon, const QString &title, QWidget *parent)
    : PlainButton(parent)
    , m_icon(icon)
    , m_spinner(new ActivitySpinner(ActivitySpinner::ControlSize::mini, Theme::textPrimary(), this))
{
    setFocusPolicy(Qt::TabFocus);
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->hide();
}

void SettingsButtonRow::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // Loading disables the row while keeping its focus, and the spinner takes the chevron's place;
    // paintEvent skips the chevron meanwhile.
    setEnabledKeepingFocus(this, !loading);
    m_spinner->setVisible(loading);
    update();
}

QSize SettingsButtonRow::sizeHint() const
{
    const QFontMetricsF metrics(systemFont(12, FontWeight::medium));
    const double width =
        12 + kRowIconColumn + kRowSpacing + metrics.horizontalAdvance(text()) + kRowSpacing + symbolBoxSize(11) + 12;
    return {int(std::ceil(width)), int(std::ceil(8 + std::max(metrics.height(), symbolBoxSize(12)) + 8))};
}

QSize SettingsButtonRow::minimumSizeHint() const
{
    // Keeps only 40 pixels for the title; narrower than the hint, paintEvent elides it.
    return {int(12 + kRowIconColumn + kRowSpacing + 40 + 12), sizeHint().height()};
}

void SettingsButtonRow::resizeEvent(QResizeEvent *event)
{
    PlainButton::resizeEvent(event);
    const int side = ActivitySpinner::side(ActivitySpinner::ControlSize::mini);
    // Right edge, 12 pixels in, where the chevron is drawn.
    m_spinner->setGeometry(width() - 12 - side, (height() - side) / 2, side, side);
}

void SettingsButtonRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    fillRounded(painter, bounds, isDown() ? Theme::surfaceHighlight() : Theme::surfaceRaised());
    const QColor foreground = Theme::textPrimary();
    double x = 12;
    paintSymbol(painter, QRectF(x, 0, kRowIconColumn, height()), m_icon, 12, foreground);
    x += kRowIconColumn + kRowSpacing;
    const double chevron = symbolBoxSize(11);
    const double right = width() - 12 - chevron - kRowSpacing;
    painter.setFont(systemFont(12, FontWeight::medium));
    painter.setPen(foreground);
    // Elided to the space between the icon column and the chevron with its spacing.
    const QString title = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(right - x));
    painter.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    if (!m_loading)
        paintSymbol(painter, QRectF(width() - 12 - chevron, 0, chevron, height()), QStringLiteral("chevron.right"), 11,
                    foreground);
    if (showsFocusRing())
        paintFocusRing(painter, bounds, kCornerRadius);
}

// ---------------------------------------------------------------------------------

SettingsToggleRow::SettingsToggleRow(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new ToggleSwitch(QString(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *label = new QVBoxLayout;
    label->setSpacing(2);
    label->addWidget(new TextLabel(title, systemFont(12), Theme::textPrimary(), this));
    auto *line = new TextLabel(subtitle, systemFont(11), Theme::textSecondary(), this);
    line->setWordWrap(true);
    label->addWidget(line);
    row->addLayout(label, 1);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    m_toggle->setTint(Theme::accent());
    // The switch is made with an empty text, so it takes the title and subtitle for screen
    // readers.
    m_toggle->setAccessibleName(title);
    m_toggle->setAccessibleDescription(subtitle);
}

// ---------------------------------------------------------------------------------

SettingsResultLine::SettingsResultLine(const QString &symbol, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(new TextLabel(QString(), systemFont(11), color, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Aligned to the top so the symbol stays beside the first line when the text wraps.
    row->addWidget(new SymbolIcon(symbol, 11, color, this), 0, Qt::AlignTop);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

void SettingsResultLine::setText(const QString &text)
{
    m_text->setText(text);
}

QString SettingsResultLine::text() const
{
    return m_text->text();
}

} // namespace tamlo

#include "moc_SettingsControls.cpp"
