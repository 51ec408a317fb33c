/*
 * Builds clamped sRGB colours from HSB or RGB components, and defines the palette colours the
 * models name in those terms.
 */
#include "platform/Color.h"

#include <algorithm>
#include <cmath>

namespace tamlo {

Color Color::fromHsb(double hueDegrees, double saturation, double brightness, double alpha)
{
    // The double fmod wraps any hue, negative ones included, into 0...360 before dividing into six
    // 60° sectors; -90 becomes 270, which is sector 4.5.
    const double h = std::fmod(std::fmod(hueDegrees, 360.0) + 360.0, 360.0) / 60.0;
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double v = std::clamp(brightness, 0.0, 1.0);
    const double c = v * s;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    // The sector decides which channel gets the chroma c and which gets x. For hue 24 at
    // saturation 1 and brightness 0.5: h is 0.4, c is 0.5 and x is 0.5 × (1 − 0.6) = 0.2, giving
    // red 0.5, green 0.2, blue 0.
    switch (int(h)) {
    case 0:
        r = c;
        g = x;
        break;
    case 1:
        r = x;
        g = c;
        break;
    case 2:
        g = c;
        b = x;
        break;
    case 3:
        g = x;
        b = c;
        break;
    case 4:
        r = x;
        b = c;
        break;
    default:
        r = c;
        b = x;
        break;
    }
    // Adding m to every channel lifts the largest channel to the brightness v.
    return Color{r + m, g + m, b + m, std::clamp(alpha, 0.0, 1.0)};
}

Color Color::fromRgb(double red, double green, double blue, double alpha)
{
    return Color{std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0), std::clamp(blue, 0.0, 1.0),
                 std::clamp(alpha, 0.0, 1.0)};
}

namespace PaletteColor {
Color accent()
{
    return Color::fromHsb(24, 1.0, 0.5);
}
Color blue()
{
    return Color::fromHsb(210, 0.6, 0.55);
}
Color teal()
{
    return Color::fromRgb(0.4, 0.753, 0.851);
}
Color amber()
{
    return Color::fromHsb(45, 0.8, 0.55);
}
Color positive()
{
    return Color::fromHsb(120, 0.6, 0.5);
}
Color negative()
{
    return Color::fromHsb(0, 0.6, 0.5);
}
Color textSecondary()
{
    return Color::fromHsb(40, 0.05, 0.71);
}
} // namespace PaletteColor

} // namespace tamlo
