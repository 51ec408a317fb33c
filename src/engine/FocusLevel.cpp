/*
 * Maps each focus level to two strings: the lowercase case name for logs and the caption shown in
 * views.
 */
#include "engine/FocusLevel.h"

namespace tamlo {

QString caseName(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        return QStringLiteral("idle");
    case FocusLevel::warmUp:
        return QStringLiteral("warmUp");
    case FocusLevel::deep1:
        return QStringLiteral("deep1");
    case FocusLevel::deep2:
        return QStringLiteral("deep2");
    case FocusLevel::deep3:
        return QStringLiteral("deep3");
    }
    // Reached only for a value outside the enum's cases, for example one cast from an unchecked
    // integer; it reads as idle.
    return QStringLiteral("idle");
}

QString displayName(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        return QStringLiteral("Idle");
    case FocusLevel::warmUp:
        return QStringLiteral("Warming up");
    case FocusLevel::deep1:
        return QStringLiteral("Deep focus");
    case FocusLevel::deep2:
        return QStringLiteral("Sustained deep focus");
    case FocusLevel::deep3:
        return QStringLiteral("Extended deep focus");
    }
    // Same fallback as caseName: an out-of-range value reads as idle.
    return QStringLiteral("Idle");
}

} // namespace tamlo
