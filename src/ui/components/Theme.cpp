/*
 * Turns the model colours into shared QColor objects and a QPalette. Each accessor made by the
 * macro builds its colour on first call and returns a reference to that same object afterwards.
 * palette() sets the same roles for the active, inactive and disabled groups from those accessors.
 * focusLevelColor and toQLinearGradient do the same conversion for focus levels and gradients.
 */
#include "ui/components/Theme.h"

namespace tamlo {

QColor toQColor(const Color &color)
{
    // fromRgbF takes float channels, so the model's components are narrowed to float.
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// Made once on first use and shared, as the palette's colours are.
#define TAMLO_COLOR(name, value)                                                                                       \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor color = toQColor(value);                                                                   \
        return color;                                                                                                  \
    }

namespace Theme {
// The macro gives each name a function-local static, which C++ initialises once and thread-safely.
// Callers may keep the returned reference for the whole life of the program.
TAMLO_COLOR(textPrimary, Color::fromHsb(36, 0.03, 0.91))
TAMLO_COLOR(textSecondary, PaletteColor::textSecondary())
TAMLO_COLOR(textTertiary, Color::fromHsb(36, 0.04, 0.55))
TAMLO_COLOR(textMuted, Color::fromHsb(40, 0.05, 0.40))
TAMLO_COLOR(accent, PaletteColor::accent())
TAMLO_COLOR(accentSoft, Color::fromHsb(24, 0.8, 0.6))
TAMLO_COLOR(positive, PaletteColor::positive())
TAMLO_COLOR(negative, PaletteColor::negative())
TAMLO_COLOR(amber, PaletteColor::amber())
TAMLO_COLOR(blue, PaletteColor::blue())
TAMLO_COLOR(deepWork, Color::fromHsb(120, 0.7, 0.45))
TAMLO_COLOR(yellow, Color::fromHsb(50, 0.7, 0.55))
TAMLO_COLOR(orange, Color::fromHsb(30, 0.7, 0.55))
TAMLO_COLOR(background, Color::fromHsb(60, 0.17, 0.05))
TAMLO_COLOR(surface, Color::fromHsb(0, 0.07, 0.08))
TAMLO_COLOR(surfaceRaised, Color::fromHsb(60, 0.06, 0.12))
TAMLO_COLOR(surfaceHighlight, Color::fromHsb(60, 0.09, 0.14))
TAMLO_COLOR(surfaceHover, Color::fromHsb(60, 0.05, 0.17))
TAMLO_COLOR(border, Color::fromHsb(45, 0.07, 0.18))
TAMLO_COLOR(borderSubtle, Color::fromHsb(45, 0.08, 0.15))
TAMLO_COLOR(accentDeep, Color::fromHsb(24, 0.8, 0.5))
TAMLO_COLOR(divider, Color::fromHsb(45, 0.07, 0.18))
TAMLO_COLOR(teal, PaletteColor::teal())
TAMLO_COLOR(sky, Color::fromRgb8(59, 154, 201))

QPalette palette()
{
    QPalette p;
    // All three colour groups get the same colours, so an inactive window looks like an active
    // one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, background());
        p.setColor(group, QPalette::Base, surface());
        p.setColor(group, QPalette::AlternateBase, surfaceRaised());
        p.setColor(group, QPalette::Button, surfaceRaised());
        p.setColor(group, QPalette::Highlight, accent());
        p.setColor(group, QPalette::HighlightedText, textPrimary());
        p.setColor(group, QPalette::ToolTipBase, surfaceRaised());
        p.setColor(group, QPalette::ToolTipText, textPrimary());
        p.setColor(group, QPalette::PlaceholderText, textMuted());
        p.setColor(group, QPalette::Link, accentSoft());
        p.setColor(group, QPalette::Mid, border());
        p.setColor(group, QPalette::Dark, borderSubtle());
        // The only difference between groups is that disabled text uses the muted colour.
        const QColor &text = group == QPalette::Disabled ? textMuted() : textPrimary();
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
    }
    return p;
}
} // namespace Theme

namespace SystemColors {
// Same caching macro as Theme, but fed from the platform's named system colours. The label colours
// are white at reduced alpha.
TAMLO_COLOR(red, SystemColor::red)
TAMLO_COLOR(orange, SystemColor::orange)
TAMLO_COLOR(yellow, SystemColor::yellow)
TAMLO_COLOR(green, SystemColor::green)
TAMLO_COLOR(mint, SystemColor::mint)
TAMLO_COLOR(teal, SystemColor::teal)
TAMLO_COLOR(cyan, SystemColor::cyan)
TAMLO_COLOR(blue, SystemColor::blue)
TAMLO_COLOR(indigo, SystemColor::indigo)
TAMLO_COLOR(purple, SystemColor::purple)
TAMLO_COLOR(pink, SystemColor::pink)
TAMLO_COLOR(brown, SystemColor::brown)
TAMLO_COLOR(gray, SystemColor::gray)
TAMLO_COLOR(label, SystemColor::white.withAlpha(0.85))
TAMLO_COLOR(secondaryLabel, SystemColor::white.withAlpha(0.55))
TAMLO_COLOR(tertiaryLabel, SystemColor::white.withAlpha(0.25))
TAMLO_COLOR(controlBackground, Color::fromRgb8(30, 30, 30))
TAMLO_COLOR(separator, SystemColor::white.withAlpha(0.1))
} // namespace SystemColors

#undef TAMLO_COLOR

// Each focus level maps to one system colour by reference, so repeated calls return the same
// object.
const QColor &focusLevelColor(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        return SystemColors::gray();
    case FocusLevel::warmUp:
        return SystemColors::orange();
    case FocusLevel::deep1:
        return SystemColors::blue();
    case FocusLevel::deep2:
        return SystemColors::purple();
    case FocusLevel::deep3:
        return SystemColors::pink();
    }
    // This is reached only by a FocusLevel value outside the named cases, which falls back to
    // gray.
    return SystemColors::gray();
}

QLinearGradient toQLinearGradient(const LinearGradient &gradient, const QPointF &start, const QPointF &end)
{
    QLinearGradient result(start, end);
    const auto count = gradient.colors.size();
    // One colour becomes stops at 0 and 1, giving a solid fill. An empty list adds no stops at
    // all.
    if (count == 1) {
        result.setColorAt(0, toQColor(gradient.colors.front()));
        result.setColorAt(1, toQColor(gradient.colors.front()));
    }
    // The count > 1 guard keeps count - 1 from being zero. With three colours, the stops fall at
    // 0, 0.5 and 1.
    for (std::size_t i = 0; count > 1 && i < count; ++i)
        result.setColorAt(double(i) / double(count - 1), toQColor(gradient.colors[i]));
    return result;
}

} // namespace tamlo
