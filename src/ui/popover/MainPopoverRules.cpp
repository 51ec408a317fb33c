/*
 * Plain functions behind the popover's rules: each returns a value worked out from its arguments
 * alone, with no state, so the controller and the widgets can call them in any order.
 */
#include "ui/popover/MainPopoverRules.h"

#include <cmath>

namespace tamlo {

bool isScrollLocked(Tab selected, double focusContentHeight, double focusViewportHeight)
{
    // Both heights must be positive, so the 0 defaults never lock. Content 400 under a viewport of
    // 420 locks; a viewport of 380 scrolls.
    return selected == Tab::focus && focusContentHeight > 0 && focusViewportHeight > 0 &&
           focusViewportHeight >= focusContentHeight;
}

bool keepsContentHeight(double storedHeight, double measuredHeight)
{
    // A difference of exactly 1 is not kept.
    return std::fabs(storedHeight - measuredHeight) > 1;
}

int pageBottomInset(Tab selected, const PopoverExtras &extras)
{
    const bool bare = !extras.hasSummary && !extras.hasNotification && !extras.hasExperiment;
    // Reads as (Focus tab and bare) ? 0 : 16.
    return selected == Tab::focus && bare ? 0 : 16;
}

int liveCardBottomPadding(const PopoverExtras &extras)
{
    return extras.hasSummary || extras.hasExperiment ? 4 : 0;
}

ToastPresentation toastPresentation(bool isVisible, bool hasNotification)
{
    // A banner counts only while the row is also shown.
    return {isVisible, isVisible && hasNotification};
}

QString plateauHintText()
{
    return QStringLiteral("A short reset can help after long focus stretches.");
}

QString reassuranceText()
{
    return QStringLiteral("No blocking. No pressure. Just awareness.");
}

std::optional<QString> displayLocation(const std::optional<QString> &pipelinePlace,
                                       const std::optional<QString> &olderPlaceName)
{
    // A pipeline value wins whenever present, even an empty one.
    return pipelinePlace ? pipelinePlace : olderPlaceName;
}

PlaceRowPresentation placeItem(LocationAuthorizationStatus status, const std::optional<QString> &place, bool busy)
{
    PlaceRowPresentation row;
    // Set before the switch, so the permission rows also keep the symbol of a known place or a
    // busy pipeline.
    row.filledSymbol = place.has_value() || busy;
    row.accentSymbol = place.has_value();
    row.accentPill = false;
    switch (status) {
    case LocationAuthorizationStatus::denied:
    case LocationAuthorizationStatus::restricted:
        row.item = PlaceItem::permissionButton;
        row.text = QStringLiteral("Enable location");
        row.action = PermissionAction::openLocationSettings;
        return row;
    case LocationAuthorizationStatus::notDetermined:
        row.item = PlaceItem::permissionButton;
        row.text = QStringLiteral("Enable location");
        row.action = PermissionAction::requestPermission;
        return row;
    case LocationAuthorizationStatus::authorizedAlways:
    case LocationAuthorizationStatus::authorizedWhenInUse:
        break;
    }
    // A place wins over busy, so a known name stays shown while detection goes on.
    if (place) {
        row.item = PlaceItem::namedPlace;
        row.text = *place;
        row.accentPill = true;
    } else if (busy) {
        row.item = PlaceItem::detecting;
        row.text = QStringLiteral("Detecting...");
    } else {
        row.item = PlaceItem::unknownPlace;
        row.text = QStringLiteral("Unknown");
    }
    return row;
}

} // namespace tamlo
