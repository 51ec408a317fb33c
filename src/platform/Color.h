#pragma once

#include <vector>

namespace tamlo {

// A colour as the models name it (a category's colour, a score band), free of any
// GUI type. The view kit turns it into a QColor. Components are 0...1 in sRGB.
struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Hue in degrees (0...360), saturation and brightness 0...1: HSB, which is HSV.
    static Color fromHsb(double hueDegrees, double saturation, double brightness, double alpha = 1);
    static Color fromRgb(double red, double green, double blue, double alpha = 1);
    static constexpr Color fromRgb8(int red, int green, int blue)
    {
        return Color{red / 255.0, green / 255.0, blue / 255.0, 1.0};
    }

    Color withAlpha(double a) const { return Color{red, green, blue, a}; }

    friend bool operator==(const Color &, const Color &) = default;
};

// A gradient from the leading to the trailing edge through its colours in order.
struct LinearGradient
{
    std::vector<Color> colors;
    friend bool operator==(const LinearGradient &, const LinearGradient &) = default;
};

// The desktop's named system colours, pinned once to the dark-appearance values
// so the whole product draws with the same orange, blue, purple and gray.
namespace SystemColor {
inline constexpr Color red = Color::fromRgb8(255, 69, 58);
inline constexpr Color orange = Color::fromRgb8(255, 159, 10);
inline constexpr Color yellow = Color::fromRgb8(255, 214, 10);
inline constexpr Color green = Color::fromRgb8(48, 209, 88);
inline constexpr Color mint = Color::fromRgb8(99, 230, 226);
inline constexpr Color teal = Color::fromRgb8(64, 200, 224);
inline constexpr Color cyan = Color::fromRgb8(100, 210, 255);
inline constexpr Color blue = Color::fromRgb8(10, 132, 255);
inline constexpr Color indigo = Color::fromRgb8(94, 92, 230);
inline constexpr Color purple = Color::fromRgb8(191, 90, 242);
inline constexpr Color pink = Color::fromRgb8(255, 55, 95);
inline constexpr Color brown = Color::fromRgb8(172, 142, 104);
inline constexpr Color gray = Color::fromRgb8(152, 152, 157);
inline constexpr Color white = Color::fromRgb8(255, 255, 255);
inline constexpr Color black = Color::fromRgb8(0, 0, 0);
} // namespace SystemColor

// The product palette's colours that the models refer to (category colours, score
// bands). The view kit's Theme is built on these same values.
namespace PaletteColor {
Color accent();        // hue 24°, saturation 1.0, brightness 0.5
Color blue();          // hue 210°, saturation 0.6, brightness 0.55
Color teal();          // sRGB 0.4, 0.753, 0.851
Color amber();         // hue 45°, saturation 0.8, brightness 0.55
Color positive();      // hue 120°, saturation 0.6, brightness 0.5
Color negative();      // hue 0°, saturation 0.6, brightness 0.5
Color textSecondary(); // hue 40°, saturation 0.05, brightness 0.71
} // namespace PaletteColor

} // namespace tamlo
