#include "platform/Clock.h"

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
