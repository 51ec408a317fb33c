#include "platform/Clock.h"

#include "ScopedTimeZone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace tamlo;

TEST(Clock, AddSecondsRoundsToTheMillisecondAndStaysDefined)
{
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(addSeconds(start, 1.0004), start.addMSecs(1000));
    EXPECT_EQ(addSeconds(start, 1.0005), start.addMSecs(1001));
    EXPECT_EQ(addSeconds(start, -1.0005), start.addMSecs(-1001));
    EXPECT_EQ(addSeconds(start, std::numeric_limits<double>::quiet_NaN()), start);
    EXPECT_EQ(addSeconds(start, std::numeric_limits<double>::infinity()), start);
    // A step beyond any calendar gives an invalid moment rather than undefined behaviour.
    EXPECT_FALSE(addSeconds(start, 1e300).isValid());
}

// A day's span holds exactly the moments whose local date is that day, on the short
// and the long day of daylight saving time too (Berlin's).
TEST(Clock, ALocalDaySpanHoldsTheMomentsOfThatLocalDay)
{
    const test::ScopedTimeZone berlin;
    for (const QDate day : {QDate(2026, 3, 10), QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const LocalDaySpan span = localDaySpan(day);
        EXPECT_EQ(span.start.timeSpec(), Qt::UTC);
        const QDateTime first = day.startOfDay().toUTC();
        for (qint64 minute = -90; minute < 27 * 60; minute += 15) {
            const QDateTime moment = first.addSecs(minute * 60);
            EXPECT_EQ(span.contains(moment), moment.toLocalTime().date() == day) << minute;
        }
        EXPECT_TRUE(span.contains(span.start));
        EXPECT_FALSE(span.contains(span.end));
        EXPECT_FALSE(span.contains(QDateTime()));
    }
    EXPECT_EQ(localDaySpan(QDate(2026, 3, 29)).start.secsTo(localDaySpan(QDate(2026, 3, 29)).end), 23 * 3600);
}
