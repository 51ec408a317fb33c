/*
 * Tests the per-day place cache and the user override store, each built over the product folder of
 * a fresh TestEnvironment, reading or writing the JSON files directly to check what lands on disk.
 * Cache tests run under a Berlin time zone with a FakeClock one minute before midnight, so a small
 * clock move crosses into the next local day. Staleness on lookup goes by that local day, while
 * loading prunes by a seven-day age. Override tests write the file first, then check that a store
 * reads it once, matches by exact key and rejects the whole file over one bad entry.
 */
#include "location/LocationCacheStore.h"
#include "location/UserPlaceOverrideStore.h"
#include "platform/Clock.h"
#include "platform/Locations.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A cluster key: latitude and longitude with six decimals, joined by a comma. Tests use it both as
// the file's member name and as the lookup key.
const QString kKey = QStringLiteral("47.376900,8.541675");

// Path of a named file inside the current product folder, where both stores keep their files.
QString productFile(const char *name)
{
    return Locations::current().productFolderPath() + QLatin1Char('/') + QLatin1String(name);
}

// Gives an empty array when the file can't be opened, so a missing file and an empty one read the
// same.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. The ASSERT only ends this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Root object of a product file. Text that isn't a JSON object gives an empty object.
QJsonObject fileObject(const char *name)
{
    return QJsonDocument::fromJson(readFile(productFile(name))).object();
}

// A fixed result, so equality checks compare whole entries. clusterKey defaults to kKey but can
// differ from the key the entry is stored under.
CachedPlaceResult entry(const QDateTime &cachedAt, LocationCategory category = LocationCategory::cafe,
                        const QString &key = kKey)
{
    return CachedPlaceResult{
        .categorizedPlace = CategorizedPlace{.category = category,
                                             .confidence = 0.76,
                                             .placeId = QStringLiteral("place-1"),
                                             .name = QStringLiteral("Blue Bottle"),
                                             .types = {QStringLiteral("cafe")},
                                             .distanceMeters = 12.5},
        .cachedAt = cachedAt,
        .clusterKey = key,
    };
}

// A clock that runs a hook the first time it is read.
class HookClock final : public Clock
{
public:
    // Keeps a reference, so the FakeClock must outlive this clock, and each set() on it shows
    // through.
    explicit HookClock(const FakeClock &clock)
        : m_clock(clock)
    {}
    // std::exchange clears the hook before it runs. A now() read inside the hook therefore gets
    // plain time, and each hook fires only once.
    QDateTime now() const override
    {
        if (hook)
            std::exchange(hook, nullptr)();
        return m_clock.now();
    }
    mutable std::function<void()> hook;

private:
    const FakeClock &m_clock;
};

class CacheStoreTest : public ::testing::Test
{
protected:
    ScopedTimeZone berlin; // the file's figures are written for Berlin's clock
    TestEnvironment env;
    // One minute before midnight: the first test moves two minutes on and lands on the next local
    // day.
    FakeClock clock{localTime(2026, 3, 10, 23, 59)};
};

} // namespace

TEST_F(CacheStoreTest, AnEntryFromYesterdayIsStaleAndRemovedFromMemoryAndFile)
{
    LocationCacheStore store(clock, Locations::current());
    store.store(entry(clock.now()), kKey);
    EXPECT_TRUE(fileObject(LocationCacheStore::kFileName).contains(kKey));

    clock.set(localTime(2026, 3, 11, 0, 1)); // two minutes later, another day
    // The lookup itself drops the stale entry and rewrites the file, compactly, as an empty
    // object.
    EXPECT_FALSE(store.cachedResult(kKey));
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(readFile(store.cachePath()), "{}");
}

TEST_F(CacheStoreTest, AnEntryOfTheSameDayIsReturnedHoweverOld)
{
    // Stored thirty seconds into the day and read one second before its end: age within one local
    // day doesn't matter.
    clock.set(localTime(2026, 3, 10, 0, 0, 30));
    LocationCacheStore store(clock, Locations::current());
    store.store(entry(clock.now()), kKey);
    clock.set(localTime(2026, 3, 10, 23, 59, 59));
    EXPECT_EQ(store.cachedResult(kKey), entry(localTime(2026, 3, 10, 0, 0, 30)));
}

TEST_F(CacheStoreTest, TheFileHoldsEachEntryUnderItsKeyWithReferenceDateSeconds)
{
    LocationCacheStore store(clock, Locations::current());
    // Stored under kKey with a different clusterKey. The file's member name comes from the key
    // argument, the clusterKey member from the entry.
    store.store(entry(clock.now(), LocationCategory::cafe, QStringLiteral("stated-key")), kKey);
    const QJsonObject root = fileObject(LocationCacheStore::kFileName);
    ASSERT_EQ(root.keys(), QStringList{kKey});
    const QJsonObject object = root[kKey].toObject();
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("cachedAt"), QStringLiteral("categorizedPlace"),
                                          QStringLiteral("clusterKey")}));
    // 2026-03-10 23:59 in Berlin is 22:59 UTC.
    const double expected = double(QDateTime(QDate(2026, 3, 10), QTime(22, 59), QTimeZone::utc()).toSecsSinceEpoch() -
                                   QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
    // cachedAt is the stored moment in whole seconds from the reference date, both taken in UTC.
    EXPECT_EQ(object[QStringLiteral("cachedAt")].toDouble(), expected);
    EXPECT_EQ(object[QStringLiteral("clusterKey")].toString(), QStringLiteral("stated-key"));
    EXPECT_EQ(object[QStringLiteral("categorizedPlace")].toObject()[QStringLiteral("category")].toString(),
              QStringLiteral("cafe"));
    // No newline: the file is written compact, not indented.
    EXPECT_FALSE(readFile(store.cachePath()).contains('\n'));

    // A second store reads it back, and a later store for the key replaces it.
    LocationCacheStore again(clock, Locations::current());
    // A new store on the same folder loads the file when it is made.
    EXPECT_EQ(again.cachedResult(kKey), entry(clock.now(), LocationCategory::cafe, QStringLiteral("stated-key")));
    again.store(entry(clock.now(), LocationCategory::library), kKey);
    EXPECT_EQ(again.cachedResult(kKey)->categorizedPlace.category, LocationCategory::library);
}

TEST_F(CacheStoreTest, StartDropsEntriesOlderThanSevenDaysAndRewritesTheFile)
{
    const QDateTime now = clock.now();
    QJsonObject root;
    // Each entry's clusterKey matches its file key, so the file is valid and only age decides what
    // survives.
    const auto put = [&](const QString &key, const QDateTime &at) {
        root.insert(key, entry(at, LocationCategory::cafe, key).toJson());
    };
    put(QStringLiteral("eight-days"), now.addDays(-8));
    // 604800001 ms is seven days and one millisecond, just past the limit. The 604800 s below is
    // exactly seven days, which the prune keeps, as it keeps an entry an hour in the future.
    put(QStringLiteral("just-over"), now.addMSecs(-604800001));
    put(QStringLiteral("exactly-seven"), now.addSecs(-604800));
    put(QStringLiteral("an-hour"), now.addSecs(-3600));
    put(QStringLiteral("future"), now.addSecs(3600));
    // Written indented, so the compact rewrite at construction can be told apart.
    writeFile(productFile(LocationCacheStore::kFileName), QJsonDocument(root).toJson(QJsonDocument::Indented));

    LocationCacheStore store(clock, Locations::current());
    // Three of five survive: an-hour, exactly-seven and future.
    EXPECT_EQ(store.count(), 3);
    QStringList kept = fileObject(LocationCacheStore::kFileName).keys();
    EXPECT_EQ(kept,
              (QStringList{QStringLiteral("an-hour"), QStringLiteral("exactly-seven"), QStringLiteral("future")}));
    // Rewritten compactly even though nobody looked an entry up.
    EXPECT_FALSE(readFile(store.cachePath()).contains('\n'));
    // The seven-day entry is kept by the prune but is from another day when looked up.
    EXPECT_FALSE(store.cachedResult(QStringLiteral("exactly-seven")));
}

TEST_F(CacheStoreTest, LookupsThatFindNothingLeaveTheFileAlone)
{
    LocationCacheStore store(clock, Locations::current());
    EXPECT_FALSE(QFile::exists(store.cachePath())); // nothing written until the first save
    store.store(entry(clock.now()), kKey);
    // Overwriting with a marker shows whether a later step rewrites the file.
    writeFile(store.cachePath(), "marker");
    // A miss on a key never stored.
    EXPECT_FALSE(store.cachedResult(QStringLiteral("0.000000,0.000000")));
    EXPECT_EQ(readFile(store.cachePath()), "marker");
}

TEST_F(CacheStoreTest, ClearAllWritesAnEmptyObjectEvenWhenEmpty)
{
    LocationCacheStore store(clock, Locations::current());
    // clearAll writes the empty object even with no entries and no file yet.
    store.clearAll();
    EXPECT_EQ(readFile(store.cachePath()), "{}");
    store.store(entry(clock.now()), kKey);
    store.clearAll();
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(readFile(store.cachePath()), "{}");
}

TEST_F(CacheStoreTest, ACorruptFileGivesAnEmptyCacheAndIsReplacedAtTheFirstStore)
{
    // Four kinds of bad file: not JSON, an array root, an entry without categorizedPlace, and an
    // entry with an unknown category. Each fails the load as a whole.
    for (const QByteArray &corrupt :
         {QByteArray("{not json"), QByteArray("[]"), QByteArray(R"({"k": {"cachedAt": 1, "clusterKey": "k"}})"),
          QByteArray(R"({"k": {"categorizedPlace": {"category": "pub", "confidence": 1,
                                                "types": []}, "cachedAt": 1, "clusterKey": "k"}})")}) {
        writeFile(productFile(LocationCacheStore::kFileName), corrupt);
        LocationCacheStore store(clock, Locations::current());
        EXPECT_EQ(store.count(), 0) << corrupt.constData();
        EXPECT_EQ(readFile(store.cachePath()), corrupt); // left alone until the next save
        // The first store rewrites the file from memory, dropping the corrupt text entirely.
        store.store(entry(clock.now()), kKey);
        EXPECT_EQ(fileObject(LocationCacheStore::kFileName).keys(), QStringList{kKey});
    }
}

TEST_F(CacheStoreTest, AFailedSaveKeepsTheChangeInMemoryAndPrintsNothing)
{
    // A folder in the file's place: every write fails.
    ASSERT_TRUE(QDir().mkpath(productFile(LocationCacheStore::kFileName)));
    LocationCacheStore store(clock, Locations::current());
    // Captures log output from here on, to show that failed writes print nothing.
    const LogCapture log;
    store.store(entry(clock.now()), kKey);
    // The entry is still found in memory although it never reached disk.
    EXPECT_EQ(store.cachedResult(kKey), entry(clock.now()));
    store.clearAll();
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(log.printed().isEmpty()) << log.printed().join(u'\n').toStdString();
}

TEST_F(CacheStoreTest, AStaleEntryStoredAgainMeanwhileIsKept)
{
    // Wraps the fixture clock so that a store can be made to act in the middle of a lookup's clock
    // read.
    const HookClock hookClock(clock);
    LocationCacheStore store(hookClock, Locations::current());
    store.store(entry(clock.now()), kKey);
    // Next morning: the stored entry is stale for a lookup.
    clock.set(localTime(2026, 3, 11, 9, 0));
    // Between the shared read and the removal, another thread stores today's result.
    hookClock.hook = [&] { store.store(entry(clock.now(), LocationCategory::library), kKey); };
    // The lookup reads the clock, and the hook then stores a library entry for today. The lookup
    // must return that entry instead of removing the key.
    const auto found = store.cachedResult(kKey);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->categorizedPlace.category, LocationCategory::library);
    EXPECT_EQ(store.count(), 1);
    // The file keeps the key too.
    EXPECT_TRUE(fileObject(LocationCacheStore::kFileName).contains(kKey));
}

TEST_F(CacheStoreTest, TheOneTimeResetRunsOncePerInstallation)
{
    {
        LocationCacheStore store(clock, Locations::current());
        // Closing the scope ends this store before resetOnce acts on the file.
        store.store(entry(clock.now()), kKey);
    }
    // The first call empties the cache file and sets a flag in the defaults.
    LocationCacheStore::resetOnce(env.defaults(), clock, Locations::current());
    EXPECT_EQ(readFile(productFile(LocationCacheStore::kFileName)), "{}");
    EXPECT_TRUE(env.defaults().boolValue(QStringLiteral("location_categorization_v2_migration")));

    {
        LocationCacheStore store(clock, Locations::current());
        store.store(entry(clock.now()), kKey);
    }
    // With the flag already set, this call leaves the freshly stored entry in place.
    LocationCacheStore::resetOnce(env.defaults(), clock, Locations::current());
    EXPECT_TRUE(fileObject(LocationCacheStore::kFileName).contains(kKey));
}

namespace {

class OverrideStoreTest : public ::testing::Test
{
protected:
    // Writes raw bytes, so tests can hand in malformed text.
    void writeOverrides(const QByteArray &data) { writeFile(productFile(UserPlaceOverrideStore::kFileName), data); }

    TestEnvironment env;
};

} // namespace

TEST_F(OverrideStoreTest, ReadsOverridesByMemberName)
{
    // The first entry's clusterKey differs from its member name. The second carries an unknown
    // member and a fractional createdAt, the third a null customLabel. All three still load.
    writeOverrides(R"({
        "47.376900,8.541675": {"clusterKey": "something else", "category": "home", "createdAt": 788918400},
        "1.000000,2.000000": {"clusterKey": "1.000000,2.000000", "category": "cowork", "customLabel": "Desk",
                              "createdAt": 0.5, "extra": 1},
        "3.000000,4.000000": {"clusterKey": "3.000000,4.000000", "category": "office", "customLabel": null,
                              "createdAt": 0}
    })");
    const UserPlaceOverrideStore store(Locations::current());
    const auto home = store.override(kKey);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->category, LocationCategory::home);
    EXPECT_FALSE(home->customLabel);
    EXPECT_EQ(home->clusterKey, QStringLiteral("something else"));
    // createdAt counts seconds from the same reference date as the cache's cachedAt, so 788918400
    // lands on this UTC midnight.
    EXPECT_EQ(home->createdAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));
    // Only the exact key.
    EXPECT_FALSE(store.override(QStringLiteral("47.376900,8.541676")));
    // Lookup goes by member name, not by the stored clusterKey.
    EXPECT_FALSE(store.override(QStringLiteral("something else")));
    EXPECT_EQ(store.override(QStringLiteral("1.000000,2.000000"))->customLabel, QStringLiteral("Desk"));
    // A null customLabel reads as absent.
    EXPECT_FALSE(store.override(QStringLiteral("3.000000,4.000000"))->customLabel);
    EXPECT_EQ(store.allOverrides().size(), 3);
}

TEST_F(OverrideStoreTest, OneBadEntrySpoilsTheWholeFile)
{
    for (const QByteArray &bad :
         {QByteArray(R"({"a": {"clusterKey": "a", "category": "pub", "createdAt": 0}})"),
          QByteArray(R"({"a": {"clusterKey": "a", "category": "Home", "createdAt": 0}})"),
          QByteArray(R"({"a": {"clusterKey": "a", "category": "home"}})"),
          QByteArray(R"({"a": {"clusterKey": "a", "category": "home", "createdAt": 0, "customLabel": 5}})"),
          QByteArray("not json")}) {
        // Prepends a good entry b and splices the bad entry in by dropping its opening brace. For
        // the non-JSON case the result is broken text.
        writeOverrides(QByteArray(R"({"b": {"clusterKey": "b", "category": "cafe", "createdAt": 0}, )") +
                       (bad.startsWith('{') ? bad.mid(1) : bad));
        const UserPlaceOverrideStore store(Locations::current());
        // Even the good entry b is lost.
        EXPECT_TRUE(store.allOverrides().isEmpty()) << bad.constData();
        EXPECT_FALSE(store.override(QStringLiteral("b")));
    }
}

TEST_F(OverrideStoreTest, NoFileNoOverridesAndNothingWritten)
{
    const UserPlaceOverrideStore store(Locations::current());
    EXPECT_TRUE(store.allOverrides().isEmpty());
    EXPECT_FALSE(store.override(kKey));
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(store.overridesPath()));
    EXPECT_TRUE(QDir(Locations::current().productFolderPath()).exists());
}

TEST_F(OverrideStoreTest, ReadsTheFileOnceWhenMade)
{
    writeOverrides(R"({"a": {"clusterKey": "a", "category": "home", "createdAt": 0}})");
    // Reads the file now, before it changes.
    const UserPlaceOverrideStore store(Locations::current());

    // Changed while the store lives: a store made afterwards reads the change; this
    // one keeps what it read, also once the file is gone.
    writeOverrides(R"({"a": {"clusterKey": "a", "category": "office", "createdAt": 0},
                       "b": {"clusterKey": "b", "category": "cafe", "createdAt": 0}})");
    const UserPlaceOverrideStore later(Locations::current());
    EXPECT_EQ(later.allOverrides().size(), 2);
    // Event-loop turns before and after the removal give any reaction to file changes a chance to
    // run.
    waitForEvents(100);
    ASSERT_TRUE(QFile::remove(store.overridesPath()));
    waitForEvents(100);
    // Still the single entry read at construction, with its original category.
    EXPECT_EQ(store.allOverrides().size(), 1);
    ASSERT_TRUE(store.override(QStringLiteral("a")));
    EXPECT_EQ(store.override(QStringLiteral("a"))->category, LocationCategory::home);
}
