#pragma once

#include "platform/FrontmostAppSource.h"
#include "tracking/AppCategory.h"
#include "tracking/AppTrackerInterface.h"
#include "tracking/TrackedApp.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class ScheduledTask;
class Scheduler;

// Follows the application in front: polls the desktop once a second and on every
// activation or notice that nothing is in front, keeps one open app session for the
// application in front (none while nothing is), totals the seconds of each
// application (by bundle identifier) since it was made, and publishes the current
// application and the applications seen. The sorting rules are static and callable
// from any thread; the instance lives on the main thread.
//
// An application that leaves the front for nothing is dropped at once but kept
// aside until the next look at the desktop: when that look finds an application just
// after our popover was in front, the nothing only stood between the popover closing
// and the application given the front back, and the application is reinstated with
// its app session and totals as they were. Our popover asked to show ends the wait:
// the nothing between the application and an opening popover comes after that ask
// (and is passed over), so one from before it was a real nothing.
class AppTracker final : public AppTrackerInterface
{
    Q_OBJECT
public:
    // Starts tracking at once.
    AppTracker(FrontmostAppSource &source, const Clock &clock, Scheduler &scheduler, QObject *parent = nullptr);
    // Stops tracking first.
    ~AppTracker() override;

    // --- AppTrackerInterface
    std::optional<TrackedApp> currentApp() const override { return m_currentApp; }
    QList<TrackedApp> trackedApps() const override { return m_trackedApps; }

    // --- Bookkeeping, read by tests and the daily summary's callers
    const std::optional<AppSession> &currentSession() const { return m_currentSession; }
    const QList<AppSession> &appSessions() const { return m_appSessions; }
    const QHash<QString, double> &appTimeTotals() const { return m_appTimeTotals; }
    const std::optional<QString> &lastKnownBundleId() const { return m_lastKnownBundleId; }
    bool isTracking() const { return m_timer != nullptr; }

    // Runs update at once, then a one-second timer and the activation observer. A
    // second start replaces the timer and the observer of the first.
    void startTracking();
    // Stops the timer and the observer; an open app session is recorded with its end
    // (its seconds are not added to the totals).
    void stopTracking();

    // Our own program, by its process and its bundle identifier (the desktop id any
    // frontmost-application source reports for our windows). Our windows count as
    // our program (its category), except while our popover is open: it opens over
    // the application in front, which stays current, and its opening and closing
    // are no activations. Nothing in front while it is open (from the ask to show
    // on) is the desktop passing the focus to it, no departure either.
    void setOwnApplication(qint64 processId, const QString &bundleIdentifier);
    void setOwnPopoverShown(bool shown);
    bool isOwnPopoverShown() const { return m_ownPopoverShown; }
    bool isOwnApplication(const FrontmostApp &app) const;

    // Reads the application in front and opens, keeps or closes app sessions.
    void update();
    // The timer's work: re-publishes the current application with its total, then
    // runs update when the application in front changed since the last look (or
    // nothing is in front while an application kept over our popover is current).
    void tick();

    // The category of an application: the built-in bundle table when the exact
    // bundle identifier is listed, else the Linux desktop-id table
    // (tracking/LinuxAppCategories.h); else by name: the program itself, the Linux
    // applications' own names, the assistants' names; else what the desktop entry's
    // categories make it out to be; then the ordered keyword rules.
    static AppCategory categorize(const QString &name, const std::optional<QString> &bundleId = std::nullopt,
                                  const QStringList &desktopCategories = {});

    // True for applications in which a person watches, reads or listens for long
    // stretches without touching keyboard or mouse (video, courses, documents,
    // podcasts, slides).
    static bool isContentConsumptionApp(const QString &bundleId, const QString &name);

    // The built-in table from exact (case-sensitive) bundle identifier to category.
    static const QHash<QString, AppCategory> &bundleCategories();

private:
    // An application dropped for nothing in front, as it was before the drop.
    struct Departure
    {
        TrackedApp app;
        AppSession session;
        std::optional<double> totalBefore;
    };

    void checkForAppChange();
    // Our own popover, or nothing, in front while the popover shows: nothing changes.
    bool passesOver(const std::optional<FrontmostApp> &front) const;
    // Reads what is in front and settles a departure with it.
    std::optional<FrontmostApp> look();
    void reinstateDeparture();
    void handleActivation();
    void endSession(const QDateTime &now, bool record);
    void refreshTrackedEntry(const QString &bundleId);
    void startSessionForCurrentApp(const QDateTime &now);
    void replaceTrackedEntry(const TrackedApp &app, bool appendWhenMissing);
    void setCurrentApp(std::optional<TrackedApp> app);
    void setTrackedApps(QList<TrackedApp> apps);

    QPointer<FrontmostAppSource> m_source;
    const Clock &m_clock;
    Scheduler &m_scheduler;

    std::optional<TrackedApp> m_currentApp;
    QList<TrackedApp> m_trackedApps;
    std::optional<AppSession> m_currentSession;
    QList<AppSession> m_appSessions;
    QHash<QString, double> m_appTimeTotals;
    std::unique_ptr<ScheduledTask> m_timer;
    bool m_observing = false;
    std::optional<QString> m_lastKnownBundleId;
    qint64 m_ownProcessId = 0;
    QString m_ownBundleId;
    bool m_ownPopoverShown = false;
    // The last look that found something found our popover (a look at nothing leaves it).
    bool m_popoverInFront = false;
    std::optional<Departure> m_departure; // until the next look
};

} // namespace tamlo
