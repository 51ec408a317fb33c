/*
 * Draws a row of pills on a rounded track, with a highlight that slides between them. pillGeometry
 * lays out the pills once per option list. The widget keeps a from index, a to index and a 0-to-1
 * tween; highlightRect interpolates between the two pills, and paintEvent colours each label by
 * how much of it the highlight covers. Child buttons over each pill give keyboard and
 * screen-reader access and send clicks to choose, as does a mouse release on the widget.
 * setSelection jumps, while choose animates and emits selectionChanged.
 */
#include "ui/components/PillSelector.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/PlainButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>

#include <cmath>

namespace tamlo {

namespace {

constexpr double kTrackPadding = 2;
constexpr double kPillSpacing = 4;
constexpr double kPillPaddingX = 8;
constexpr double kPillPaddingY = 6;
constexpr double kIconSpacing = 4;
constexpr double kIconSize = 11;
constexpr double kTrackRadius = 10;
constexpr double kPillRadius = 8;

QFont labelFont()
{
    return systemFont(12, FontWeight::medium);
}

// One pill to the keyboard and to screen readers: a page tab named by its label,
// selected while its value is. The picker paints the pill; the button paints only
// its focus ring.
class PillButton final : public PlainButton
{
public:
    PillButton(const PillOption &option, QWidget *parent)
        : PlainButton(parent)
    {
        setCheckable(true);
        readAsPageTab(this);
        setText(option.label);
        // The accessible name falls back to the label when no spoken label is given.
        setAccessibleName(option.spokenLabel.value_or(option.label));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus ring is drawn, so the picker's own painting shows through the button.
        if (!showsFocusRing())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), kPillRadius);
    }
};

} // namespace

bool samePillValue(const QVariant &a, const QVariant &b)
{
    // Values must both be valid and of the same type, so an invalid selection matches no pill and
    // int 1 does not match double 1.
    return a.isValid() && b.isValid() && a.metaType() == b.metaType() && a == b;
}

// When options repeat a value the first match wins; no match gives nullopt.
std::optional<qsizetype> selectedPillIndex(const QList<PillOption> &options, const QVariant &selection)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (samePillValue(options[i].value, selection))
            return i;
    }
    return std::nullopt;
}

PillGeometry pillGeometry(const QList<PillOption> &options)
{
    const QFontMetricsF metrics(labelFont());
    const double contentHeight = std::max(metrics.height(), symbolBoxSize(kIconSize));
    // Pills are as tall as the taller of the text line and the icon box, plus padding, rounded up
    // to whole pixels.
    const double pillHeight = std::ceil(contentHeight + 2 * kPillPaddingY);
    PillGeometry geometry;
    double x = kTrackPadding;
    for (qsizetype i = 0; i < options.size(); ++i) {
        double width = std::ceil(metrics.horizontalAdvance(options[i].label));
        if (options[i].icon)
            width += symbolBoxSize(kIconSize) + kIconSpacing;
        width += 2 * kPillPaddingX;
        if (i > 0)
            x += kPillSpacing;
        geometry.pills.append(QRectF(x, kTrackPadding, width, pillHeight));
        x += width;
    }
    // Example: labels 30 and 40 wide, no icons: pills at x 2 (width 46) and x 52 (width 56), track
    // 110 wide.
    geometry.size = QSizeF(x + kTrackPadding, pillHeight + 2 * kTrackPadding);
    return geometry;
}

PillSelector::PillSelector(QList<PillOption> options, QVariant selection, QWidget *parent)
    : QWidget(parent)
    , m_slide(new TweenValue(1, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(m_slide, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
    // The selection is stored before setOptions, which reads it to find the highlighted pill.
    m_selection = std::move(selection);
    setOptions(std::move(options));
}

void PillSelector::setOptions(QList<PillOption> options)
{
    m_options = std::move(options);
    m_geometry = pillGeometry(m_options);
    m_to = selectedPillIndex(m_options, m_selection);
    // New options cancel any slide: from and to are the same pill and the tween is at 1.
    m_from = m_to;
    m_slide->setValue(1);
    // Buttons are rebuilt so that each one captures its index; each covers its pill's rectangle
    // rounded outward.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        auto *button = new PillButton(m_options[i], this);
        button->setGeometry(m_geometry.pills[i].toAlignedRect());
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        // A child added to a widget already on screen stays hidden until it is shown.
        button->show();
        m_buttons.append(button);
    }
    checkSelectedButton();
    updateGeometry();
    update();
}

void PillSelector::setSelection(const QVariant &selection)
{
    select(selection, false);
}

void PillSelector::select(const QVariant &value, bool animated)
{
    // The value is kept even when no pill holds it; then the to index is empty and no highlight is
    // drawn.
    m_selection = value;
    const std::optional<qsizetype> target = selectedPillIndex(m_options, value);
    // A click toggles a checkable button: put every check back where the value is.
    const auto checkAfter = qScopeGuard([this] { checkSelectedButton(); });
    // Picking the same target while sliding falls through with from equal to to, so the highlight
    // snaps onto that pill.
    if (target == m_to && !m_slide->isMoving()) {
        update();
        return;
    }
    m_from = m_to;
    m_to = target;
    // A slide needs a pill at both ends, and it starts from the previous target rather than from
    // where the highlight is drawn mid-slide. setSelection always jumps.
    if (animated && m_from && m_to) {
        m_slide->setValue(0);
        m_slide->animateTo(1, Motion::quickMs, Motion::easeOut());
    } else {
        m_slide->setValue(1);
    }
}

QSize PillSelector::sizeHint() const
{
    return QSize(qCeil(m_geometry.size.width()), qCeil(m_geometry.size.height()));
}

QSize PillSelector::minimumSizeHint() const
{
    return sizeHint();
}

std::optional<qsizetype> PillSelector::pillAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < m_geometry.pills.size(); ++i) {
        if (m_geometry.pills[i].contains(point))
            return i;
    }
    return std::nullopt;
}

void PillSelector::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // A left release outside every pill selects nothing; other buttons go to QWidget.
    if (const std::optional<qsizetype> index = pillAt(event->position()))
        choose(*index);
}

void PillSelector::choose(qsizetype index)
{
    const QVariant value = m_options[index].value;
    // The value is emitted even when it was already selected.
    select(value, true);
    emit selectionChanged(value);
}

void PillSelector::checkSelectedButton()
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(i == m_to);
}

QRectF PillSelector::highlightRect() const
{
    if (!m_to)
        return {};
    const QRectF to = m_geometry.pills[*m_to];
    if (!m_from)
        return to;
    const QRectF from = m_geometry.pills[*m_from];
    const double t = m_slide->value();
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // Only x and width move, since pills share y and height. Example: from x 2, width 46 to x 52,
    // width 56 at t 0.5 gives x 27, width 51.
    return QRectF(mix(from.x(), to.x()), to.y(), mix(from.width(), to.width()), to.height());
}

void PillSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QPainterPath track;
    track.addRoundedRect(QRectF(QPointF(0, 0), m_geometry.size), kTrackRadius, kTrackRadius);
    painter.fillPath(track, Theme::surface());

    const QRectF highlight = highlightRect();
    if (!highlight.isEmpty()) {
        QPainterPath pill;
        pill.addRoundedRect(highlight, kPillRadius, kPillRadius);
        painter.fillPath(pill, Theme::surfaceHighlight());
    }

    const QFont label = labelFont();
    const QFontMetricsF metrics(label);
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const QRectF box = m_geometry.pills[i];
        // A pill is as selected as the highlight covers it, so colours move with it.
        const QRectF overlap = box.intersected(highlight);
        // Example: a highlight over half a pill's width gives 0.5, a colour halfway from secondary
        // to primary text.
        const double selected = overlap.isEmpty() ? 0.0 : overlap.width() / box.width();
        const QColor color = blend(Theme::textSecondary(), Theme::textPrimary(), selected);
        double x = box.x() + kPillPaddingX;
        if (m_options[i].icon) {
            const double side = symbolBoxSize(kIconSize);
            paintSymbol(painter, QRectF(x, box.center().y() - side / 2, side, side), *m_options[i].icon, kIconSize,
                        color);
            x += side + kIconSpacing;
        }
        painter.setFont(label);
        painter.setPen(color);
        // The text box runs from after the icon to the right padding, with the text vertically
        // centred.
        painter.drawText(QRectF(x, box.y(), box.right() - kPillPaddingX - x, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_options[i].label);
    }
}

} // namespace tamlo

#include "moc_PillSelector.cpp"
