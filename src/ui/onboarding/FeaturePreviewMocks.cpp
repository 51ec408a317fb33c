/*
 * Builds the static sample screens that onboarding shows, using pure geometry helpers for bar,
 * share-fill and centred-window rectangles and for limiting text to a number of lines, a graphics
 * effect that draws a window with a shadow, rounded corners, a scale and an opacity, and a
 * fixed-size frame widget that hosts one content widget. Each mock constructor first builds its
 * content tree from the small painted widgets and layout helpers below, then calls setContent.
 * setContent sizes the frame, reparents the content and calls place, which sets the content's
 * geometry and hands the same rectangle to the effect. The effect then draws the content through
 * that rectangle whenever the frame paints.
 */
#include "ui/onboarding/FeaturePreviewMocks.h"

#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace tamlo {

// --- Sample data and geometry ------------------------------------------------------

namespace {
// Heights in points. mockBarRects clamps them to the chart box, so with the dashboard's 40-point
// box the 40 exactly fills it.
constexpr std::array<double, 12> kDashboardBars{12, 18, 28, 35, 22, 8, 15, 30, 40, 32, 20, 10};
constexpr std::array<double, 7> kAnalyticsBars{45, 60, 35, 70, 55, 20, 30};
} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const double> mockDashboardBarHeights()
{
    return kDashboardBars;
}

std::span<const double> mockAnalyticsBarHeights()
{
    return kAnalyticsBars;
}

const QStringList &mockAnalyticsDayLabels()
{
    // One letter per analytics bar. BarChart draws only as many letters as there are bars.
    static const QStringList labels{"M", "T", "W", "T", "F", "S", "S"};
    return labels;
}

// Bars share the width equally with spacing between them and stand on the box's bottom edge. For
// example, a box 100 wide with 4 bars and spacing 4 gives each bar (100 - 3*4)/4 = 22, at x = left
// + i*26. Width never drops below 0, and a non-finite height becomes 0 before it is clamped to
// 0..box height.
QList<QRectF> mockBarRects(const QRectF &box, std::span<const double> heights, double spacing)
{
    QList<QRectF> bars;
    if (heights.empty())
        return bars;
    const double count = double(heights.size());
    const double width = std::max(0.0, (box.width() - spacing * (count - 1)) / count);
    for (size_t i = 0; i < heights.size(); ++i) {
        const double height = std::clamp(std::isfinite(heights[i]) ? heights[i] : 0.0, 0.0, box.height());
        const double x = box.left() + double(i) * (width + spacing);
        bars.append(QRectF(x, box.bottom() - height, width, height));
    }
    return bars;
}

// A non-finite share counts as 0, and the share is clamped to 0..1. The fill grows from the
// track's left edge, so a track 200 wide with share 0.25 gives a fill 50 wide.
QRectF mockShareFill(const QRectF &track, double share)
{
    const double s = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
    return {track.left(), track.top(), track.width() * s, track.height()};
}

// Content larger than the frame is cut to the frame, then centred. For example, frame 380x280 with
// content 300x200 gives (40, 40, 300, 200).
QRectF mockWindowRect(const QSizeF &frame, const QSizeF &content)
{
    const double width = std::min(content.width(), frame.width());
    const double height = std::min(content.height(), frame.height());
    return {(frame.width() - width) / 2, (frame.height() - height) / 2, width, height};
}

// Returns an empty list for an empty text or maxLines of 0 or less. Otherwise it wraps at word
// boundaries, breaking inside a word only when one does not fit.
QStringList limitedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    if (maxLines <= 0 || text.isEmpty())
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Each line must get its width before the next createLine, because that width decides where
    // the next line starts. The loop ends once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With maxLines 2, the first pass appends a normal line and the second pass takes
        // everything left. With maxLines 1, the very first line takes the whole text, elided.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // trimmed() drops the space left at the wrap point.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    // Also reached after the break, so the layout is always closed.
    layout.endLayout();
    return lines;
}

// --- The window look ---------------------------------------------------------------

namespace {

// Radius shared by the painted shape, the rounded mask and the border stroke.
constexpr double kWindowCornerRadius = 12;
constexpr double kWindowShadowBlur = 16;
constexpr double kWindowShadowY = 8;
constexpr double kWindowShadowOpacity = 0.3;

QPainterPath windowShape(const QRectF &rect)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, kWindowCornerRadius, kWindowCornerRadius);
    return shape;
}

} // namespace

MockWindowEffect::MockWindowEffect(QObject *parent)
    : QGraphicsEffect(parent)
{}

void MockWindowEffect::setWindowRect(const QRectF &rect)
{
    // updateBoundingRect makes Qt ask boundingRectFor again before the repaint that update()
    // requests.
    m_windowRect = rect;
    updateBoundingRect();
    update();
}

void MockWindowEffect::setScale(double scale)
{
    // Not clamped. draw applies the scale about the window's centre.
    m_scale = scale;
    update();
}

void MockWindowEffect::setOpacity(double opacity)
{
    // Clamped to 0..1. At 0, draw returns without painting anything.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

QRectF MockWindowEffect::boundingRectFor(const QRectF &sourceRect) const
{
    // Three deviations of the blur cover nearly all of the shadow's fall-off. The rectangle is
    // shifted down by the shadow's offset, so the shadow's lower edge is not cut.
    const double reach = 3 * blurDeviation(kWindowShadowBlur);
    return sourceRect.adjusted(-reach, -reach + kWindowShadowY, reach, reach + kWindowShadowY);
}

void MockWindowEffect::draw(QPainter *painter)
{
    QPoint offset;
    // NoPad gives exactly the source's pixels. offset receives where they sit in logical
    // coordinates.
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull() || m_opacity <= 0)
        return;
    // If no window rectangle has been set, the whole source pixmap is treated as the window.
    const QRectF window = m_windowRect.isEmpty() ? QRectF(offset, source.deviceIndependentSize()) : m_windowRect;
    const QPainterPath shape = windowShape(window);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplies rather than replaces, so any opacity already on the painter is kept.
    painter->setOpacity(painter->opacity() * m_opacity);
    // Translating to the centre, scaling, then translating back makes the window grow or shrink in
    // place. The shadow and the content are both drawn inside this transform.
    const QPointF centre = window.center();
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);

    // The shadow is painted before the content so the content covers it.
    paintShapeShadow(*painter, shape, QColor::fromRgbF(0, 0, 0, float(kWindowShadowOpacity)), kWindowShadowBlur,
                     QPointF(0, kWindowShadowY));

    // The content through a rounded mask, so its corners are smooth.
    const double dpr = source.devicePixelRatio();
    // Sized in device pixels and rounded up, so no edge row or column of the content is lost on
    // high-density screens.
    QImage clipped(QSize(qCeil(window.width() * dpr), qCeil(window.height() * dpr)),
                   QImage::Format_ARGB32_Premultiplied);
    clipped.setDevicePixelRatio(dpr);
    clipped.fill(Qt::transparent);
    {
        QPainter layer(&clipped);
        layer.setRenderHint(QPainter::Antialiasing);
        // The black rounded shape serves only as an alpha mask. SourceIn then keeps source pixels
        // only where the mask is, so the corners outside the rounded rectangle come out
        // transparent.
        layer.fillPath(windowShape(QRectF(QPointF(0, 0), window.size())), Qt::black);
        layer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The layer's origin is the window's top-left corner, so the source is shifted by that
        // corner.
        layer.drawPixmap(QPointF(offset) - window.topLeft(), source);
    }
    painter->drawImage(window.topLeft(), clipped);
    // Stroked after the content so the hairline border lies on top of it.
    painter->strokePath(shape, QPen(Theme::borderSubtle(), 1));
    painter->restore();
}

// A frameHeight of 0 or less means setContent takes the height from the content. The accessible
// name and description stand in for the painted content for screen readers.
MockWindow::MockWindow(int frameWidth, int frameHeight, const QString &name, const QString &description,
                       QWidget *parent)
    : QWidget(parent)
    , m_frameHeight(frameHeight)
    , m_frame(frameWidth, frameHeight)
    , m_effect(new MockWindowEffect(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(name);
    setAccessibleDescription(description);
    // The effect is created with this widget as its parent, and every paint of the frame goes
    // through it.
    setGraphicsEffect(m_effect);
}

// Call once, after the content tree is complete, because its hints decide the frame height. For
// example, the menu bar mock passes width 220 and height 0, so the height becomes
// heightForWidth(220) if the content supports it, else its size hint's height.
void MockWindow::setContent(QWidget *content)
{
    m_content = content;
    content->setParent(this);
    if (m_frameHeight <= 0) {
        const int width = m_frame.width();
        m_frame.setHeight(content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
    }
    setFixedSize(m_frame);
    place();
}

// Empty until content is set. The content's size hint is widened to the frame in each direction
// its layout expands, then centred. For example, frame 340x240 with a 300x200 hint that expands
// only horizontally gives (0, 20, 340, 200).
QRectF MockWindow::windowRect() const
{
    if (!m_content)
        return {};
    // A content that stretches in a direction fills the frame that way.
    QSizeF natural = m_content->sizeHint();
    const Qt::Orientations grows =
        m_content->layout() ? m_content->layout()->expandingDirections() : Qt::Orientations();
    if (grows & Qt::Horizontal)
        natural.setWidth(m_frame.width());
    if (grows & Qt::Vertical)
        natural.setHeight(m_frame.height());
    return mockWindowRect(m_frame, natural);
}

// Keeps the content and the effect's rectangle in step with the frame.
void MockWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MockWindow::place()
{
    if (!m_content)
        return;
    const QRectF window = windowRect();
    // The content gets the rectangle rounded out to whole pixels, while the effect keeps the exact
    // fractional one for its mask and shadow.
    m_content->setGeometry(window.toAlignedRect());
    m_effect->setWindowRect(window);
}

// --- The parts of the mocks ----------------------------------------------------------

namespace {

// A rounded (or square) fill: the whole widget, or the part of it that area picks.
class Panel : public QWidget
{
public:
    using Area = std::function<QRectF(const QRectF &)>;

    // An empty area function means the fill covers the whole widget. The attribute lets parents
    // show through wherever nothing is filled.
    Panel(QColor fill, double radius, Area area = {}, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_radius(radius)
        , m_area(std::move(area))
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A fully transparent fill paints nothing, which unselected sidebar items and pills rely
        // on.
        if (m_fill.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const QRectF whole(rect());
        // The area function runs on every paint, so the filled part follows the widget's current
        // size.
        painter.drawRoundedRect(m_area ? m_area(whole) : whole, m_radius, m_radius);
    }

private:
    QColor m_fill;
    double m_radius;
    Area m_area;
};

// A 6-point track whose leading share is filled.
Panel *shareTrack(double share)
{
    // Only the leading share is painted. The rest of the track stays transparent and shows the
    // parent.
    auto *track =
        new Panel(withOpacity(Theme::accent(), 0.3), 2, [share](const QRectF &r) { return mockShareFill(r, share); });
    track->setFixedHeight(6);
    track->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return track;
}

// The coloured edge of an insight row, 4 points short of its top and bottom.
Panel *colorEdge(const QColor &color)
{
    // With a rounded radius of 2 and a width of 3, the edge reads as a thin rounded bar.
    auto *edge = new Panel(color, 2, [](const QRectF &r) { return r.adjusted(0, 4, 0, -4); });
    edge->setFixedWidth(3);
    // Preferred, not expanding: it follows the row's height and never asks for more.
    edge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return edge;
}

// A fixed policy keeps each label at its own size hint, so layouts place labels but never stretch
// them.
TextLabel *text(const QString &value, double size, FontWeight weight, const QColor &color)
{
    auto *label = new TextLabel(value, systemFont(size, weight), color);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

SymbolIcon *symbol(const QString &name, double size, const QColor &color)
{
    auto *icon = new SymbolIcon(name, size, color);
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return icon;
}

// This overload installs the layout on owner. The other overload makes a free layout that the
// caller must add with addLayout, which then owns it. Spacing is cut to a whole number.
template <typename Layout> Layout *stack(QWidget *owner, double spacing, QMargins margins = {})
{
    auto *layout = new Layout(owner);
    layout->setSpacing(int(spacing));
    layout->setContentsMargins(margins);
    return layout;
}

template <typename Layout> Layout *stack(double spacing, QMargins margins = {})
{
    auto *layout = new Layout;
    layout->setSpacing(int(spacing));
    layout->setContentsMargins(margins);
    return layout;
}

// A symbol filled with a vertical gradient from bottom to top colour.
class GradientSymbol : public QWidget
{
public:
    GradientSymbol(QString symbol, double size, QColor bottom, QColor top)
        : m_symbol(std::move(symbol))
        , m_size(size)
        , m_bottom(bottom)
        , m_top(top)
    {
        // The widget is square, sized by symbolBoxSize rounded up.
        const int side = int(std::ceil(symbolBoxSize(size)));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Paints the symbol in white, then SourceIn paints the gradient only over the symbol's pixels.
    // The result keeps the symbol's shape in gradient colours. The gradient runs from (0, height)
    // to (0, 0), so position 0 is the bottom colour.
    QImage glyph(double dpr) const
    {
        // Sized in device pixels for the requested density, so the glyph stays sharp when drawn at
        // that scale.
        QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHint(QPainter::Antialiasing);
        paintSymbol(layer, QRectF(rect()), m_symbol, m_size, Qt::white);
        layer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, height()), QPointF(0, 0));
        gradient.setColorAt(0, m_bottom);
        gradient.setColorAt(1, m_top);
        layer.fillRect(rect(), gradient);
        return image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The device's density: an effect or a screenshot may draw finer than the screen.
        painter.drawImage(QPointF(0, 0), glyph(painter.device()->devicePixelRatioF()));
    }

private:
    QString m_symbol;
    double m_size;
    QColor m_bottom;
    QColor m_top;
};

// A surface that also paints the glow of one symbol on it, so the glow reaches
// past the symbol's own square.
class GlowPanel : public Panel
{
public:
    // Square corners. The symbol is not owned here and must be laid out on this panel.
    GlowPanel(QColor fill, GradientSymbol *symbol, QColor glow, double blurRadius)
        : Panel(fill, 0)
        , m_symbol(symbol)
        , m_glow(glow)
        , m_blurRadius(blurRadius)
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Panel::paintEvent(event);
        QPainter painter(this);
        const double dpr = painter.device()->devicePixelRatioF();
        // The blurred glow is cached and rebuilt only when it is missing or when the painting
        // density changes, for example when the effect or a screenshot draws finer than the
        // screen.
        if (m_shadow.isNull() || m_shadowDensity != dpr) {
            m_shadow = blurredImageShadow(m_symbol->glyph(dpr), m_glow, m_blurRadius, &m_shadowOrigin);
            m_shadowDensity = dpr;
        }
        // The glow is drawn at the symbol's pos(), which is in this panel's coordinates because
        // the symbol's parent is this panel. Children paint after their parent, so the symbol
        // lands on top of its glow.
        painter.drawImage(QPointF(m_symbol->pos()) + m_shadowOrigin, m_shadow);
    }

private:
    GradientSymbol *m_symbol;
    QColor m_glow;
    double m_blurRadius;
    QImage m_shadow;
    QPointF m_shadowOrigin;
    double m_shadowDensity = 0;
};

// A symbol centred on a small filled circle or rounded square.
class SymbolBadge : public QWidget
{
public:
    // The side is cut to whole points. A radius of half the side draws a circle, as the insights
    // rows use (20, 10), while a smaller radius draws a rounded square.
    SymbolBadge(QString symbol, double symbolSize, QColor symbolColor, QColor fill, double side, double radius)
        : m_symbol(std::move(symbol))
        , m_symbolSize(symbolSize)
        , m_symbolColor(symbolColor)
        , m_fill(fill)
        , m_radius(radius)
    {
        setFixedSize(int(side), int(side));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // The fill is painted before the symbol so the symbol sits on top.
        paintSymbol(painter, QRectF(rect()), m_symbol, m_symbolSize, m_symbolColor);
    }

private:
    QString m_symbol;
    double m_symbolSize;
    QColor m_symbolColor;
    QColor m_fill;
    double m_radius;
};

// Rounded bars standing on the bottom edge, each filled from a faded bottom to a
// full top; with day letters under them when labels are given.
class BarChart : public QWidget
{
public:
    // The heights are copied, so the span passed in need not outlive the chart.
    BarChart(std::span<const double> heights, double boxHeight, double spacing, double radius, QColor color,
             double bottomOpacity, QStringList labels = {})
        : m_heights(heights.begin(), heights.end())
        , m_spacing(spacing)
        , m_radius(radius)
        , m_color(color)
        , m_bottomOpacity(bottomOpacity)
        , m_labels(std::move(labels))
    {
        setFixedHeight(int(boxHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QFont labelFont = systemFont(7);
        // A band for labels is reserved under the bars only when labels were given.
        const double labelHeight = m_labels.isEmpty() ? 0 : QFontMetricsF(labelFont).height();
        const double labelGap = m_labels.isEmpty() ? 0 : 3;
        // The bars' box is the area above the label band and its 3-point gap.
        const QRectF box(0, 0, width(), height() - labelHeight - labelGap);
        const QList<QRectF> bars = mockBarRects(box, m_heights, m_spacing);
        for (const QRectF &bar : bars) {
            // The gradient runs from each bar's bottom to its own top, so a short bar fades over
            // its own height.
            QLinearGradient fill(bar.bottomLeft(), bar.topLeft());
            fill.setColorAt(0, withOpacity(m_color, m_bottomOpacity));
            fill.setColorAt(1, m_color);
            painter.setBrush(fill);
            painter.drawRoundedRect(bar, m_radius, m_radius);
        }
        painter.setFont(labelFont);
        painter.setPen(Theme::textMuted());
        // Draws as many labels as there are both labels and bars.
        for (qsizetype i = 0; i < m_labels.size() && i < bars.size(); ++i) {
            // The cell reaches half the spacing past each side of its bar, so each letter is
            // centred under its bar. With the analytics spacing of 6, each cell is the bar's width
            // plus 6.
            const QRectF cell(bars[i].left() - m_spacing / 2, box.bottom() + labelGap, bars[i].width() + m_spacing,
                              labelHeight);
            painter.drawText(cell, Qt::AlignCenter, m_labels[i]);
        }
    }

private:
    std::vector<double> m_heights;
    double m_spacing;
    double m_radius;
    QColor m_color;
    double m_bottomOpacity;
    QStringList m_labels;
};

// The insights mock's score ring: 0.82 of a circle from the top, clockwise.
class ScoreRing : public QWidget
{
public:
    ScoreRing()
    {
        // Fixed at 44x44, drawn entirely by paintEvent.
        setFixedSize(44, 44);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        constexpr double kLine = 3;
        constexpr double kFraction = 0.82;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the pen width so the 3-point stroke stays inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2);
        painter.setPen(QPen(Theme::borderSubtle(), kLine));
        painter.drawEllipse(circle);
        painter.setPen(QPen(Theme::accent(), kLine, Qt::SolidLine, Qt::RoundCap));
        // Qt counts sixteenths of a degree counter-clockwise from three o'clock.
        painter.drawArc(circle, 90 * 16, -int(std::round(kFraction * 360 * 16)));
        painter.setFont(systemFont(12, FontWeight::bold));
        // Drawn with the accent pen left over from the arc.
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("82"));
    }
};

// A text of at most two lines at its width; as wide as its one line would be.
class TwoLineText : public QWidget
{
public:
    // Height-for-width lets layouts give the text the height its wrapped lines need at the width
    // they assign.
    TwoLineText(QString text, const QFont &font, QColor color, int maxLines = 2)
        : m_text(std::move(text))
        , m_font(font)
        , m_color(color)
        , m_maxLines(maxLines)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(m_text);
    }

    QSize sizeHint() const override
    {
        // The hint asks for the width the text would take on one line, with the height of however
        // many lines fit that width.
        const int width = int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)));
        return {width, heightForWidth(width)};
    }
    // A minimum width of 0 lets layouts narrow the text, which then wraps instead of forcing the
    // card wider.
    QSize minimumSizeHint() const override { return {0, heightForWidth(sizeHint().width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Counts at least one line, so an empty text still reserves one line's spacing. Two lines
        // at a spacing of 10.5 give ceil(21) = 21.
        const qsizetype lines = std::max<qsizetype>(1, limitedLines(m_text, m_font, width, m_maxLines).size());
        return int(std::ceil(QFontMetricsF(m_font).lineSpacing() * double(lines)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_color);
        const double lineHeight = QFontMetricsF(m_font).lineSpacing();
        double y = 0;
        // Uses the same limitedLines call as heightForWidth, so the lines painted match the height
        // reserved for this width.
        for (const QString &line : limitedLines(m_text, m_font, width(), m_maxLines)) {
            painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines;
};

// A page of a mock on the window background: a column 12 in from each side.
Panel *mockPage(QVBoxLayout **column)
{
    // The column layout is returned through the out parameter and is owned by the page. The caller
    // fills it.
    auto *page = new Panel(Theme::background(), 0);
    *column = stack<QVBoxLayout>(page, 12, QMargins(12, 12, 12, 12));
    return page;
}

TextLabel *pageTitle(const QString &title)
{
    return text(title, 13, FontWeight::semibold, Theme::textPrimary());
}

// Value over label, as the dashboard and analytics mocks show statistics.
QVBoxLayout *statCell(const QString &value, double valueSize, const QColor &valueColor, const QString &label,
                      Qt::Alignment alignment)
{
    // A free layout that the caller adds with addLayout.
    auto *cell = stack<QVBoxLayout>(3);
    cell->addWidget(text(value, valueSize, FontWeight::bold, valueColor), 0, alignment);
    cell->addWidget(text(label, 8, FontWeight::regular, Theme::textMuted()), 0, alignment);
    return cell;
}

// A card of the dashboard's and analytics' statistic rows.
Panel *statCard(const QString &value, double valueSize, const QColor &valueColor, const QString &label,
                Qt::Alignment alignment)
{
    auto *card = new Panel(Theme::surface(), 8);
    // Margins of 8 pad the cell inside the rounded card.
    auto *padding = stack<QVBoxLayout>(card, 0, QMargins(8, 8, 8, 8));
    padding->addLayout(statCell(value, valueSize, valueColor, label, alignment));
    return card;
}

} // namespace

// --- The four mocks ----------------------------------------------------------------

MockMenuBarPreview::MockMenuBarPreview(FocusLevel focusLevel, QWidget *parent)
    : MockWindow(220, 0, QStringLiteral("Popover preview"), QString(), parent)
    , m_focusLevel(focusLevel)
    , m_levelName(text(displayName(focusLevel), 14, FontWeight::semibold, Theme::textPrimary()))
{
    // The popover's name comes from the base class, and its description is filled in by
    // setFocusLevel below.
    auto *content = new QWidget;
    auto *column = stack<QVBoxLayout>(content, 0);

    // A dark strip standing in for the menu bar. The stretch before the flame pushes it to the
    // right end.
    auto *strip = new Panel(QColor::fromRgbF(0.15f, 0.15f, 0.15f), 0);
    auto *stripRow = stack<QHBoxLayout>(strip, 0, QMargins(0, 4, 12, 4));
    stripRow->addStretch(1);
    stripRow->addWidget(symbol(QStringLiteral("flame.fill"), 11, Theme::accent()));
    column->addWidget(strip);

    // The flame is handed to the glow panel first and then laid out in a layout nested under the
    // body's column, so its parent becomes the body, which GlowPanel's glow placement needs.
    auto *flame = new GradientSymbol(QStringLiteral("flame.fill"), 36, Theme::accent(), Theme::accentSoft());
    auto *body = new GlowPanel(Theme::surface(), flame, withOpacity(Theme::accent(), 0.4), 8);
    auto *bodyColumn = stack<QVBoxLayout>(body, 12, QMargins(16, 16, 16, 16));

    auto *header = stack<QVBoxLayout>(8);
    header->addWidget(flame, 0, Qt::AlignHCenter);
    header->addWidget(m_levelName, 0, Qt::AlignHCenter);
    header->addWidget(text(QStringLiteral("47 min"), 11, FontWeight::regular, Theme::textSecondary()), 0,
                      Qt::AlignHCenter);
    bodyColumn->addLayout(header);

    auto *stats = stack<QHBoxLayout>(16);
    stats->addStretch(1);
    // Three value-over-label cells, kept centred by the stretches on both sides.
    for (const auto &[value, label] : {std::pair{"2h 14m", "Today"}, {"3", "Sessions"}, {"82", "Score"}}) {
        auto *cell = stack<QVBoxLayout>(2);
        cell->addWidget(text(QString::fromUtf8(value), 12, FontWeight::medium, Theme::textPrimary()), 0,
                        Qt::AlignHCenter);
        cell->addWidget(text(QString::fromUtf8(label), 9, FontWeight::regular, Theme::textMuted()), 0,
                        Qt::AlignHCenter);
        stats->addLayout(cell);
    }
    stats->addStretch(1);
    bodyColumn->addLayout(stats);

    auto *app = new Panel(Theme::surfaceRaised(), 8);
    auto *appRow = stack<QHBoxLayout>(app, 8, QMargins(8, 8, 8, 8));
    appRow->addWidget(new SymbolBadge(QStringLiteral("chevron.left.forwardslash.chevron.right"), 9, Theme::teal(),
                                      withOpacity(Theme::teal(), 0.2), 20, 4));
    appRow->addWidget(text(QStringLiteral("VS Code"), 12, FontWeight::regular, Theme::textPrimary()));
    appRow->addStretch(1);
    appRow->addWidget(text(QStringLiteral("Productive"), 11, FontWeight::regular, Theme::positive()));
    bodyColumn->addWidget(app);
    column->addWidget(body);

    // Must come after the whole tree is built, since the frame height of 0 is taken from the
    // content here.
    setContent(content);
    // Sets the level name and the full accessible description, which the base constructor left
    // empty.
    setFocusLevel(focusLevel);
}

void MockMenuBarPreview::setFocusLevel(FocusLevel level)
{
    // Only the name label and the description change, and the numbers in the description are fixed
    // sample values.
    m_focusLevel = level;
    m_levelName->setText(displayName(level));
    setAccessibleDescription(QStringLiteral("Sample popover: %1, 47 min; today 2h 14m, 3 sessions, score 82; "
                                            "VS Code, Productive")
                                 .arg(displayName(level)));
}

MockDashboardPreview::MockDashboardPreview(QWidget *parent)
    : MockWindow(380, 280, QStringLiteral("Dashboard preview"),
                 QStringLiteral("Sample dashboard: focus time 2h 14m, focus score 82, 5 sessions; today's focus "
                                "bars; top apps VS Code 1h 22m, Chrome 32m, Slack 18m"),
                 parent)
{
    // A fixed 380x280 frame holding a sidebar next to the main page.
    auto *content = new QWidget;
    auto *row = stack<QHBoxLayout>(content, 0);

    auto *sidebar = new Panel(Theme::surface(), 0);
    sidebar->setFixedWidth(100);
    auto *sidebarColumn = stack<QVBoxLayout>(sidebar, 12, QMargins(8, 8, 8, 8));
    auto *logo = stack<QHBoxLayout>(4, QMargins(0, 0, 0, 8));
    logo->addWidget(symbol(QStringLiteral("flame.fill"), 12, Theme::accent()));
    logo->addWidget(text(QStringLiteral("Tamlo"), 11, FontWeight::semibold, Theme::textPrimary()));
    logo->addStretch(1);
    sidebarColumn->addLayout(logo);
    const std::array<std::pair<const char *, const char *>, 4> items{{{"Dashboard", "square.grid.2x2"},
                                                                      {"Analytics", "chart.bar.xaxis"},
                                                                      {"Insights", "sparkles"},
                                                                      {"Friends", "person.2"}}};
    for (const auto &[title, icon] : items) {
        // Only the Dashboard item is drawn as selected, tinted in the accent colour.
        const bool selected = QLatin1String(title) == QLatin1String("Dashboard");
        // Unselected items get a transparent fill, so Panel paints nothing for them.
        auto *item = new Panel(selected ? withOpacity(Theme::accent(), 0.1) : QColor(Qt::transparent), 4);
        auto *itemRow = stack<QHBoxLayout>(item, 4, QMargins(4, 3, 4, 3));
        itemRow->addWidget(symbol(QString::fromLatin1(icon), 10, selected ? Theme::accent() : Theme::textMuted()));
        itemRow->addWidget(text(QString::fromLatin1(title), 10, FontWeight::regular,
                                selected ? Theme::textPrimary() : Theme::textSecondary()));
        sidebarColumn->addWidget(item, 0, Qt::AlignLeft);
    }
    sidebarColumn->addStretch(1);
    row->addWidget(sidebar);

    QVBoxLayout *mainColumn = nullptr;
    Panel *main = mockPage(&mainColumn);
    mainColumn->addWidget(pageTitle(QStringLiteral("Dashboard")));

    auto *cards = stack<QHBoxLayout>(8);
    // Stretch 1 on each of the three cards splits the row equally.
    cards->addWidget(
        statCard(QStringLiteral("2h 14m"), 14, Theme::accent(), QStringLiteral("Focus Time"), Qt::AlignLeft), 1);
    cards->addWidget(statCard(QStringLiteral("82"), 14, Theme::teal(), QStringLiteral("Focus Score"), Qt::AlignLeft),
                     1);
    cards->addWidget(statCard(QStringLiteral("5"), 14, Theme::positive(), QStringLiteral("Sessions"), Qt::AlignLeft),
                     1);
    mainColumn->addLayout(cards);

    auto *focus = new Panel(Theme::surface(), 8);
    auto *focusColumn = stack<QVBoxLayout>(focus, 4, QMargins(8, 8, 8, 8));
    focusColumn->addWidget(text(QStringLiteral("Today's Focus"), 9, FontWeight::medium, Theme::textSecondary()));
    focusColumn->addWidget(new BarChart(mockDashboardBarHeights(), 40, 3, 2, Theme::accent(), 0.6));
    mainColumn->addWidget(focus);

    auto *apps = stack<QVBoxLayout>(4);
    apps->addWidget(text(QStringLiteral("Top Apps"), 9, FontWeight::medium, Theme::textSecondary()));
    // The shares set how much of each track shareTrack fills, for example 0.6 for the first row.
    const std::array<std::tuple<const char *, double, const char *>, 3> rows{
        {{"VS Code", 0.6, "1h 22m"}, {"Chrome", 0.25, "32m"}, {"Slack", 0.13, "18m"}}};
    for (const auto &[name, share, time] : rows) {
        auto *appRow = stack<QHBoxLayout>(4);
        TextLabel *nameLabel = text(QString::fromLatin1(name), 9, FontWeight::regular, Theme::textPrimary());
        // A fixed name width lines up the tracks of all three rows.
        nameLabel->setFixedWidth(45);
        appRow->addWidget(nameLabel);
        appRow->addWidget(shareTrack(share), 1, Qt::AlignVCenter);
        appRow->addWidget(text(QString::fromLatin1(time), 8, FontWeight::regular, Theme::textMuted()));
        apps->addLayout(appRow);
    }
    mainColumn->addLayout(apps);
    // The stretch keeps the sections at the top of the page.
    mainColumn->addStretch(1);
    row->addWidget(main, 1);

    setContent(content);
}

MockAnalyticsPreview::MockAnalyticsPreview(QWidget *parent)
    : MockWindow(340, 240, QStringLiteral("Analytics preview"),
                 QStringLiteral("Sample analytics: focus hours for the week; 68% productive, 22% neutral, 10% "
                                "distracting"),
                 parent)
{
    QVBoxLayout *column = nullptr;
    Panel *content = mockPage(&column);

    auto *header = stack<QHBoxLayout>(8);
    header->addWidget(pageTitle(QStringLiteral("Analytics")));
    header->addStretch(1);
    auto *picker = new Panel(Theme::surfaceRaised(), 6);
    auto *pills = stack<QHBoxLayout>(picker, 2, QMargins(2, 2, 2, 2));
    // Only Week is drawn as selected.
    for (const char *period : {"Day", "Week", "Month"}) {
        const bool selected = QLatin1String(period) == QLatin1String("Week");
        auto *pill = new Panel(selected ? Theme::surface() : QColor(Qt::transparent), 5);
        auto *pillRow = stack<QHBoxLayout>(pill, 0, QMargins(8, 3, 8, 3));
        pillRow->addWidget(text(QString::fromLatin1(period), 8, selected ? FontWeight::semibold : FontWeight::regular,
                                selected ? Theme::textPrimary() : Theme::textMuted()));
        pills->addWidget(pill);
    }
    header->addWidget(picker);
    column->addLayout(header);

    auto *hours = new Panel(Theme::surface(), 8);
    auto *hoursColumn = stack<QVBoxLayout>(hours, 4, QMargins(8, 8, 8, 8));
    hoursColumn->addWidget(text(QStringLiteral("Focus Hours"), 9, FontWeight::medium, Theme::textSecondary()));
    // The 80-point height includes the day-letter band beneath the bars.
    hoursColumn->addWidget(
        new BarChart(mockAnalyticsBarHeights(), 80, 6, 3, Theme::teal(), 0.5, mockAnalyticsDayLabels()));
    column->addWidget(hours);

    auto *stats = stack<QHBoxLayout>(8);
    // Values are centred over their labels here, while the dashboard aligns them left.
    stats->addWidget(
        statCard(QStringLiteral("68%"), 12, Theme::positive(), QStringLiteral("Productive"), Qt::AlignHCenter), 1);
    stats->addWidget(statCard(QStringLiteral("22%"), 12, Theme::amber(), QStringLiteral("Neutral"), Qt::AlignHCenter),
                     1);
    stats->addWidget(
        statCard(QStringLiteral("10%"), 12, Theme::negative(), QStringLiteral("Distracting"), Qt::AlignHCenter), 1);
    column->addLayout(stats);

    setContent(content);
}

MockInsightsPreview::MockInsightsPreview(QWidget *parent)
    : MockWindow(260, 260, QStringLiteral("Insights preview"),
                 QStringLiteral("Sample insights: focus score 82, Strong Focus; Morning Peak: your best focus "
                                "happens between 9-11am; Deep Work Streak: 3 consecutive days of 2+ hour sessions"),
                 parent)
{
    QVBoxLayout *column = nullptr;
    Panel *content = mockPage(&column);
    column->addWidget(pageTitle(QStringLiteral("Insights")), 0, Qt::AlignLeft);

    // The score card holds the fixed sample ring and its two text lines.
    auto *score = new Panel(Theme::surface(), 8);
    auto *scoreRow = stack<QHBoxLayout>(score, 12, QMargins(8, 8, 8, 8));
    scoreRow->addWidget(new ScoreRing);
    auto *scoreText = stack<QVBoxLayout>(2);
    scoreText->addWidget(text(QStringLiteral("Focus Score"), 9, FontWeight::medium, Theme::textMuted()));
    scoreText->addWidget(text(QStringLiteral("Strong Focus"), 11, FontWeight::semibold, Theme::textPrimary()));
    scoreRow->addLayout(scoreText);
    // Centres the two text lines vertically against the 44-point ring.
    scoreRow->setAlignment(scoreText, Qt::AlignVCenter);
    column->addWidget(score, 0, Qt::AlignLeft);

    // Each row has an edge colour, a symbol name, a title and a body text.
    const std::array<std::tuple<QColor, const char *, const char *, const char *>, 2> rows{{
        {Theme::teal(), "clock.fill", "Morning Peak", "Your best focus happens between 9-11am"},
        {Theme::positive(), "flame.fill", "Deep Work Streak", "3 consecutive days of 2+ hour sessions"},
    }};
    for (const auto &[color, icon, title, body] : rows) {
        auto *insight = new Panel(Theme::surface(), 8);
        auto *insightRow = stack<QHBoxLayout>(insight, 0);
        insightRow->addWidget(colorEdge(color));
        auto *inner = stack<QHBoxLayout>(8, QMargins(8, 8, 8, 8));
        // A side of 20 with a radius of 10 draws the badge as a circle.
        inner->addWidget(new SymbolBadge(QString::fromLatin1(icon), 8, color, withOpacity(color, 0.15), 20, 10), 0,
                         Qt::AlignVCenter);
        auto *texts = stack<QVBoxLayout>(2);
        texts->addWidget(text(QString::fromLatin1(title), 10, FontWeight::semibold, Theme::textPrimary()));
        // The body wraps to at most two lines, and the last line is elided with an ellipsis.
        texts->addWidget(new TwoLineText(QString::fromLatin1(body), systemFont(8), Theme::textSecondary()));
        inner->addLayout(texts);
        insightRow->addLayout(inner);
        // Left alignment keeps each insight card at its own width instead of stretching it across
        // the page.
        column->addWidget(insight, 0, Qt::AlignLeft);
    }

    // Fixed 260x260 frame, so the content is centred in it and cut if it is larger.
    setContent(content);
}

} // namespace tamlo

#include "moc_FeaturePreviewMocks.cpp"
