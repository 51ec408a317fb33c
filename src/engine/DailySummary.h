#pragma once

#include "engine/FocusEngineInterface.h"
#include "platform/Clock.h"
#include "tracking/AppCategory.h"
#include "tracking/AppTrackerInterface.h"
#include "tracking/TrackedApp.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace tamlo {

// How the summary groups the categories: deep work is also what makes an
// application "productive".
enum class CategoryGroup { deepWork, neutral, leisure };
CategoryGroup categoryGroup(AppCategory category);

// Today at a glance. Focus time comes from today's sessions; everything per
// application comes from the tracker's totals since launch.
struct DailySummary
{
    struct AppTime
    {
        TrackedApp app;
        double time = 0; // seconds

        friend bool operator==(const AppTime &, const AppTime &) = default;
    };

    // The productive application with the most time.
    struct LongestSession
    {
        AppCategory category = AppCategory::other;
        QString app; // the application's name
        double duration = 0;
        QDateTime startTime;

        friend bool operator==(const LongestSession &, const LongestSession &) = default;
    };

    QDateTime date;            // the start of today (local calendar), as a moment
    double totalFocusTime = 0; // today's sessions' active time plus the running session's elapsed time
    QMap<AppCategory, double> categoryBreakdown;
    QList<AppTime> topApps; // at most three
    std::optional<LongestSession> longestSession;
    int sessionCount = 0; // productive applications among the tracked ones
    double deepWorkTime = 0;
    double neutralTime = 0;
    double leisureTime = 0;

    friend bool operator==(const DailySummary &, const DailySummary &) = default;
};

// Rebuilds today's summary on request; each view owns its own.
class DailySummaryViewModel : public QObject
{
    Q_OBJECT
public:
    explicit DailySummaryViewModel(const Clock &clock, QObject *parent = nullptr);

    // Nothing until the first calculation.
    const std::optional<DailySummary> &summary() const { return m_summary; }

    // Computes a new summary from scratch and publishes it.
    void calculateSummary(const AppTrackerInterface &tracker, const FocusEngineInterface &engine);

signals:
    void summaryChanged();

private:
    const Clock &m_clock;
    std::optional<DailySummary> m_summary;
};

} // namespace tamlo
