/*
 * Paints the chart kit's geometry with QPainter: gradients for area fills, filled areas, stroked
 * curves and rules, blurred glow images and tooltip cards. Each function that changes the
 * painter's hints, pen or brush saves its state first and restores it afterwards, so callers keep
 * their own settings. paintTooltipChrome draws its shadow image before that save. The tooltip's
 * blurred shadow is kept per thread and rebuilt only when its size, corner radius, blur, colour or
 * pixel ratio changes.
 */
#include "ui/components/ChartPainting.h"

#include "ui/components/Painting.h"

#include <QPainter>

namespace tamlo {

QLinearGradient bottomToTopGradient(const QRectF &rect, std::initializer_list<GradientStop> stops)
{
    // Running from bottom-left to top-left makes location 0 the bottom edge and 1 the top, in
    // rect's own coordinates.
    QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
    for (const GradientStop &stop : stops)
        gradient.setColorAt(stop.location, stop.color);
    return gradient;
}

void paintArea(QPainter &painter, const QPainterPath &area, const QBrush &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(area, fill);
    painter.restore();
}

void paintCurve(QPainter &painter, const QPainterPath &curve, const QColor &color, double lineWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
    painter.restore();
}

void paintRule(QPainter &painter, const QLineF &line, const QColor &color, double lineWidth, double dashOn,
               double dashOff)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    // Flat caps keep each dash exactly its on length; round or square caps would extend every dash
    // by half the line width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    // An on length of 0 or less keeps the pen solid, whatever dashOff is.
    if (dashOn > 0)
        pen.setDashPattern(dashPattern(dashOn, dashOff, lineWidth));
    painter.setPen(pen);
    painter.drawLine(line);
    painter.restore();
}

QImage blurredFillImage(const QPainterPath &shape, const QBrush &fill, double blurRadius, double devicePixelRatio,
                        QPointF *origin)
{
    // The shape's blurred coverage, then the fill through it.
    QPointF corner;
    // The shape is blurred in white to get a coverage mask; corner receives where the image's
    // top-left lies in the shape's coordinates.
    QImage image = blurredShapeImage(shape, Qt::white, blurRadius, devicePixelRatio, &corner);
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // returned.
        QPainter painter(&image);
        // SourceIn keeps the mask's alpha and takes its colour from the fill, so even a gradient
        // shows through the soft edges. Translating by -corner lines the fill up with the shape's
        // coordinates rather than the image's.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.translate(-corner);
        painter.fillRect(QRectF(corner, image.deviceIndependentSize()), fill);
    }
    if (origin)
        *origin = corner;
    return image;
}

void paintTooltipChrome(QPainter &painter, const QRectF &rect, const TooltipChrome &chrome)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, chrome.cornerRadius, chrome.cornerRadius);
    if (chrome.shadowColor.alpha() > 0) {
        // A tooltip follows the pointer at one size: its blurred shadow is made once
        // for that size and density and moved along.
        struct Shadow
        {
            QSizeF size;
            double radius = 0;
            double blur = 0;
            QRgb color = 0;
            double dpr = 0;
            QImage image;
            QPointF origin;
        };
        // There is one cache per thread, shared by every tooltip painted there. Tooltips that
        // differ in size, radius, blur, colour or pixel ratio replace each other's image, so
        // painting them in turn rebuilds it each time.
        static thread_local Shadow cached;
        // A painter with no device counts as pixel ratio 1.
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (cached.image.isNull() || cached.size != rect.size() || cached.radius != chrome.cornerRadius ||
            cached.blur != chrome.shadowBlur || cached.color != chrome.shadowColor.rgba() || cached.dpr != dpr) {
            QPainterPath local;
            // The shadow is built around a rect at the origin, so only rect's size matters to the
            // cache and the image can be moved to any position.
            local.addRoundedRect(QRectF(QPointF(), rect.size()), chrome.cornerRadius, chrome.cornerRadius);
            cached = {rect.size(), chrome.cornerRadius, chrome.shadowBlur, chrome.shadowColor.rgba(), dpr, {}, {}};
            cached.image = blurredShapeImage(local, chrome.shadowColor, chrome.shadowBlur, dpr, &cached.origin);
        }
        // The shadow lands at rect's corner plus the image's offset plus the chrome's offset, 4
        // down by default, and the card fill is then painted over it.
        painter.drawImage(rect.topLeft() + cached.origin + chrome.shadowOffset, cached.image);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, chrome.fill);
    // An outline needs both a valid colour and a positive width; the default chrome has neither.
    if (chrome.stroke.isValid() && chrome.strokeWidth > 0) {
        painter.setPen(QPen(chrome.stroke, chrome.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace tamlo
