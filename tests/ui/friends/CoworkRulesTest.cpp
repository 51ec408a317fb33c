// The co-working card's and the co-work history's rules: titles, dates in the local
// zone, avatars, clocks and what each member card shows.
#include "ui/friends/CoworkRules.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace tamlo;
using namespace tamlo::friends;

namespace {

// The strings carry no zone offset, so Qt reads them in the process's local zone; the date test
// sets its zone first, and the other tests only compare times parsed the same way.
QDateTime local(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); // local time
}

// A name-based id from the null namespace, so it is the same on every run; person() gives it to
// the name Jane, which lets the title and row tests pass her as the viewer.
const QUuid kMe = QUuid::createUuidV5(QUuid(), QStringLiteral("jane"));

GroupHistoryParticipant person(const QString &name)
{
    GroupHistoryParticipant p;
    // Every other name gets its own id derived from the name, so repeating a name repeats its id.
    p.userId = name == u"Jane" ? kMe : QUuid::createUuidV5(QUuid(), name);
    p.displayName = name;
    return p;
}

QList<GroupHistoryParticipant> people(const QStringList &names)
{
    QList<GroupHistoryParticipant> out;
    for (const QString &name : names)
        out.append(person(name));
    return out;
}

TEST(CoworkRules, TitlesNameTheOthers)
{
    const struct
    {
        QStringList names;
        std::optional<QUuid> me;
        const char *title;
    } cases[] = {
        {{"Jane"}, kMe, "Group session"},
        {{}, kMe, "Group session"},
        {{"Jane", "Omar"}, kMe, "Omar"},
        {{"Omar", "Jane", "Lena"}, kMe, "Omar & Lena"},
        {{"Omar", "Lena", "Jane", "Theo", "Ana"}, kMe, "Omar, Lena + 2 more"},
        // Without a known person everyone counts, the person too.
        {{"Jane", "Omar"}, std::nullopt, "Jane & Omar"},
    };
    // Tracing the five-name case: Jane is the viewer and is left out, leaving four others; the
    // first two are named and the other two are counted as + 2 more. Two others are joined with &,
    // one stands alone, and none falls back to the fixed text.
    for (const auto &c : cases)
        EXPECT_EQ(groupSessionTitle(people(c.names), c.me), c.title) << c.names.join(',').toStdString();
}

TEST(CoworkRules, HistoryDatesInTheLocalZone)
{
    const test::ScopedTimeZone berlin;
    const struct
    {
        const char *date;
        const char *now;
        const char *text;
    } cases[] = {
        {"2026-03-04T15:05:00", "2026-03-04T18:00:00", "Today 3:05 PM"},
        {"2026-03-04T00:00:00", "2026-03-04T23:59:59", "Today 12:00 AM"},
        {"2026-03-04T23:50:00", "2026-03-05T00:10:00", "Yesterday 11:50 PM"}, // across midnight
        {"2026-03-03T09:30:00", "2026-03-05T00:10:00", "Mar 3, 9:30 AM"},
        // Berlin's clocks go forward on 29 March: still yesterday, at its own local time.
        {"2026-03-28T23:30:00", "2026-03-29T10:00:00", "Yesterday 11:30 PM"},
        {"2026-03-29T03:15:00", "2026-03-29T10:00:00", "Today 3:15 AM"},
    };
    // Both times are turned into UTC before the call, so historyDateText must bring them back to
    // local calendar days itself: 23:50 and 00:10 are twenty minutes apart, yet they read as
    // Yesterday because they fall on different dates.
    for (const auto &c : cases)
        EXPECT_EQ(historyDateText(local(c.date).toUTC(), local(c.now).toUTC()), c.text) << c.date;
}

TEST(CoworkRules, HistoryRowsShowFiveWithAvatarsDetailAndCount)
{
    const QDateTime now = local("2026-03-04T18:00:00");
    QList<GroupSessionHistoryItem> history;
    // Eight items, so the cut to five rows is tested; only the first item has anyone besides the
    // viewer.
    for (int n = 0; n < 8; ++n) {
        GroupSessionHistoryItem item;
        item.id = QUuid::createUuidV5(QUuid(), QString::number(n));
        item.createdAt = local("2026-03-04T15:05:00");
        // 3600 + 12 * 60 = 4320 seconds, which the detail line shows as 1h 12m.
        item.endedAt = item.createdAt.addSecs(3600 + 12 * 60);
        item.participants = n == 0 ? people({"Jane", "Omar", "Lena", "Theo", "Ana"}) : people({"Jane"});
        history.append(item);
    }
    const QList<HistoryRow> rows = historyRows(history, kMe, now);
    ASSERT_EQ(rows.size(), 5);
    // Five participants: the first three give initials and the other two are counted as overflow,
    // shown as +2; Jane's own initials appear even though the title leaves her out.
    EXPECT_EQ(rows[0].avatars, (AvatarStack{{"JA", "OM", "LE"}, 2}));
    EXPECT_EQ(rows[0].avatars.overflowText(), "+2");
    EXPECT_EQ(rows[0].title, "Omar, Lena + 2 more");
    EXPECT_EQ(rows[0].detail, "Today 3:05 PM · 1h 12m");
    EXPECT_EQ(rows[0].participantCount, 5);
    // An item with only the viewer falls back to the fixed title, but it still shows her avatar
    // and counts her.
    EXPECT_EQ(rows[1].title, "Group session");
    EXPECT_EQ(rows[1].avatars, (AvatarStack{{"JA"}, 0}));
    EXPECT_EQ(rows[1].participantCount, 1);
    // The divider sits between rows, so the last of the five shown rows has none.
    EXPECT_TRUE(rows[3].hasDivider);
    EXPECT_FALSE(rows[4].hasDivider);
    EXPECT_TRUE(historyRows({}, kMe, now).isEmpty());
}

TEST(CoworkRules, HeaderAvatarsClocksAndPills)
{
    QList<GroupParticipant> present;
    for (const char *name : {"Jane Doe", "Omar", "Lena"}) {
        GroupParticipant p;
        p.displayName = QString::fromLatin1(name);
        present.append(p);
    }
    // Two words give their first letters, and one word gives its first two letters.
    EXPECT_EQ(sessionAvatars(present), (AvatarStack{{"JD", "OM", "LE"}, 0}));
    present.append(GroupParticipant{}); // no name
    present.append(GroupParticipant{});
    // Nameless participants give no initials but still count towards the overflow.
    EXPECT_EQ(sessionAvatars(present), (AvatarStack{{"JD", "OM", "LE"}, 2}));
    EXPECT_EQ(peopleInSessionText(2), "2 people in session");

    const QDateTime now = local("2026-03-04T18:00:00");
    // 3725 seconds is 1 h 2 min 5 s, shown as 1:02:05; under an hour the hours are dropped (0:59),
    // and a start in the future shows 0:00.
    EXPECT_EQ(clockSince(now.addSecs(-3725), now), "1:02:05");
    EXPECT_EQ(clockSince(now.addSecs(-59), now), "0:59");
    EXPECT_EQ(clockSince(now.addSecs(30), now), "0:00");
    EXPECT_EQ(inGroupText(now.addSecs(-90), now), "In group 1m 30s");
    // A zero count leaves its text out, so the first position never shows here.
    EXPECT_EQ(groupStatusTexts({0, 2, 1}), (QStringList{"2 focusing", "1 idle"}));
    EXPECT_EQ(groupStatusTexts({0, 0, 3}), QStringList{"3 idle"});
}

// Mended fault: a join time ahead of this computer's clock read as negative time.
TEST(CoworkRules, AJoinTimeInTheFutureReadsAsZero)
{
    const QDateTime now = local("2026-03-04T18:00:00");
    // Seventy-five seconds and two hours ahead both give zero, not a negative time.
    EXPECT_EQ(inGroupText(now.addSecs(75), now), "In group 0m 0s");
    EXPECT_EQ(inGroupText(now.addSecs(2 * 3600), now), "In group 0m 0s");
}

TEST(CoworkRules, MemberCardsFollowTheLiveStatus)
{
    const QDateTime now = local("2026-03-04T18:00:00");
    GroupParticipant omar;
    omar.userId = QUuid::createUuidV5(QUuid(), QStringLiteral("omar"));
    omar.displayName = QStringLiteral("Omar");
    omar.joinedAt = now.addSecs(-90);

    MemberCard none = memberCard(omar, std::nullopt, now);
    EXPECT_EQ(none.name, "Omar");
    EXPECT_EQ(none.dot, LiveStatusDot::gray);
    EXPECT_FALSE(none.live);
    EXPECT_FALSE(none.location);
    EXPECT_EQ(none.inGroup, "In group 1m 30s");

    FriendLiveActivity activity;
    activity.userId = omar.userId;
    activity.status = ActivityStatus::focusing;
    activity.elapsedSeconds = 1500;
    activity.currentCategory = QStringLiteral("Coding");
    activity.currentApp = QStringLiteral("Terminal");
    activity.focusLevel = FocusLevel::deep2;
    activity.updatedAt = now.addSecs(-200); // stale: gray, yet still live
    // Stale means gray, yet the focusing status still marks the card live, with its 1500 seconds
    // shown as 25:00 and the app prefixed with in.
    const MemberCard stale = memberCard(omar, activity, now);
    EXPECT_EQ(stale.dot, LiveStatusDot::gray);
    EXPECT_TRUE(stale.live);
    EXPECT_EQ(stale.clock, "25:00");
    EXPECT_EQ(stale.category, "Coding");
    EXPECT_EQ(stale.app, "in Terminal");
    EXPECT_EQ(stale.level, FocusLevel::deep2);

    activity.updatedAt = now;
    activity.status = ActivityStatus::idle;
    activity.location = QStringLiteral("Library");
    // A fresh idle update turns the dot yellow and stops the live parts, so the category is hidden
    // though still set, while the location now shows.
    const MemberCard idle = memberCard(omar, activity, now);
    EXPECT_EQ(idle.dot, LiveStatusDot::yellow);
    EXPECT_FALSE(idle.live);
    EXPECT_FALSE(idle.category);
    EXPECT_EQ(idle.location, "Library");

    omar.displayName.reset();
    activity.location = QString();
    // Without a display name the card falls back to User, and an empty location string counts as
    // no location.
    EXPECT_EQ(memberCard(omar, activity, now).name, "User");
    EXPECT_FALSE(memberCard(omar, activity, now).location);
}

TEST(CoworkRules, TheThreeLargestCategoryShares)
{
    const QMap<AppCategory, double> shares{{AppCategory::coding, 41.6},
                                           {AppCategory::communication, 8.2},
                                           {AppCategory::writing, 30.4},
                                           {AppCategory::research, 19.8}};
    // The four shares are sorted largest first and cut to three, so 8.2 drops out; 41.6 rounds to
    // 42 and 19.8 to 20.
    const QList<CategoryShare> rows = categoryShareRows(shares);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].category, AppCategory::coding);
    EXPECT_TRUE(rows[0].text.endsWith(" 42%")) << rows[0].text.toStdString();
    EXPECT_TRUE(rows[1].text.endsWith(" 30%"));
    EXPECT_TRUE(rows[2].text.endsWith(" 20%"));
    EXPECT_EQ(focusLevelFill(FocusLevel::idle), 0);
    // Deep 2 fills three quarters of the bar, and idle fills none.
    EXPECT_EQ(focusLevelFill(FocusLevel::deep2), 0.75);
}

} // namespace
