// Every view writes its clock times in its own format: the session cards as the
// locale's short time joined by " - ", the popover's Today page in the fixed pattern
// "h:mm a" joined by " – ", the focus-depth card as the locale's hour and minute
// joined by " – ", the co-work history in the fixed pattern after its day. A second
// locale tells the locale's formats from the fixed ones.
#include "ui/friends/CoworkRules.h"
#include "ui/mainwindow/dashboard/TimelineRules.h"
#include "ui/shared/SessionCardRules.h"
#include "ui/shared/TodayRules.h"

#include "FakeClock.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <iterator>

using namespace tamlo;

namespace {

// Each view's text, in the view order of the table below, in the current locale: a
// session from 9:05 to 22:30:41 on a Tuesday, seen at 23:00, and a moment of the day
// before at 15:05. (Made here, not at start-up, which comes before the suite pins
// the time zone.)
QStringList viewTimeTexts()
{
    const QDateTime start = test::localTime(2026, 3, 10, 9, 5);
    const QDateTime end = test::localTime(2026, 3, 10, 22, 30, 41);
    const QDateTime now = test::localTime(2026, 3, 10, 23, 0);
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = end;
    return {
        sessionCardPresentation(session).timeRange,
        sessionTimeRange(start, end),
        bestWindowText({start, end}),
        timelineTimeText(end),
        friends::historyDateText(end, now),
        friends::historyDateText(test::localTime(2026, 3, 9, 15, 5), now),
    };
}

TEST(ViewTimeTexts, EachViewWritesItsTimesInItsOwnFormat)
{
    const struct
    {
        const char *view;
        const char *english;
        const char *german;
    } cases[] = {
        {"session card (popover and dashboard)", "9:05 AM - 10:30 PM", "09:05 - 22:30"},
        {"popover Today page row", "9:05 AM \u2013 10:30 PM", "9:05 AM \u2013 10:30 PM"},
        {"focus-depth best session", "Best: 9:05 AM \u2013 10:30 PM", "Best: 09:05 \u2013 22:30"},
        {"focus-depth tooltip", "10:30 PM", "22:30"},
        {"co-work history, today", "Today 10:30 PM", "Today 10:30 PM"},
        {"co-work history, yesterday", "Yesterday 3:05 PM", "Yesterday 3:05 PM"},
    };
    const QLocale before;
    const QStringList english = viewTimeTexts();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList german = viewTimeTexts();
    QLocale::setDefault(before);
    ASSERT_EQ(english.size(), std::size(cases));
    for (qsizetype i = 0; i < english.size(); ++i) {
        EXPECT_EQ(english[i], QString::fromUtf8(cases[i].english)) << cases[i].view;
        EXPECT_EQ(german[i], QString::fromUtf8(cases[i].german)) << cases[i].view << ", German";
    }
}

} // namespace
