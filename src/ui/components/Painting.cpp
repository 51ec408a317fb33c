/*
 * Paints soft glows and blurred drop shadows. Glows are computed per pixel from the formula for a
 * Gaussian-blurred disc, dithered, and kept in a small cache keyed by every input, so repeated
 * frames reuse one image. Shadows are built on each call: the shape or image is drawn into a
 * transparent image padded by three deviations, its alpha is blurred by three box passes each way,
 * and then it is recoloured.
 */
#include "ui/components/Painting.h"

#include <QCache>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamlo {

// Negative radii clamp to 0, which the callers treat as no blur.
double blurDeviation(double blurRadius)
{
    return std::max(0.0, blurRadius);
}

double blurredDiscOpacity(double radius, double blurRadius, double d)
{
    const double sigma = blurDeviation(blurRadius);
    if (sigma <= 0)
        return d <= radius ? 1.0 : 0.0;
    // The edge of a large disc blurs like a straight edge: the normal distribution.
    return 0.5 * std::erfc((d - radius) / (sigma * std::sqrt(2.0)));
}

double blurredDiscExtent(double radius, double blurRadius)
{
    // Three deviations past the edge the opacity is about 0.0014, so the image stops there.
    return std::max(0.0, radius) + 3 * blurDeviation(blurRadius);
}

QImage blurredDiscImage(double radius, double blurRadius, const QColor &color, double devicePixelRatio)
{
    // Densities below 1 are raised to 1, so the image never has fewer pixels than logical units.
    const double dpr = std::max(1.0, devicePixelRatio);
    const double extent = blurredDiscExtent(radius, blurRadius);
    // Example: radius 10, blur 4 and dpr 2 give an extent of 22 and an 88-pixel square.
    const int side = std::max(1, int(std::ceil(2 * extent * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A 4 by 4 ordered dither spreads each step of alpha over neighbouring pixels.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double alpha = color.alphaF();
    const double red = color.redF();
    const double green = color.greenF();
    const double blue = color.blueF();
    const double centre = side / 2.0;
    // Every pixel is written, so the image needs no fill first.
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Distance runs from pixel centres and is divided by dpr, so it is in logical units.
            const double d = std::hypot(x + 0.5 - centre, y + 0.5 - centre) / dpr;
            // Thresholds run from 1/32 to 31/32, so floor rounds neighbouring pixels differently
            // and a 4×4 block averages to the fractional alpha.
            const double threshold = (kBayer[y % 4][x % 4] + 0.5) / 16.0;
            const double value = alpha * blurredDiscOpacity(radius, blurRadius, d) * 255.0;
            const int a = std::clamp(int(std::floor(value + threshold)), 0, 255);
            // Premultiplied format: each colour channel is scaled by the pixel's alpha.
            line[x] = qRgba(int(std::lround(red * a)), int(std::lround(green * a)), int(std::lround(blue * a)), a);
        }
    }
    return image;
}

namespace {

// A few glows are on screen at a time; each keeps its image while it shows.
QCache<QString, QImage> &glowCache()
{
    // The maximum cost is 16 and each insert costs 1, so a 17th distinct glow evicts the least
    // recently used one.
    static QCache<QString, QImage> cache(16);
    return cache;
}

} // namespace

void paintBlurredDisc(QPainter &painter, const QPointF &centre, double radius, double blurRadius, const QColor &color,
                      double scale)
{
    // A transparent colour, an empty disc or a zero scale draws nothing and touches no cache.
    if (color.alpha() == 0 || radius <= 0 || scale <= 0)
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key =
        QStringLiteral("%1/%2/%3/%4").arg(radius).arg(blurRadius).arg(color.rgba64().toArgb32(), 0, 16).arg(dpr);
    QCache<QString, QImage> &cache = glowCache();
    QImage *image = cache.object(key);
    if (!image) {
        // The cache owns the new image and deletes it when it is evicted or cleared.
        image = new QImage(blurredDiscImage(radius, blurRadius, color, dpr));
        cache.insert(key, image);
    }
    // The extent is recovered from the image width, so the image is centred on the origin and the
    // scale grows the disc and its blur together.
    const double extent = image->width() / dpr / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.drawImage(QPointF(-extent, -extent), *image);
    painter.restore();
}

qsizetype keptGlowBytes()
{
    qsizetype bytes = 0;
    const QCache<QString, QImage> &cache = glowCache();
    for (const QString &key : cache.keys())
        bytes += cache.object(key)->sizeInBytes();
    return bytes;
}

void releaseKeptPictures()
{
    glowCache().clear();
    QPixmapCache::clear();
}

namespace {

// One pass of a box blur over the alpha of a premultiplied image, along rows or columns.
void boxBlurAlpha(QImage &image, int radius, bool horizontal)
{
    // A radius of 0 leaves the image unchanged.
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Alpha is copied out first because the loop overwrites pixels that later windows still read.
    std::vector<int> alpha(size_t(length), 0);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb & {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            alpha[size_t(i)] = qAlpha(pixel(i));
        int sum = 0;
        // The window is primed for pixel 0. Positions outside the line count as zero, so edges
        // fade towards transparent.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            // Integer division floors. With radius 2 the window is 5, and alphas 255,0,0,0,0
            // average to 51.
            const int value = sum / window;
            // Only alpha survives; the colour channels become 0 until blurAndColor recolours them.
            pixel(i) = qRgba(0, 0, 0, value);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= alpha[size_t(leaving)];
            if (entering < length)
                sum += alpha[size_t(entering)];
        }
    }
}

// Blurs the alpha of a premultiplied image by a deviation in pixels (three box
// passes approach a Gaussian) and fills what is left with color.
void blurAndColor(QImage &image, double sigmaPixels, const QColor &color)
{
    // r solves r(r+1) = σ². A box of width 2r+1 has variance r(r+1)/3, so three passes add up to
    // σ². Example: σ 4 gives 3.53, which rounds to 4.
    const int boxRadius = int(std::round((std::sqrt(4.0 * sigmaPixels * sigmaPixels + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, boxRadius, true);
        boxBlurAlpha(image, boxRadius, false);
    }
    QPainter painter(&image);
    // SourceIn keeps the blurred alpha as coverage and takes its colour, and colour alpha, from
    // color.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
}

} // namespace

QImage blurredShapeImage(const QPainterPath &shape, const QColor &color, double blurRadius, double devicePixelRatio,
                         QPointF *origin)
{
    const double sigma = blurDeviation(blurRadius);
    // The margin holds three deviations of spread plus one pixel, in logical units.
    const double margin = std::ceil(3 * sigma) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const double dpr = std::max(1.0, devicePixelRatio);
    QImage image(QSize(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling then translating puts the bounds' top-left at pixel 0,0 at device density.
        painter.scale(dpr, dpr);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    // The blur runs on raw pixels, so the deviation is converted to device pixels.
    blurAndColor(image, sigma * dpr, color);
    image.setDevicePixelRatio(dpr);
    if (origin)
        *origin = bounds.topLeft();
    return image;
}

QImage blurredImageShadow(const QImage &source, const QColor &color, double blurRadius, QPointF *origin)
{
    const double dpr = std::max(1.0, source.devicePixelRatio());
    const double sigma = blurDeviation(blurRadius);
    const double margin = std::ceil(3 * sigma) + 1;
    const int pad = int(std::ceil(margin * dpr));
    // The source size is already in device pixels, so the padding is too.
    QImage image(source.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QImage plain = source;
        // Density 1 makes drawImage copy the source pixel for pixel instead of scaling it to
        // logical size.
        plain.setDevicePixelRatio(1);
        painter.drawImage(QPoint(pad, pad), plain);
    }
    blurAndColor(image, sigma * dpr, color);
    image.setDevicePixelRatio(dpr);
    if (origin)
        *origin = QPointF(-pad / dpr, -pad / dpr);
    return image;
}

void paintShapeShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double blurRadius,
                      const QPointF &offset)
{
    if (color.alpha() == 0)
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The square root of the determinant is the transform's mean scale. Zooming in gives a denser
    // image, while max keeps zooming out from lowering the density.
    const double scale = std::sqrt(std::fabs(painter.transform().determinant()));
    QPointF origin;
    const QImage image = blurredShapeImage(shape, color, blurRadius, dpr * std::max(scale, 1.0), &origin);
    painter.drawImage(origin + offset, image);
}

QColor withOpacity(QColor color, double opacity)
{
    // The product is clamped, so an opacity above 1 saturates and a negative one gives
    // transparent.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    // Example: t 0.25 from black to white gives 0.25 in each colour channel.
    const double u = std::clamp(t, 0.0, 1.0);
    const auto mix = [u](float x, float y) { return float(x + (y - x) * u); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

} // namespace tamlo
