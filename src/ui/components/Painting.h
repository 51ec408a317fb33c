#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace tamlo {

// Shared painting: soft glows and blurred shadows, each given as a shape with a
// blur radius. The blur is Gaussian and its deviation is the radius.
double blurDeviation(double blurRadius);

// Opacity, 0 to 1, of a disc of the given radius blurred by blurRadius, at distance
// d from its centre.
double blurredDiscOpacity(double radius, double blurRadius, double d);

// How far from its centre a blurred disc still shows.
double blurredDiscExtent(double radius, double blurRadius);

// A disc blurred by blurRadius in color (its alpha kept), centred in the image.
// Faint glows would band into rings in eight bits, so the image is dithered.
QImage blurredDiscImage(double radius, double blurRadius, const QColor &color, double devicePixelRatio);

// Paints a blurred disc around centre, scaled about it by scale (the blur scales
// with it). Images are kept for reuse, so a pulsing glow costs one scaled draw.
void paintBlurredDisc(QPainter &painter, const QPointF &centre, double radius, double blurRadius, const QColor &color,
                      double scale = 1);

// The glow images kept by paintBlurredDisc, and how much memory they hold.
qsizetype keptGlowBytes();

// Drops the pictures the views keep for their next paint (the glows and Qt's pixmap
// cache): for when the last window closed, so that a program idling in the tray
// does not hold them. Whatever paints next draws them again.
void releaseKeptPictures();

// The shape filled with color and blurred, as a drop shadow; origin receives the
// top-left corner of the image in the shape's coordinates.
QImage blurredShapeImage(const QPainterPath &shape, const QColor &color, double blurRadius, double devicePixelRatio,
                         QPointF *origin);

// The shape of an image (its alpha) blurred by blurRadius in color, at the image's
// density; origin receives the top-left corner of the result relative to the image's.
QImage blurredImageShadow(const QImage &image, const QColor &color, double blurRadius, QPointF *origin);

// Paints a shadow of shape, moved by offset, behind what is painted next.
void paintShapeShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double blurRadius,
                      const QPointF &offset = {});

// A colour with its alpha multiplied.
QColor withOpacity(QColor color, double opacity);

// Linear blend of two colours, t from 0 (a) to 1 (b).
QColor blend(const QColor &a, const QColor &b, double t);

} // namespace tamlo
