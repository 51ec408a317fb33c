/*
 * Maps a banner kind to its on-screen seconds; updates stay longest.
 */
#include "insights/NotificationType.h"

namespace tamlo {

double notificationDisplaySeconds(NotificationType type)
{
    return type == NotificationType::updateAvailable ? 10.0 : 6.0;
}

} // namespace tamlo
