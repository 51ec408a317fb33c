#include "app/MenuBarIcon.h"

#include "ui/components/Flame.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>

namespace tamlo {

QPainterPath menuBarFlamePath(const QRectF &rect)
{
    const double side = 24 * kMenuBarFlameScale;
    QTransform transform;
    transform.translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    transform.scale(kMenuBarFlameScale, kMenuBarFlameScale);
    QPainterPath path = transform.map(FlameIconGenerator::flameOutline());
    path.setFillRule(Qt::WindingFill);
    return path;
}

bool drawMenuBarFlame(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    if (!painter.isActive())
        return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(menuBarFlamePath(rect), colour);
    painter.restore();
    return true;
}

QImage menuBarFlameImage(const QColor &colour, double devicePixelRatio)
{
    const int pixels = qRound(kMenuBarIconSide * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawMenuBarFlame(painter, QRectF(0, 0, kMenuBarIconSide, kMenuBarIconSide), colour);
    return image;
}

QColor menuBarForeground(DesktopAppearance::ColorScheme scheme, const QColor &desktopText)
{
    switch (scheme) {
    case DesktopAppearance::ColorScheme::dark:
        return Qt::white;
    case DesktopAppearance::ColorScheme::light:
        return Qt::black;
    case DesktopAppearance::ColorScheme::noPreference:
        break;
    }
    return desktopText;
}

QIcon menuBarIcon(const QColor &foreground)
{
    QIcon icon;
    for (const double ratio : {1.0, 2.0})
        icon.addPixmap(QPixmap::fromImage(menuBarFlameImage(foreground, ratio)));
    icon.setIsMask(true);
    return icon;
}

} // namespace tamlo
