/*
 * Draws the tray flame from the shared flame outline and turns it into what the tray backends
 * take. menuBarFlamePath scales and centres the outline inside a rectangle. drawMenuBarFlame fills
 * that path either in one colour or as a rim-and-body pair. menuBarFlameImage paints the result
 * onto a transparent square, and menuBarIcon and menuBarIconImages repeat this for each size in
 * kMenuBarIconPixelSizes, as a QIcon or as width-packed ARGB32 pixels. menuBarForeground picks the
 * single colour from the desktop's scheme.
 */
#include "app/MenuBarIcon.h"

#include "ui/components/Flame.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamlo {

namespace {

// The outline's extent on its grid: x 7 to 17, y 2 to 22.
const QRectF kOutlineBounds(7, 2, 10, 20);

} // namespace

QPainterPath menuBarFlamePath(const QRectF &rect)
{
    // For a 22-pixel slot the scale is 22 × 0.92 / 20 = 1.012. The transforms apply to points in
    // reverse order: the outline's centre (12, 12) moves to the origin, is scaled, and then lands
    // on the rect's centre.
    const double scale = rect.height() * kMenuBarFlameFill / kOutlineBounds.height();
    QTransform transform;
    transform.translate(rect.center().x(), rect.center().y());
    transform.scale(scale, scale);
    transform.translate(-kOutlineBounds.center().x(), -kOutlineBounds.center().y());
    QPainterPath path = transform.map(FlameIconGenerator::flameOutline());
    path.setFillRule(Qt::WindingFill);
    return path;
}

bool drawMenuBarFlame(QPainter &painter, const QRectF &rect, const std::optional<QColor> &colour)
{
    // A painter that never began, for example on a null image, draws nothing.
    if (!painter.isActive())
        return false;
    // Saving and restoring keeps the antialiasing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (colour) {
        painter.fillPath(menuBarFlamePath(rect), *colour);
    } else {
        // A dark rim (a pixel and a half on a 22-pixel slot) round an amber body: the
        // rim shows on a light panel, the body on a dark one.
        const double rim = std::max(1.5, rect.height() / 14.0);
        const QPainterPath outline = menuBarFlamePath(rect);
        painter.fillPath(outline, kMenuBarFlameRim);
        const QRectF bounds = outline.boundingRect();
        // The body is the outline shrunk about its bounding box centre by rim on each side. At 22
        // pixels the bounds are about 10.1 × 20.2, so the factors are about 0.69 across and 0.84
        // down. The clamp at 0 stops tiny sizes from mirroring the body.
        const QPainterPath body =
            QTransform()
                .translate(bounds.center().x(), bounds.center().y())
                .scale(std::max(0.0, 1 - 2 * rim / bounds.width()), std::max(0.0, 1 - 2 * rim / bounds.height()))
                .translate(-bounds.center().x(), -bounds.center().y())
                .map(outline);
        painter.fillPath(body, kMenuBarFlameBody);
    }
    painter.restore();
    return true;
}

QImage menuBarFlameImage(int side, const std::optional<QColor> &colour)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A transparent fill keeps everything outside the flame clear, including when drawing fails.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawMenuBarFlame(painter, QRectF(0, 0, side, side), colour);
    return image;
}

std::optional<QColor> menuBarForeground(DesktopAppearance::ColorScheme scheme)
{
    switch (scheme) {
    case DesktopAppearance::ColorScheme::dark:
        return QColor(Qt::white);
    case DesktopAppearance::ColorScheme::light:
        return QColor(Qt::black);
    case DesktopAppearance::ColorScheme::noPreference:
        break;
    }
    return std::nullopt;
}

QIcon menuBarIcon(const std::optional<QColor> &foreground)
{
    QIcon icon;
    for (const int side : kMenuBarIconPixelSizes)
        icon.addPixmap(QPixmap::fromImage(menuBarFlameImage(side, foreground)));
    // Only the one-colour flame is a mask; the amber-and-rim flame keeps its own colours.
    icon.setIsMask(foreground.has_value());
    return icon;
}

QList<StatusItemImage> menuBarIconImages(const std::optional<QColor> &foreground)
{
    QList<StatusItemImage> images;
    for (const int side : kMenuBarIconPixelSizes) {
        // Converting to non-premultiplied ARGB32 makes each copied word a straight ARGB value. The
        // rows are copied one at a time so that pixel (x, y) lands at y × width + x.
        const QImage image = menuBarFlameImage(side, foreground).convertToFormat(QImage::Format_ARGB32);
        StatusItemImage out{image.width(), image.height(), {}};
        out.pixels.resize(qsizetype(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.pixels.data() + qsizetype(y) * image.width(), image.constScanLine(y),
                        size_t(image.width()) * sizeof(quint32));
        images.append(std::move(out));
    }
    return images;
}

} // namespace tamlo
