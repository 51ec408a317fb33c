#pragma once

#include "ui/components/ChartGeometry.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QPainterPath>

#include <initializer_list>

class QPainter;

namespace tamlo {

// Painting of the chart kit's shapes (ChartGeometry.h).

struct GradientStop
{
    double location;
    QColor color;
};

// A gradient from the bottom of rect (location 0) to its top (location 1), as
// area fills run.
QLinearGradient bottomToTopGradient(const QRectF &rect, std::initializer_list<GradientStop> stops);

// A filled shape (an area under a curve) and a stroked one (the curve itself).
void paintArea(QPainter &painter, const QPainterPath &area, const QBrush &fill);
void paintCurve(QPainter &painter, const QPainterPath &curve, const QColor &color, double lineWidth);

// A straight line: axis grid lines and rules. dashOn and dashOff in pixels; 0 for
// a solid line.
void paintRule(QPainter &painter, const QLineF &line, const QColor &color, double lineWidth, double dashOn = 0,
               double dashOff = 0);

// The shape filled with fill and blurred by blurRadius, for a soft glow layer;
// origin receives the image's top-left corner in the shape's coordinates.
QImage blurredFillImage(const QPainterPath &shape, const QBrush &fill, double blurRadius, double devicePixelRatio,
                        QPointF *origin);

// A tooltip's card (shadow, fill, outline) on rect; the content goes inside
// rect less the chrome's padding.
void paintTooltipChrome(QPainter &painter, const QRectF &rect, const TooltipChrome &chrome);

} // namespace tamlo
