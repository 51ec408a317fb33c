#pragma once

// What the Insights page's suites share: sessions on chosen days, an insight cache
// in a temporary user-defaults file, and page models over a fake insight engine.
#include "FakeAIInsightEngine.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"
#include "insights/InsightSessions.h"

#include "insights/InsightCache.h"
#include "ui/popover/InsightsPageModel.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <memory>

namespace tamlo::test {

inline FocusSession sessionAt(const QDateTime &start, double activeSeconds = 1800)
{
    return insightSession(start, activeSeconds, FocusLevel::deep1);
}

inline StructuredInsight weeklyInsight(const QString &headline)
{
    StructuredInsight made;
    made.id = QUuid::createUuid();
    made.headline = headline;
    made.what = QStringLiteral("Focus drops after 90 minutes");
    made.how = QStringLiteral("Long blocks fade.");
    made.action = QStringLiteral("Break at 60 minutes.");
    made.timestamp = QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone::utc());
    return made;
}

// Runs what the main thread's queue holds (the completions come back through it).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class InsightsFixture
{
protected:
    // One session on each of the given number of days before today.
    void workOn(int days)
    {
        QList<FocusSession> sessions;
        for (int day = 1; day <= days; ++day)
            sessions << sessionAt(calendarDaysBefore(clock.now(), day));
        focus.setSessionHistory(sessions);
    }

    // A model whose engine, once made, is `engine` (owned by the model).
    std::unique_ptr<InsightsPageModel> makeModel()
    {
        return std::make_unique<InsightsPageModel>(
            InsightsPageModel::Services{clock, scheduler, &cache,
                                        [this] {
                                            ++enginesMade;
                                            auto made = std::make_unique<FakeAIInsightEngine>();
                                            engine = made.get();
                                            return made;
                                        }},
            &focus);
    }

    FakeClock clock{localTime(2026, 3, 12, 10)};
    ManualScheduler scheduler{clock};
    TestEnvironment env;
    InsightCache cache{env.defaults(), clock};
    FakeFocusEngine focus;
    FakeAIInsightEngine *engine = nullptr;
    int enginesMade = 0;
};

} // namespace tamlo::test
