#pragma once

#include "engine/FocusLevel.h"
#include "platform/LocationProvider.h"
#include "ui/popover/PopoverTab.h"

#include <QString>

#include <optional>

namespace tamlo {

// The popover's rules as plain functions: what its shell and its live focus card
// show when. The widgets only lay out and paint what these say.

// --- The shell ---------------------------------------------------------------------

// The pager stops scrolling on the Focus page once both heights are known and the
// content fits the visible area; every other page scrolls.
bool isScrollLocked(Tab selected, double focusContentHeight, double focusViewportHeight);

// A newly measured content height is kept only when it differs by more than a
// point, so the measurement and the scroll lock cannot feed each other.
bool keepsContentHeight(double storedHeight, double measuredHeight);

// What the page content's bottom inset and the live card's bottom padding depend on.
struct PopoverExtras
{
    bool hasSummary = false;      // today's summary is computed
    bool hasNotification = false; // the banner manager holds a banner
    bool hasExperiment = false;   // the banner manager holds an experiment suggestion
};

// 0 on the Focus tab with no summary, no banner and no suggestion; 16 otherwise.
int pageBottomInset(Tab selected, const PopoverExtras &extras);
// 4 under the live card while a summary or a suggestion follows it, 0 otherwise.
int liveCardBottomPadding(const PopoverExtras &extras);

// The insight toast's row shows while the manager says so; it holds a banner only
// while the manager has one.
struct ToastPresentation
{
    bool rowShown = false;
    bool hasBanner = false;

    friend bool operator==(const ToastPresentation &, const ToastPresentation &) = default;
};
ToastPresentation toastPresentation(bool isVisible, bool hasNotification);

// --- The live focus card -------------------------------------------------------------

// Shown under the level while the engine's plateau hint is on.
QString plateauHintText();
// Always shown last.
QString reassuranceText();

// The place text: the place pipeline's name when it gives one, else the older
// component's current place name.
std::optional<QString> displayLocation(const std::optional<QString> &pipelinePlace,
                                       const std::optional<QString> &olderPlaceName);

// The four items of the place row.
enum class PlaceItem { namedPlace, unknownPlace, detecting, permissionButton };
// What the permission button does: ask for access, or (access denied or impossible)
// help the person allow it in the desktop's settings.
enum class PermissionAction { requestPermission, openLocationSettings };

struct PlaceRowPresentation
{
    PlaceItem item = PlaceItem::unknownPlace;
    QString text;                           // the pill's text
    bool filledSymbol = false;              // "location.fill" rather than "location"
    bool accentSymbol = false;              // the symbol in the accent colour
    bool accentPill = false;                // the accent-tinted pill of a named place
    std::optional<PermissionAction> action; // only the permission button has one

    friend bool operator==(const PlaceRowPresentation &, const PlaceRowPresentation &) = default;
};

// The row for a permission status, a place text and the busy flag (a pipeline
// categorizing or the older component detecting). Denied and restricted win, then
// not determined; an authorized status shows the place, "Detecting..." or "Unknown".
// The symbol follows the place and the busy flag alone.
PlaceRowPresentation placeItem(LocationAuthorizationStatus status, const std::optional<QString> &place, bool busy);

} // namespace tamlo
