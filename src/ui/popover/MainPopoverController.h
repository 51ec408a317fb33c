#pragma once

#include "engine/DailySummary.h"
#include "engine/FocusEngineInterface.h"
#include "engine/FocusScore.h"
#include "engine/FocusSession.h"
#include "insights/NotificationManager.h"
#include "platform/NotificationCenter.h"
#include "tracking/AppTrackerInterface.h"
#include "ui/popover/MainPopoverRules.h"
#include "ui/popover/PopoverPlaceSource.h"
#include "ui/popover/PopoverTab.h"
#include "ui/shared/SessionExpansion.h"
#include "ui/shared/TodayRules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class LocationSettings;
class PopoverPlaceSource;
class ScheduledTask;
class Scheduler;

// The popover's state and behaviour without its widgets: the selected tab, the
// pager's heights, today's summary and yesterday's score (owned), the one-second
// tick that runs only while the popover is on screen, the appearance steps, the
// session-end handler it installs in the engine, the place row and its button, and
// the insights regeneration request. Main thread.
class MainPopoverController : public QObject
{
    Q_OBJECT
public:
    // Posted by whoever wants the Insights page to write its weekly texts again.
    static const QString kClearAndRegenerateInsights; // "ClearAndRegenerateInsights"

    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler;
        NotificationManager *notificationManager = nullptr; // the in-app banners
        NotificationCenter *notificationCenter = nullptr;   // the regeneration request
        LocationSettings *locationSettings = nullptr;       // the desktop's location settings
    };

    // places: the place components as the card reads them (may be null).
    MainPopoverController(Services services, FocusEngineInterface *viewModel, AppTrackerInterface *appTracker,
                          PopoverPlaceSource *places, QObject *parent = nullptr);
    ~MainPopoverController() override;

    FocusEngineInterface *viewModel() const { return m_viewModel; }
    AppTrackerInterface *appTracker() const { return m_appTracker; }
    NotificationManager *notificationManager() const { return m_notificationManager; }
    DailySummaryViewModel &dailySummary() { return m_dailySummary; }
    FocusScoreService &focusScoreService() { return m_focusScoreService; }

    // --- Tabs and pager ------------------------------------------------------------
    Tab selectedTab() const { return m_selectedTab; }
    void selectTab(Tab tab);
    QDateTime timeUpdate() const { return m_timeUpdate; }
    // The open card of today's sessions on the Focus page, shared by its cards.
    SessionExpansion &todaysSessionExpansion() { return m_expandedTodaysSession; }
    std::optional<QUuid> expandedTodaysSessionId() const { return m_expandedTodaysSession.id(); }
    void setExpandedTodaysSessionId(std::optional<QUuid> id) { m_expandedTodaysSession.setId(id); }

    // --- Today's figures -------------------------------------------------------------
    // What the saved sessions say about today; worked out again only after the
    // history changed or a new day began.
    const TodaysHistory &todaysHistory();
    // Today's summary card's figures and the Today page's totals, with the running
    // session; nothing while today's summary is not computed.
    std::optional<TodaysSummaryFigures> todaysFigures();

    double focusContentHeight() const { return m_focusContentHeight; }
    double focusViewportHeight() const { return m_focusViewportHeight; }
    // The pager reports what it measured; only the Focus tab keeps the heights.
    void reportContentHeight(double height);
    void reportViewportHeight(double height);
    bool isScrollLocked() const;
    PopoverExtras extras() const;
    int pageBottomInset() const;

    // --- The live card's place row ---------------------------------------------------
    PlaceRowPresentation placeRow() const;
    // The permission button's action: a permission request while the status is not
    // determined; the desktop's location settings once access was denied (or, where
    // the desktop has none, the explanation of how to allow it).
    void pressPlaceButton();
    bool isShowingLocationHelp() const { return m_showsLocationHelp; }
    void dismissLocationHelp();

    // --- Lifecycle ---------------------------------------------------------------------
    // The popover came on screen: today's summary, yesterday's score, the session-end
    // handler (installed anew), an experiment suggestion when none is pending, and
    // the one-second tick.
    void appear();
    // It left the screen: the tick stops.
    void disappear();
    bool isTicking() const { return m_tick != nullptr; }
    // Each second while shown: the clock, today's summary, the gentle reminder.
    void timerTick();

    // The Insights page's regeneration, run on "ClearAndRegenerateInsights"; nothing
    // until that page exists.
    void setRegenerateInsights(std::function<void()> regenerate) { m_regenerateInsights = std::move(regenerate); }

    // Installs the engine's session-end handler: the in-app banners and the experiment
    // suggestion for each finished session, and yesterday's score of scoreService when
    // there is one. The program installs it at launch (before any popover exists, so
    // no session ends unannounced), and each appearance of the popover again with its
    // own score service.
    static void installSessionEndHandler(FocusEngineInterface &engine, NotificationManager *notificationManager,
                                         FocusScoreService *scoreService = nullptr);

    // The handler the engine calls with each finished session; it holds everything
    // weakly and does nothing once the banner manager or the engine is gone.
    static void handleSessionEnd(const QPointer<NotificationManager> &notificationManager,
                                 const QPointer<FocusEngineInterface> &viewModel,
                                 const QPointer<FocusScoreService> &scoreService, const FocusSession &session);

signals:
    void selectedTabChanged();
    // Each tick: the popover redraws what it shows of the engine and the pipeline.
    void timeUpdated();
    // The engine's level or plateau hint, or a place component, changed.
    void focusStateChanged();
    void placeChanged();
    void scrollLockChanged();
    void locationHelpChanged();
    // Summary, banner or suggestion appeared or went: the insets follow.
    void extrasChanged();

private:
    void refreshDailySummary();
    void setShowsLocationHelp(bool shown);

    const Clock &m_clock;
    Scheduler &m_scheduler;
    QPointer<NotificationManager> m_notificationManager;
    NotificationCenter *m_notificationCenter;
    LocationSettings *m_locationSettings;
    QPointer<FocusEngineInterface> m_viewModel;
    QPointer<AppTrackerInterface> m_appTracker;
    QPointer<PopoverPlaceSource> m_places;

    DailySummaryViewModel m_dailySummary;
    FocusScoreService m_focusScoreService;

    Tab m_selectedTab = Tab::focus;
    QDateTime m_timeUpdate;
    SessionExpansion m_expandedTodaysSession;
    std::optional<TodaysHistory> m_todaysHistory; // none: to be worked out
    double m_focusContentHeight = 0;
    double m_focusViewportHeight = 0;
    double m_lastViewportHeight = 0; // measured on any tab, taken when Focus returns
    bool m_showsLocationHelp = false;
    int m_trackedAppCount = -1;

    std::unique_ptr<ScheduledTask> m_tick;
    std::function<void()> m_regenerateInsights;
    NotificationCenter::Token m_regenerateObserver = 0;
};

} // namespace tamlo
