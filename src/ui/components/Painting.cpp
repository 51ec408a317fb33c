#include "ui/components/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamlo {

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
    return std::max(0.0, radius) + 3 * blurDeviation(blurRadius);
}

QRadialGradient blurredDiscGradient(const QPointF &centre, double radius, double blurRadius, const QColor &color)
{
    const double extent = std::max(blurredDiscExtent(radius, blurRadius), 0.001);
    QRadialGradient gradient(centre, extent);
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double position = double(i) / kStops;
        gradient.setColorAt(position, withOpacity(color, blurredDiscOpacity(radius, blurRadius, position * extent)));
    }
    return gradient;
}

namespace {

// One pass of a box blur over the alpha of a premultiplied image, along rows or columns.
void boxBlurAlpha(QImage &image, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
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
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int value = sum / window;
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

} // namespace

QImage blurredShapeImage(const QPainterPath &shape, const QColor &color, double blurRadius, double devicePixelRatio,
                         QPointF *origin)
{
    const double sigma = blurDeviation(blurRadius);
    const double margin = std::ceil(3 * sigma) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const double dpr = std::max(1.0, devicePixelRatio);
    QImage image(QSize(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, Qt::black);
    }
    // Three box passes approach a Gaussian of the same deviation.
    const double sigmaPixels = sigma * dpr;
    const int boxRadius = int(std::round((std::sqrt(4.0 * sigmaPixels * sigmaPixels + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, boxRadius, true);
        boxBlurAlpha(image, boxRadius, false);
    }
    // Colour the blurred alpha.
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(dpr);
    if (origin)
        *origin = bounds.topLeft();
    return image;
}

void paintShapeShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double blurRadius,
                      const QPointF &offset)
{
    if (color.alpha() == 0)
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = std::sqrt(std::fabs(painter.transform().determinant()));
    QPointF origin;
    const QImage image = blurredShapeImage(shape, color, blurRadius, dpr * std::max(scale, 1.0), &origin);
    painter.drawImage(origin + offset, image);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    const double u = std::clamp(t, 0.0, 1.0);
    const auto mix = [u](float x, float y) { return float(x + (y - x) * u); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

} // namespace tamlo
