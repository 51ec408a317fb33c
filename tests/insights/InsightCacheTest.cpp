/*
 * Checks InsightCache, which keeps AI-generated insight text in the user-defaults store under keys
 * that carry a local day number or the number of the week's first day. The fixture fixes the
 * process time zone to Berlin, hands the cache the test environment's defaults store and a fake
 * clock set to a Wednesday afternoon, and builds the cache only on the first cache() call. That
 * constructor clears earlier cached entries. So tests seed the store first when they check the
 * clearing, and call cache() first when seeded values must survive. Tests then move the clock or
 * swap the locale, and read both through the cache and straight from the store, which pins the
 * stored format as well as the round trip.
 */
#include "FakeClock.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include "insights/InsightCache.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The default locale for one test; en_US (weeks from Sunday) again afterwards.
class LocaleGuard
{
public:
    // Sets the process-wide default locale, on which weekNumber's choice of the week's first day
    // depends.
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    // Restores a fixed locale rather than the one in force before, so each guard that ends leaves
    // Sunday-start weeks for weekKey and for later cases.
    ~LocaleGuard() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Builds a fully filled insight whose four texts all derive from the headline, so each stored
// field can be told apart. The fingerprint, pattern and random id are the parts the weekly cache
// is expected not to keep.
StructuredInsight insight(const QString &headline, std::optional<QString> primaryEntity = std::nullopt)
{
    StructuredInsight i;
    i.id = QUuid::createUuid();
    i.headline = headline;
    i.what = QStringLiteral("what ") + headline;
    i.how = QStringLiteral("how ") + headline;
    i.action = QStringLiteral("action ") + headline;
    i.pattern = DetectedPattern::fromAiReply();
    // The 123 ms part of this instant reappears as the fractional part of the seconds value stored
    // in JSON.
    i.timestamp = QDateTime::fromMSecsSinceEpoch(1773133200123, QTimeZone::utc());
    i.fingerprint = InsightFingerprint{QStringLiteral("p"), QStringLiteral("m"), QStringLiteral("t")};
    i.primaryEntity = std::move(primaryEntity);
    return i;
}

class InsightCacheTest : public ::testing::Test
{
protected:
    // Creates the cache on first use and reuses it afterwards. Creation runs the schema check that
    // wipes cached keys, so anything stored before the first call is subject to that clearing.
    InsightCache &cache()
    {
        if (!m_cache)
            m_cache = std::make_unique<InsightCache>(env.defaults(), clock);
        return *m_cache;
    }
    // The weekly key for the clock's current time under the current default locale. The optional
    // is dereferenced directly, so the clock must be on a time for which weekNumber returns a
    // value.
    QString weekKey() const
    {
        return QStringLiteral("weekly_structured_insights_") + QString::number(*InsightCache::weekNumber(clock.now()));
    }

    // Declared first so the zone is already in force when clock's initializer calls localTime,
    // since members initialize in declaration order.
    ScopedTimeZone berlin; // the days' numbers and the clock change are Berlin's
    TestEnvironment env;
    FakeClock clock{localTime(2026, 3, 11, 14, 30)}; // a Wednesday
    // Declared last, so it is destroyed before env, whose defaults store it was given.
    std::unique_ptr<InsightCache> m_cache;
};

} // namespace

// --- Schema

TEST_F(InsightCacheTest, FirstUseClearsEveryCachedEntryOnce)
{
    // One entry under each cached prefix, with assorted suffixes; every one must be cleared.
    const QStringList cached{QStringLiteral("weekly_structured_insights_1"),
                             QStringLiteral("weekly_insight_1773097200"), QStringLiteral("daily_history_insight_5"),
                             QStringLiteral("looking_ahead_insight_5"), QStringLiteral("observed_patterns_5")};
    // Near misses that must survive: a different letter case, the prefix in the middle of a key,
    // and the name without its underscore and suffix. So the clearing matches exact,
    // case-sensitive prefixes that end in an underscore.
    const QStringList kept{QStringLiteral("last_activity_time"), QStringLiteral("Weekly_insight_1"),
                           QStringLiteral("my_observed_patterns_5"), QStringLiteral("weekly_insight")};
    for (const QString &key : cached + kept)
        env.defaults().setString(key, QStringLiteral("x"));

    // Constructing the cache runs the clearing and records the schema version.
    cache();
    for (const QString &key : cached)
        EXPECT_FALSE(env.defaults().contains(key)) << key.toStdString();
    for (const QString &key : kept)
        EXPECT_TRUE(env.defaults().contains(key)) << key.toStdString();
    EXPECT_EQ(env.defaults().integer(InsightCache::kSchemaVersionKey), 2);

    // Version 2 stored: a later cache removes nothing.
    env.defaults().setString(QStringLiteral("observed_patterns_5"), QStringLiteral("x"));
    // A new instance finds version 2 already stored and leaves the reseeded entry alone. The
    // clearing therefore happens once per stored version, not on every construction.
    InsightCache again(env.defaults(), clock);
    EXPECT_TRUE(env.defaults().contains(QStringLiteral("observed_patterns_5")));
}

TEST_F(InsightCacheTest, AnyOtherVersionIsClearedToo)
{
    // A higher stored version is not treated as newer and kept: both 1 and 3 are cleared and
    // overwritten with 2.
    for (const qint64 version : {1, 3}) {
        env.defaults().setInteger(InsightCache::kSchemaVersionKey, version);
        env.defaults().setString(QStringLiteral("looking_ahead_insight_5"), QStringLiteral("x"));
        InsightCache migrated(env.defaults(), clock);
        EXPECT_FALSE(env.defaults().contains(QStringLiteral("looking_ahead_insight_5"))) << version;
        EXPECT_EQ(env.defaults().integer(InsightCache::kSchemaVersionKey), 2);
    }
}

// --- Days

TEST_F(InsightCacheTest, DayEntriesAndTheirKeys)
{
    // 2026-03-11 in Berlin starts at 2026-03-10 23:00 UTC.
    const qint64 day = 1773183600;
    // Any time on the day maps to that day's local-midnight epoch second, so 14:30 gives the value
    // above.
    EXPECT_EQ(InsightCache::dayNumber(clock.now()), day);
    EXPECT_EQ(InsightCache::cacheKey(InsightCache::CacheKind::lookingAhead, clock.now()),
              QStringLiteral("looking_ahead_insight_%1").arg(day));
    EXPECT_EQ(InsightCache::cacheKey(InsightCache::CacheKind::dailyHistory, clock.now()),
              QStringLiteral("daily_history_insight_%1").arg(day));
    // The weekly kind also takes the day number, while the structured weekly entries use
    // weekNumber in their key.
    EXPECT_EQ(InsightCache::cacheKey(InsightCache::CacheKind::weekly, clock.now()),
              QStringLiteral("weekly_insight_%1").arg(day));

    EXPECT_EQ(cache().cachedLookingAhead(), std::nullopt);
    EXPECT_EQ(cache().cachedObservedPatterns(), std::nullopt);
    cache().saveLookingAhead(QStringLiteral("Tomorrow looks good"));
    cache().saveObservedPatterns({QStringLiteral("one"), QStringLiteral("two")});
    // The looking-ahead text is stored as a string value; the patterns on the next line are stored
    // as compact JSON array bytes.
    EXPECT_EQ(env.defaults().object(QStringLiteral("looking_ahead_insight_%1").arg(day)).typeId(), QMetaType::QString);
    EXPECT_EQ(env.defaults().data(QStringLiteral("observed_patterns_%1").arg(day)), QByteArray(R"(["one","two"])"));
    EXPECT_EQ(cache().cachedLookingAhead(), QStringLiteral("Tomorrow looks good"));
    EXPECT_EQ(cache().cachedObservedPatterns(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(InsightCacheTest, ADaysEntriesAreGoneAfterLocalMidnight)
{
    // The entries are saved one minute before local midnight and read one minute after it, so the
    // read uses the new day's key and finds nothing.
    clock.set(localTime(2026, 3, 11, 23, 59));
    cache().saveLookingAhead(QStringLiteral("late"));
    cache().saveObservedPatterns({QStringLiteral("late")});
    clock.set(localTime(2026, 3, 12, 0, 1));
    EXPECT_EQ(cache().cachedLookingAhead(), std::nullopt);
    EXPECT_EQ(cache().cachedObservedPatterns(), std::nullopt);
    // Back on the saved day the entry is still there: passing midnight changes the key and deletes
    // nothing.
    clock.set(localTime(2026, 3, 11, 0, 0));
    EXPECT_EQ(cache().cachedLookingAhead(), QStringLiteral("late"));
}

TEST_F(InsightCacheTest, UnreadableDayEntries)
{
    // Built before seeding, so the constructor's clearing cannot remove the values under test.
    cache();
    const QString patternsKey = InsightCache::cacheKey(InsightCache::CacheKind::observedPatterns, clock.now());
    // Four unreadable forms: JSON text stored as a string instead of bytes, bytes that are not
    // JSON, an object instead of an array, and an array holding a number.
    for (const QVariant &stored : {QVariant(QStringLiteral(R"(["as text"])")), QVariant(QByteArray("not json")),
                                   QVariant(QByteArray(R"({"a":"b"})")), QVariant(QByteArray(R"(["a",1])"))}) {
        // Cleared first, so no earlier value is left under the key when the next one is written.
        env.defaults().removeObject(patternsKey);
        if (stored.typeId() == QMetaType::QString)
            env.defaults().setString(patternsKey, stored.toString());
        else
            env.defaults().setData(patternsKey, stored.toByteArray());
        EXPECT_EQ(cache().cachedObservedPatterns(), std::nullopt) << stored.toString().toStdString();
    }
    // An empty array is a valid answer and reads as an empty list, not as nothing.
    env.defaults().setData(patternsKey, "[]");
    EXPECT_EQ(cache().cachedObservedPatterns(), QStringList{});

    // A number under the "Looking ahead" key reads as its text.
    env.defaults().setInteger(InsightCache::cacheKey(InsightCache::CacheKind::lookingAhead, clock.now()), 42);
    EXPECT_EQ(cache().cachedLookingAhead(), QStringLiteral("42"));
}

// --- Weeks

TEST_F(InsightCacheTest, WeekNumberOfAWednesday)
{
    const QDateTime wednesday = localTime(2026, 3, 11, 14, 30);
    {
        LocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
        // With German weeks starting on Monday, the Wednesday's week number is the day number of
        // the Monday two days before.
        EXPECT_EQ(InsightCache::weekNumber(wednesday), InsightCache::dayNumber(localTime(2026, 3, 9)));
    }
    // Once the guard has ended the locale is en_US again, so the week begins on the Sunday before.
    EXPECT_EQ(InsightCache::weekNumber(wednesday), InsightCache::dayNumber(localTime(2026, 3, 8)));
    // The Sunday's last minute still gives that Sunday's midnight number, the value the line above
    // compares against.
    EXPECT_EQ(InsightCache::dayNumber(localTime(2026, 3, 8, 23, 59)), 1772924400);
}

TEST_F(InsightCacheTest, WeeksStartOnTheLocalesFirstDay)
{
    // Each case saves early in a week, reads at the last minute of that week, and reads again at
    // the first minute of the next one. The last case spans the spring clock change, which makes
    // that Sunday an hour short. A week measured as seven times 86400 seconds from Monday's
    // midnight would therefore still take in the next Monday's first hour.
    const struct
    {
        const char *name;
        QLocale locale;
        QDateTime saved;
        QDateTime sameWeek;
        QDateTime nextWeek;
    } cases[] = {
        {"Monday start", QLocale(QLocale::German, QLocale::Germany), localTime(2026, 3, 9, 0, 0),
         localTime(2026, 3, 15, 23, 59), localTime(2026, 3, 16, 0, 0)},
        {"Sunday start", QLocale(QLocale::English, QLocale::UnitedStates), localTime(2026, 3, 8, 0, 0),
         localTime(2026, 3, 14, 23, 59), localTime(2026, 3, 15, 0, 0)},
        {"Monday start across the clock change", QLocale(QLocale::German, QLocale::Germany),
         localTime(2026, 3, 23, 9, 0), localTime(2026, 3, 29, 23, 0), localTime(2026, 3, 30, 0, 0)},
    };
    for (const auto &c : cases) {
        LocaleGuard locale(c.locale);
        env.defaults().removeObject(weekKey());
        clock.set(c.saved);
        // Stored because the second field says replies came back. The key comes from the saved
        // time under the case's locale.
        ASSERT_TRUE(cache().saveWeeklyStructuredInsights({{insight(QStringLiteral("A"))}, true})) << c.name;
        clock.set(c.sameWeek);
        const auto found = cache().cachedWeeklyStructuredInsights();
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(found->size(), 1) << c.name;
        clock.set(c.nextWeek);
        EXPECT_EQ(cache().cachedWeeklyStructuredInsights(), std::nullopt) << c.name;
    }
}

TEST_F(InsightCacheTest, WeeklyInsightsComeBackWithoutIdentityOrFingerprint)
{
    const QList<StructuredInsight> saved{insight(QStringLiteral("A"), QStringLiteral("Cursor")),
                                         insight(QStringLiteral("B"))};
    // true marks that replies arrived, which is what allows the list to be stored.
    ASSERT_TRUE(cache().saveWeeklyStructuredInsights({saved, true}));

    // Parses the raw bytes under this week's key, so the stored JSON is checked apart from the
    // cache's own reader.
    const QJsonArray stored = QJsonDocument::fromJson(*env.defaults().data(weekKey())).array();
    ASSERT_EQ(stored.size(), 2);
    // Only the four texts, the timestamp as fractional epoch seconds and the main subject are
    // written; id, fingerprint and pattern are not.
    EXPECT_EQ(stored[0].toObject(), (QJsonObject{{QStringLiteral("headline"), QStringLiteral("A")},
                                                 {QStringLiteral("what"), QStringLiteral("what A")},
                                                 {QStringLiteral("how"), QStringLiteral("how A")},
                                                 {QStringLiteral("action"), QStringLiteral("action A")},
                                                 {QStringLiteral("timestamp"), 1773133200.123},
                                                 {QStringLiteral("primaryEntity"), QStringLiteral("Cursor")}}));
    // An insight with no main subject gets no such key at all, not a null.
    EXPECT_FALSE(stored[1].toObject().contains(QStringLiteral("primaryEntity")));

    // Two reads of the same stored data, to show that ids are made on each read.
    const auto first = cache().cachedWeeklyStructuredInsights();
    const auto second = cache().cachedWeeklyStructuredInsights();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->size(), 2);
    for (int i = 0; i < 2; ++i) {
        const StructuredInsight &a = (*first)[i];
        EXPECT_EQ(a.headline, saved[i].headline);
        EXPECT_EQ(a.what, saved[i].what);
        EXPECT_EQ(a.how, saved[i].how);
        EXPECT_EQ(a.action, saved[i].action);
        EXPECT_EQ(a.timestamp, saved[i].timestamp);
        EXPECT_EQ(a.primaryEntity, saved[i].primaryEntity);
        // The read fills in what was not stored: no fingerprint, and the cache placeholder pattern
        // of type timeOfDayComparison with priority 999.
        EXPECT_EQ(a.fingerprint, std::nullopt);
        EXPECT_EQ(a.pattern.priority, 999);
        EXPECT_EQ(a.pattern.type, DetectedPattern::PatternType::timeOfDayComparison);
        EXPECT_NE(a.id, saved[i].id);
        EXPECT_NE(a.id, (*second)[i].id) << "every read makes new ids";
    }

    // A stored null reads as no main subject.
    QJsonArray withNull = stored;
    QJsonObject first0 = withNull[0].toObject();
    first0.insert(QStringLiteral("primaryEntity"), QJsonValue::Null);
    withNull[0] = first0;
    // Written back as indented JSON, which the reader accepts as well.
    env.defaults().setData(weekKey(), QJsonDocument(withNull).toJson());
    EXPECT_EQ(cache().cachedWeeklyStructuredInsights()->first().primaryEntity, std::nullopt);
}

// The save takes the insights and a flag for whether any reply came back, and returns whether it
// wrote anything. All three steps below use the same week key.
TEST_F(InsightCacheTest, AnEmptyWeekIsAnAnswerOnlyWhenRepliesCameBack)
{
    // Every request failed: nothing is stored and the week is asked again.
    EXPECT_FALSE(cache().saveWeeklyStructuredInsights({{}, false}));
    // Nothing was stored, so the read gives nothing and the caller will ask again.
    EXPECT_EQ(cache().cachedWeeklyStructuredInsights(), std::nullopt);
    EXPECT_FALSE(env.defaults().contains(weekKey()));

    // Replies came and none was usable: the empty list is the week's answer.
    EXPECT_TRUE(cache().saveWeeklyStructuredInsights({{}, true}));
    const auto emptyWeek = cache().cachedWeeklyStructuredInsights();
    ASSERT_TRUE(emptyWeek.has_value()) << "an empty list, not nothing";
    EXPECT_TRUE(emptyWeek->isEmpty());

    // A failed run later in the week leaves the stored answer alone.
    ASSERT_TRUE(cache().saveWeeklyStructuredInsights({{insight(QStringLiteral("A"))}, true}));
    // A failed run returns false and leaves the stored one-item list in place.
    EXPECT_FALSE(cache().saveWeeklyStructuredInsights({{}, false}));
    EXPECT_EQ(cache().cachedWeeklyStructuredInsights()->size(), 1);
}

TEST_F(InsightCacheTest, UnreadableWeeksReadAsNothingAndStay)
{
    cache(); // migrated before anything is stored
    // Four unreadable forms: not JSON, an object instead of an array, an entry without a
    // timestamp, and a timestamp given as text.
    for (const QByteArray &data :
         {QByteArray("garbage"), QByteArray(R"({"headline":"A"})"),
          QByteArray(R"([{"headline":"A","what":"w","how":"h","action":"a"}])"),
          QByteArray(R"([{"headline":"A","what":"w","how":"h","action":"a","timestamp":"now"}])")}) {
        env.defaults().setData(weekKey(), data);
        EXPECT_EQ(cache().cachedWeeklyStructuredInsights(), std::nullopt) << data.toStdString();
        // The bad bytes stay stored, since a failed read does not delete the entry.
        EXPECT_EQ(env.defaults().data(weekKey()), data);
    }
    // The same key holding the string "[]" instead of bytes reads as nothing, because only data
    // values are parsed.
    env.defaults().setString(weekKey(), QStringLiteral("[]"));
    EXPECT_EQ(cache().cachedWeeklyStructuredInsights(), std::nullopt) << "text is not data";
}

// --- Earlier insights

TEST_F(InsightCacheTest, RecentInsightsAreTodaysObservedPatterns)
{
    // Before anything is saved there are no recent insights.
    EXPECT_TRUE(cache().recentInsights(30).isEmpty());
    cache().saveObservedPatterns({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    // The day count has no effect: 30 and 0 both return today's three patterns in saved order.
    for (const int days : {30, 0}) {
        const QList<GeneratedInsight> recent = cache().recentInsights(days);
        ASSERT_EQ(recent.size(), 3) << days;
        EXPECT_EQ(recent[2].text, QStringLiteral("three"));
        // Each is a bare text with no key, stamped with the current time and given the AI-reply
        // placeholder pattern (comprehensive, priority 10).
        EXPECT_TRUE(recent[0].key.isEmpty());
        EXPECT_EQ(recent[0].timestamp, clock.now());
        EXPECT_EQ(recent[0].pattern.type, DetectedPattern::PatternType::comprehensive);
        EXPECT_EQ(recent[0].pattern.priority, 10);
        // The source is the AI variant, carrying a fixed model name.
        ASSERT_TRUE(std::holds_alternative<GeneratedInsight::AiSource>(recent[0].source));
        EXPECT_EQ(std::get<GeneratedInsight::AiSource>(recent[0].source).model, QStringLiteral("claude-sonnet-4-5"));
    }
    // Yesterday's patterns do not count today.
    clock.advance(86400);
    // One day later the key points at the next day, so the earlier patterns no longer count.
    EXPECT_TRUE(cache().recentInsights(30).isEmpty());
}
