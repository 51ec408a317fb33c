/*
 * Tests for how sync operations are coded as JSON and how SyncStorage keeps the upload queue and
 * the device identifier on disk. Each operation encodes as an object with a single case name, and
 * its row sits under "_0". SyncOperation::fromJson and decodeQueue throw json::DecodeError on
 * malformed input, and one bad element fails a whole list. The SyncFiles fixture points a
 * SyncStorage at the product folder with the test environment's defaults. Tests seed legacy
 * defaults values or raw files, then check what the load calls return, what they move out of
 * defaults and what they write back.
 */
#include "SyncTestSupport.h"
#include "TestEnvironment.h"

#include "platform/Json.h"
#include "platform/Locations.h"
#include "platform/UserDefaults.h"
#include "sync/SyncStorage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The start carries 375 milliseconds, so each round trip also proves that fractions of a second
// survive the date coding.
const QDateTime kQueuedStart(QDate(2026, 3, 2), QTime(8, 0, 0, 375), QTimeZone::utc());

// makeSession draws a new uuid on every call, so two results of this helper are separate
// operations with different ids.
SyncOperation sessionOperation()
{
    FakeClock clock(kQueuedStart.addSecs(3600));
    return SyncOperation::uploadSession(
        FocusSessionDTO::fromFocusSession(makeSession(kQueuedStart), kJaneId, QStringLiteral("DEVICE"), clock));
}

// Returns the DecodeError message, or an empty string when the value decodes. Any other exception
// type is not caught here and fails the test on its own.
QString errorOf(const QJsonValue &value)
{
    try {
        SyncOperation::fromJson(value);
    } catch (const json::DecodeError &error) {
        return error.message();
    }
    return {};
}

class SyncFiles : public ::testing::Test
{
protected:
    QString folder() const { return Locations::current().productFolderPath(); }
    QString queuePath() const { return folder() + QStringLiteral("/.sync_queue"); }
    QString devicePath() const { return folder() + QStringLiteral("/.device_id"); }

    // Makes the parent folders first, so a seed file can be planted before the storage has written
    // anything. Truncate replaces any earlier content.
    void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing file reads as a marker text rather than as empty bytes, so a failed comparison
    // tells a missing file from an empty one.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TestEnvironment env;
    // Declared after env, so it is built with the environment's defaults already in place.
    SyncStorage storage{Locations::current().productFolderPath(), env.defaults()};
};

} // namespace

TEST(SyncOperationJson, OneCaseNameWithTheRowUnderUnderscoreZero)
{
    const SyncOperation operation = sessionOperation();
    const QJsonObject json = operation.toJson();
    ASSERT_EQ(json.keys(), QStringList{QStringLiteral("uploadSession")});
    const QJsonObject row =
        json.value(QStringLiteral("uploadSession")).toObject().value(QStringLiteral("_0")).toObject();
    // Dates are seconds since 2001-01-01 UTC, fractions included; identifiers upper case.
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("start_time")).toDouble(),
                     double(kQueuedStart.toMSecsSinceEpoch()) / 1000.0 - 978307200.0);
    // The identifier is written in upper case, although kJaneId was parsed from lower-case text.
    EXPECT_EQ(row.value(QStringLiteral("user_id")), QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14"));
    EXPECT_EQ(SyncOperation::fromJson(json), operation);

    const SyncOperation score(makeScore());
    EXPECT_EQ(score.toJson().keys(), QStringList{QStringLiteral("uploadScore")});
    EXPECT_EQ(SyncOperation::fromJson(score.toJson()), score);
}

TEST(SyncOperationJson, EveryKindRoundTripsUnderItsCaseNameAndGoesToItsTable)
{
    const QDateTime at = kQueuedStart;
    const struct
    {
        SyncOperation operation;
        const char *caseName;
        const char *table;
    } cases[] = {
        {sessionOperation(), "uploadSession", "focus_sessions"},
        {SyncOperation(makeAppPreference()), "uploadAppPreference", "app_preferences"},
        {SyncOperation(SavedLocationDTO{newUuid(), kJaneId, QStringLiteral("Library"), 52.52, 13.40, 80,
                                        QStringLiteral("study"), at, at}),
         "uploadLocation", "saved_locations"},
        {SyncOperation(makeScore()), "uploadScore", "focus_scores"},
        {SyncOperation(AIInsightDTO{newUuid(), kJaneId, QStringLiteral("weekly"), std::nullopt, at,
                                    QStringLiteral("Mornings are your window"), at, at}),
         "uploadInsight", "ai_insights"},
        {SyncOperation(WebsitePreferenceDTO{newUuid(), kJaneId, QStringLiteral("example.org"),
                                            QStringLiteral("reading"), at, at}),
         "uploadWebsitePreference", "website_preferences"},
    };
    // Adding a new alternative to SyncOperation::Row without adding a case here makes this count
    // check fail.
    EXPECT_EQ(std::size(cases), std::variant_size_v<SyncOperation::Row>) << "every kind in the table";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caseName);
        EXPECT_EQ(c.operation.caseName(), QLatin1String(c.caseName));
        EXPECT_EQ(c.operation.table(), QLatin1String(c.table));
        EXPECT_EQ(c.operation.toJson().keys(), QStringList{QLatin1String(c.caseName)});
        EXPECT_EQ(SyncOperation::fromJson(c.operation.toJson()), c.operation);
        EXPECT_EQ(c.operation.ownerId(), kJaneId);
    }
}

TEST(SyncOperationJson, ExactlyOneCaseNameIsAccepted)
{
    const QJsonObject inner = sessionOperation().toJson().value(QStringLiteral("uploadSession")).toObject();
    const QString invalid = QStringLiteral("Invalid number of keys found, expected one.");
    EXPECT_EQ(errorOf(QJsonObject{{QStringLiteral("uploadSession"), inner}, {QStringLiteral("uploadScore"), inner}}),
              invalid);
    // Case names are compared case-sensitively, so a capitalised name counts as no case name at
    // all.
    EXPECT_EQ(errorOf(QJsonObject{{QStringLiteral("UploadSession"), inner}}), invalid);
    EXPECT_EQ(errorOf(QJsonObject{{QStringLiteral("somethingElse"), inner}}), invalid);
    EXPECT_EQ(errorOf(QJsonObject{}), invalid);
    EXPECT_FALSE(errorOf(QJsonArray{}).isEmpty());
    EXPECT_FALSE(errorOf(QJsonObject{{QStringLiteral("uploadSession"), QJsonObject{}}}).isEmpty());
    // The inner object is a session row, so placed under the score case it fails to decode as a
    // score.
    EXPECT_FALSE(errorOf(QJsonObject{{QStringLiteral("uploadScore"), inner}}).isEmpty()); // wrong row type
    // An unknown extra key beside one valid case name is accepted, so the one-key rule counts only
    // known case names.
    EXPECT_EQ(errorOf(QJsonObject{{QStringLiteral("uploadSession"), inner}, {QStringLiteral("extra"), 1}}), QString());
}

TEST(SyncOperationJson, OneBadElementFailsTheList)
{
    const QJsonArray list{sessionOperation().toJson(), QJsonObject{}};
    EXPECT_THROW(SyncOperation::decodeQueue(QJsonDocument(list).toJson()), json::DecodeError);
    EXPECT_THROW(SyncOperation::decodeQueue("{}"), json::DecodeError);
    EXPECT_THROW(SyncOperation::decodeQueue("[1,"), json::DecodeError);
    // An empty array is a valid, empty queue, not an error.
    EXPECT_TRUE(SyncOperation::decodeQueue("[]").isEmpty());
}

// Duplicates keep their place in the list, and the file is readable and writable by its owner
// only.
TEST_F(SyncFiles, QueueRoundTripsThroughAnOwnerOnlyFile)
{
    const QList<SyncOperation> queue{sessionOperation(), SyncOperation(makeAppPreference()), sessionOperation()};
    storage.saveSyncQueue(queue);
    EXPECT_EQ(storage.loadSyncQueue(), queue);
    EXPECT_EQ(modeOf(queuePath()), 0600);
    EXPECT_FALSE(read(queuePath()).contains('\n')); // compact

    // Saving an empty queue writes an empty array rather than removing the file.
    storage.saveSyncQueue({});
    EXPECT_EQ(read(queuePath()), QByteArray("[]"));
}

// With no queue file present, the value under the legacy defaults key is loaded, written to the
// file and removed from defaults, so it is moved only once.
TEST_F(SyncFiles, LegacyQueueMovesIntoTheFileOnce)
{
    const QList<SyncOperation> legacy{SyncOperation(makeScore())};
    env.defaults().setData(SyncStorage::kLegacyQueueKey, SyncOperation::encodeQueue(legacy));
    EXPECT_EQ(storage.loadSyncQueue(), legacy);
    EXPECT_FALSE(env.defaults().contains(SyncStorage::kLegacyQueueKey));
    EXPECT_EQ(SyncOperation::decodeQueue(read(queuePath())), legacy);
}

// An undecodable file gives an empty queue and is left untouched. Once a legacy value exists, the
// next load takes that value and overwrites the bad file with it.
TEST_F(SyncFiles, AnUnusableQueueFileFallsBackToTheLegacyValueOrNothing)
{
    const QList<SyncOperation> legacy{SyncOperation(makeScore())};
    const QByteArray oneBad = QJsonDocument(QJsonArray{sessionOperation().toJson(), QJsonObject{}}).toJson();
    write(queuePath(), oneBad);

    EXPECT_TRUE(storage.loadSyncQueue().isEmpty());
    EXPECT_EQ(read(queuePath()), oneBad); // stays until the next save

    env.defaults().setData(SyncStorage::kLegacyQueueKey, SyncOperation::encodeQueue(legacy));
    EXPECT_EQ(storage.loadSyncQueue(), legacy);
    EXPECT_EQ(SyncOperation::decodeQueue(read(queuePath())), legacy);
}

// A legacy value that fails to decode is kept in defaults rather than dropped, and the load
// returns an empty queue.
TEST_F(SyncFiles, ALegacyQueueThatDoesNotDecodeStays)
{
    env.defaults().setData(SyncStorage::kLegacyQueueKey, QByteArray("[{\"uploadSession\":{}}]"));
    EXPECT_TRUE(storage.loadSyncQueue().isEmpty());
    EXPECT_TRUE(env.defaults().contains(SyncStorage::kLegacyQueueKey));
}

TEST_F(SyncFiles, DeviceIdentifierIsReadExactlyOrMovedOrMade)
{
    // Made once, stored owner-only, then read back.
    const QString made = storage.loadOrCreateDeviceId();
    EXPECT_TRUE(parseUuid(made).has_value());
    EXPECT_EQ(made, made.toUpper());
    EXPECT_EQ(storage.loadOrCreateDeviceId(), made);
    EXPECT_EQ(modeOf(devicePath()), 0600);

    struct Case
    {
        QByteArray file;
        QString expected;
    };
    // Existing file contents come back byte for byte as text, including a trailing newline or
    // non-ASCII letters. An empty file gives an empty identifier, not a fresh one.
    for (const Case &c : {Case{"", QString()}, Case{"ABC\n", QStringLiteral("ABC\n")},
                          Case{"g\xc3\xa9r\xc3\xa4t", QStringLiteral("gérät")}}) {
        write(devicePath(), c.file);
        EXPECT_EQ(storage.loadOrCreateDeviceId(), c.expected) << c.file.toStdString();
    }
}

// A file whose bytes are not valid UTF-8 counts as absent. The legacy defaults value then moves
// into the file and is removed from defaults.
TEST_F(SyncFiles, ADeviceFileThatIsNotUtf8IsReplaced)
{
    write(devicePath(), QByteArray("\xff\xfe\x80"));
    env.defaults().setString(SyncStorage::kLegacyDeviceIdKey, QStringLiteral("legacy-device"));
    EXPECT_EQ(storage.loadOrCreateDeviceId(), QStringLiteral("legacy-device"));
    EXPECT_FALSE(env.defaults().contains(SyncStorage::kLegacyDeviceIdKey));
    EXPECT_EQ(read(devicePath()), QByteArray("legacy-device"));

    // The legacy key was removed by the load above, so this load falls back to making a new uuid
    // and writes it to the file.
    write(devicePath(), QByteArray("\xc3"));
    const QString fresh = storage.loadOrCreateDeviceId();
    EXPECT_TRUE(parseUuid(fresh).has_value());
    EXPECT_EQ(read(devicePath()), fresh.toUtf8());
}
