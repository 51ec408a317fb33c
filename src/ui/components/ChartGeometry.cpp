/*
 * Turns chart data points into drawable geometry and places tooltip cards. catmullRomSegments
 * computes each curve piece's Bézier control points. catmullRomPath strings those pieces into a
 * path from the first point, and catmullRomArea closes that path down to a baseline and back.
 * dashPattern converts pixel dash lengths into Qt's line-width units. The two tooltip placers size
 * a card as content plus the chrome's padding before positioning it.
 */
#include "ui/components/ChartGeometry.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Chord lengths at or below this count as zero. A repeated point, such as a doubled end point,
// then keeps its control point on the piece's own end instead of dividing by a zero denominator.
constexpr double kEpsilon = 1e-12;

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

} // namespace

std::vector<CubicSegment> catmullRomSegments(const std::vector<QPointF> &points, double alpha,
                                             std::optional<CurveBounds> bounds)
{
    std::vector<CubicSegment> segments;
    if (points.size() < 2)
        return segments;
    segments.reserve(points.size() - 1);
    // Barry and Goldman's form turned into Bézier control points: each piece from
    // p1 to p2 takes its tangents from p0 and p3, weighted by the chord lengths
    // raised to alpha.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The ends are clamped: for the first piece p0 is p1 itself, and for the last piece p3 is
        // p2, so that chord is zero. With three points, piece 0 uses points 0, 0, 1, 2 and piece 1
        // uses 0, 1, 2, 2.
        const QPointF &p0 = points[i == 0 ? 0 : i - 1];
        const QPointF &p1 = points[i];
        const QPointF &p2 = points[i + 1];
        const QPointF &p3 = points[std::min(i + 2, points.size() - 1)];
        // With alpha 0.5 each weight is the square root of its chord: a 9 px chord weighs 3 and a
        // 1 px chord weighs 1.
        const double l01 = std::pow(distance(p0, p1), alpha);
        const double l12 = std::pow(distance(p1, p2), alpha);
        const double l23 = std::pow(distance(p2, p3), alpha);
        QPointF c1 = p1;
        QPointF c2 = p2;
        if (l01 > kEpsilon) {
            const double a = 2 * l01 * l01 + 3 * l01 * l12 + l12 * l12;
            const double n = 3 * l01 * (l01 + l12);
            c1 = (p1 * a - p0 * (l12 * l12) + p2 * (l01 * l01)) / n;
        }
        if (l23 > kEpsilon) {
            const double b = 2 * l23 * l23 + 3 * l23 * l12 + l12 * l12;
            const double m = 3 * l23 * (l23 + l12);
            c2 = (p2 * b + p1 * (l23 * l23) - p3 * (l12 * l12)) / m;
        }
        if (bounds) {
            // Only heights are clamped, and top and bottom may come in either order. For example,
            // with bounds 10 and 200 a control y of 215 becomes 200, while x is untouched.
            const auto inside = [&](QPointF &control) {
                control.setY(std::clamp(control.y(), std::min(bounds->top, bounds->bottom),
                                        std::max(bounds->top, bounds->bottom)));
            };
            inside(c1);
            inside(c2);
        }
        // A piece stores only its controls and end because it starts where the previous one ended;
        // the first start is points.front().
        segments.push_back({c1, c2, p2});
    }
    return segments;
}

QPainterPath catmullRomPath(const std::vector<QPointF> &points, double alpha, std::optional<CurveBounds> bounds)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (const CubicSegment &segment : catmullRomSegments(points, alpha, bounds))
        path.cubicTo(segment.control1, segment.control2, segment.end);
    return path;
}

QPainterPath catmullRomArea(const std::vector<QPointF> &points, double baselineY, double alpha,
                            std::optional<CurveBounds> bounds)
{
    QPainterPath area = catmullRomPath(points, alpha, bounds);
    if (points.empty())
        return area;
    // Two lines run down to the baseline under the last point and back along it; closing the
    // subpath then returns up to the first point.
    area.lineTo(points.back().x(), baselineY);
    area.lineTo(points.front().x(), baselineY);
    area.closeSubpath();
    return area;
}

QList<qreal> dashPattern(double on, double off, double lineWidth)
{
    // A zero or negative width counts as 1 so the division stays finite. With width 2, an on of 6
    // px and an off of 4 px become 3 and 2.
    const double width = lineWidth > 0 ? lineWidth : 1;
    return {on / width, off / width};
}

TooltipChrome analyticsTooltipChrome()
{
    TooltipChrome chrome;
    chrome.fill = Theme::surfaceHighlight();
    chrome.shadowColor = withOpacity(Qt::black, 0.3);
    return chrome;
}

QRectF tooltipAtCorner(const QSizeF &contentSize, const TooltipChrome &chrome, const QPointF &corner,
                       const QPointF &shift)
{
    // grownBy adds the padding on every side: 100 by 20 content with the default 8 all round gives
    // a 116 by 36 card.
    const QSizeF size = contentSize.grownBy(chrome.padding);
    return QRectF(corner + shift, size);
}

QRectF tooltipCentredAt(const QSizeF &contentSize, const TooltipChrome &chrome, double x, double top,
                        const QRectF &bounds)
{
    const QSizeF size = contentSize.grownBy(chrome.padding);
    // The card is centred first, then clamped to the right edge, then to the left, so a card wider
    // than bounds starts at bounds.left(). For example, width 100 at x 30 in bounds 0 to 400 gives
    // -20, then 0.
    double left = x - size.width() / 2;
    left = std::min(left, bounds.right() - size.width());
    left = std::max(left, bounds.left());
    return QRectF(QPointF(left, top), size);
}

} // namespace tamlo
