/*
 * Maps each SignOutReason to the raw string sent as the user-change notification's reason.
 */
#include "account/SignOutReason.h"

namespace tamlo {

QString rawValue(SignOutReason reason)
{
    switch (reason) {
    case SignOutReason::userInitiated:
        return QStringLiteral("userInitiated");
    case SignOutReason::authExpired:
        return QStringLiteral("authExpired");
    case SignOutReason::switchAccount:
        return QStringLiteral("switchAccount");
    }
    // A value outside the enumerators reads as "userInitiated".
    return QStringLiteral("userInitiated");
}

} // namespace tamlo
