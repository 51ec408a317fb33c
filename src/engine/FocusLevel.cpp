#include "engine/FocusLevel.h"

namespace tamlo {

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
    return QStringLiteral("Idle");
}

} // namespace tamlo
