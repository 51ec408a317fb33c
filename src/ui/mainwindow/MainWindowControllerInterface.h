#pragma once

namespace tamlo {

class AppTrackerInterface;
class FocusEngineInterface;
class FriendServiceInterface;
class GroupSessionService;
class LocationCategorizationManager;
class LocationManager;
class RealtimeActivityService;

// The main window's controller as the program uses it: shows the window (making it,
// or reusing it with a fresh root view) for these components and brings it to the
// front. The social services are those of the social coordinator, or all absent.
class MainWindowControllerInterface
{
public:
    virtual ~MainWindowControllerInterface() = default;

    virtual void show(FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker,
                      LocationManager *locationManager, LocationCategorizationManager *locationCategorizationManager,
                      FriendServiceInterface *friendService, RealtimeActivityService *activityService,
                      GroupSessionService *groupSessionService) = 0;
    // The main window is shown and not minimised.
    virtual bool hasVisibleWindow() const = 0;
    // Raises the visible window as it is.
    virtual void bringToFront() = 0;
};

} // namespace tamlo
