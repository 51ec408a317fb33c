/*
 * Converts a focus_sessions row to and from JSON and to and from the engine's FocusSession. toJson
 * always writes the required fields and the category map, and writes each other optional only when
 * it holds a value. fromJson reads strictly, except that readDuration takes either duration as a
 * number or as interval text and falls back to 0. fromFocusSession builds the upload row by
 * deriving level flags, the first-deep time and a category map of at most one entry;
 * toFocusSession rebuilds the level and the primary category and app from those. Some session
 * detail is not kept, so wasFragmented always comes back false.
 */
#include "sync/FocusSessionDTO.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <limits>

namespace tamlo {

namespace {

using namespace row_keys;

// Column names used only by this table; the id and timestamp keys come from row_keys.
const QString kStartTime = QStringLiteral("start_time");
const QString kEndTime = QStringLiteral("end_time");
const QString kTotalDuration = QStringLiteral("total_duration");
const QString kDeepFocusDuration = QStringLiteral("deep_focus_duration");
const QString kReachedDeep1 = QStringLiteral("reached_deep1");
const QString kReachedDeep2 = QStringLiteral("reached_deep2");
const QString kReachedDeep3 = QStringLiteral("reached_deep3");
const QString kDeep1ReachedTime = QStringLiteral("deep1_reached_time");
const QString kCategoryTimes = QStringLiteral("category_times");
const QString kAppUsageBreakdown = QStringLiteral("app_usage_breakdown");
const QString kLocation = QStringLiteral("location");
const QString kLocationTimes = QStringLiteral("location_times");
const QString kBreakTime = QStringLiteral("break_time");
const QString kBreakCount = QStringLiteral("break_count");
const QString kSyncedFromDevice = QStringLiteral("synced_from_device");

// A duration as the backend may hand it back: a number, or an interval text.
double readDuration(const QJsonObject &object, const QString &key, const QString &fieldName)
{
    // A missing key yields an undefined value, which is neither a double nor a string, so it falls
    // through to the logged 0.
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseIntervalSeconds(value.toString());
    // fieldName is the member name, such as "totalDuration", not the column name.
    TAMLO_DEBUG(QStringLiteral("[SupabaseModels] ") + fieldName +
                QStringLiteral(" could not be decoded — defaulting to 0"));
    return 0;
}

// The key of the largest value; the first one met wins a tie.
std::optional<QString> largestKey(const QMap<QString, double> &map)
{
    // best starts empty, so the first entry is taken whatever its value, even a negative one;
    // bestValue's 0 is only a placeholder. QMap iterates in key order, so {"a":5,"b":5,"c":3}
    // gives "a", and an empty map gives no key.
    std::optional<QString> best;
    double bestValue = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!best || it.value() > bestValue) {
            best = it.key();
            bestValue = it.value();
        }
    }
    return best;
}

} // namespace

const QString FocusSessionDTO::kTable = QStringLiteral("focus_sessions");

// QJsonObject sorts its keys, so this list carries the field order.
const QStringList &FocusSessionDTO::codingKeys()
{
    static const QStringList keys{
        kId,           kUserId,        kStartTime,    kEndTime,          kTotalDuration,    kDeepFocusDuration,
        kReachedDeep1, kReachedDeep2,  kReachedDeep3, kDeep1ReachedTime, kCategoryTimes,    kAppUsageBreakdown,
        kLocation,     kLocationTimes, kBreakTime,    kBreakCount,       kSyncedFromDevice, kCreatedAt,
        kUpdatedAt};
    return keys;
}

QJsonObject FocusSessionDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    o.insert(kId, uuidString(id));
    o.insert(kUserId, uuidString(userId));
    o.insert(kStartTime, rowjson::date(startTime, coding));
    o.insert(kEndTime, rowjson::date(endTime, coding));
    o.insert(kTotalDuration, rowjson::number(totalDuration, kTotalDuration));
    o.insert(kDeepFocusDuration, rowjson::number(deepFocusDuration, kDeepFocusDuration));
    o.insert(kReachedDeep1, reachedDeep1);
    o.insert(kReachedDeep2, reachedDeep2);
    o.insert(kReachedDeep3, reachedDeep3);
    // Optionals are written only when set; an unset one leaves its key out entirely rather than
    // writing null.
    if (deep1ReachedTime)
        o.insert(kDeep1ReachedTime, rowjson::date(*deep1ReachedTime, coding));
    // Written even when empty, so a fetched row always carries the key.
    o.insert(kCategoryTimes, rowjson::numberMap(categoryTimes, kCategoryTimes));
    if (appUsageBreakdown)
        o.insert(kAppUsageBreakdown, rowjson::numberMap(*appUsageBreakdown, kAppUsageBreakdown));
    json::putOptional(o, kLocation, location);
    if (locationTimes)
        o.insert(kLocationTimes, rowjson::numberMap(*locationTimes, kLocationTimes));
    if (breakTime)
        o.insert(kBreakTime, rowjson::number(*breakTime, kBreakTime));
    if (breakCount)
        o.insert(kBreakCount, *breakCount);
    json::putOptional(o, kSyncedFromDevice, syncedFromDevice);
    o.insert(kCreatedAt, rowjson::date(createdAt, coding));
    o.insert(kUpdatedAt, rowjson::date(updatedAt, coding));
    return o;
}

FocusSessionDTO FocusSessionDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    FocusSessionDTO row;
    row.id = json::requiredUuid(o, kId);
    row.userId = json::requiredUuid(o, kUserId);
    row.startTime = rowjson::requiredDate(o, kStartTime, coding);
    row.endTime = rowjson::requiredDate(o, kEndTime, coding);
    // The durations never fail the decode; a bad value becomes 0, with a debug line.
    row.totalDuration = readDuration(o, kTotalDuration, QStringLiteral("totalDuration"));
    row.deepFocusDuration = readDuration(o, kDeepFocusDuration, QStringLiteral("deepFocusDuration"));
    row.reachedDeep1 = json::requiredBool(o, kReachedDeep1);
    row.reachedDeep2 = json::requiredBool(o, kReachedDeep2);
    row.reachedDeep3 = json::requiredBool(o, kReachedDeep3);
    row.deep1ReachedTime = rowjson::optionalDate(o, kDeep1ReachedTime, coding);
    // Read as optional although toJson always writes it; a missing map becomes empty.
    row.categoryTimes = rowjson::optionalNumberMap(o, kCategoryTimes).value_or(QMap<QString, double>());
    row.appUsageBreakdown = rowjson::optionalNumberMap(o, kAppUsageBreakdown);
    row.location = json::optionalString(o, kLocation);
    row.locationTimes = rowjson::optionalNumberMap(o, kLocationTimes);
    row.breakTime = json::optionalDouble(o, kBreakTime);
    row.breakCount = json::optionalInteger(o, kBreakCount);
    row.syncedFromDevice = json::optionalString(o, kSyncedFromDevice);
    row.createdAt = rowjson::requiredDate(o, kCreatedAt, coding);
    row.updatedAt = rowjson::requiredDate(o, kUpdatedAt, coding);
    return row;
}

FocusSessionDTO FocusSessionDTO::fromFocusSession(const FocusSession &session, const QUuid &userId,
                                                  const QString &deviceId, const Clock &clock)
{
    FocusSessionDTO row;
    row.id = session.id;
    row.userId = userId;
    row.startTime = session.startTime;
    row.endTime = session.endTime;
    // Wall-clock seconds from start to end, while deepFocusDuration takes activeDuration: a
    // session running 10:00 to 10:50 with 2400 active seconds gives 3000 and 2400.
    row.totalDuration = secondsBetween(session.startTime, session.endTime);
    row.deepFocusDuration = session.activeDuration;
    // The deep-1 flag follows timeToDeep1, not maxLevel. The deep-2 flag is also set for deep3, so
    // the flags nest.
    row.reachedDeep1 = session.timeToDeep1.has_value();
    row.reachedDeep2 = session.maxLevel == FocusLevel::deep2 || session.maxLevel == FocusLevel::deep3;
    row.reachedDeep3 = session.maxLevel == FocusLevel::deep3;
    if (session.timeToDeep1)
        row.deep1ReachedTime = addSeconds(session.startTime, *session.timeToDeep1);
    if (session.primaryCategory)
        row.categoryTimes.insert(rawValue(*session.primaryCategory), session.activeDuration);
    row.appUsageBreakdown = session.appUsageBreakdown;
    // A final place name, when set, takes precedence over the session's location.
    row.location = session.finalPlaceName ? session.finalPlaceName : session.location;
    if (session.breakTime > 0) // NaN is not greater than 0 either
        row.breakTime = session.breakTime;
    // A zero or negative count, like a zero break time, is left unset and so is not written.
    if (session.breakCount > 0)
        row.breakCount = session.breakCount;
    row.syncedFromDevice = deviceId;
    // Two separate clock reads, so the two stamps may differ slightly.
    row.createdAt = clock.now();
    row.updatedAt = clock.now();
    return row;
}

FocusSession FocusSessionDTO::toFocusSession() const
{
    FocusSession session;
    session.id = id;
    session.startTime = startTime;
    session.endTime = endTime;
    session.activeDuration = deepFocusDuration;
    if (deep1ReachedTime)
        session.timeToDeep1 = secondsBetween(startTime, *deep1ReachedTime);
    // The highest true flag decides the level: deep2 set and deep3 unset gives deep2 whatever
    // deep1 says; no flag gives warmUp.
    session.maxLevel = reachedDeep3   ? FocusLevel::deep3
                       : reachedDeep2 ? FocusLevel::deep2
                       : reachedDeep1 ? FocusLevel::deep1
                                      : FocusLevel::warmUp;
    // The category with the most seconds is turned back into a category through
    // appCategoryFromRawValue, the reverse of rawValue in fromFocusSession.
    if (const auto key = largestKey(categoryTimes))
        session.primaryCategory = appCategoryFromRawValue(*key);
    if (appUsageBreakdown)
        session.primaryApp = largestKey(*appUsageBreakdown);
    session.appUsageBreakdown = appUsageBreakdown;
    session.location = location;
    // The row has no column for fragmentation, so it is always reset here.
    session.wasFragmented = false;
    session.breakTime = breakTime.value_or(0);
    // A count outside int range is clamped, so 3000000000 becomes 2147483647; a missing count
    // gives 0.
    session.breakCount = int(
        std::clamp<qint64>(breakCount.value_or(0), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // The row keeps one place, so location and finalPlaceName both take it.
    session.finalPlaceName = location;
    // A fetched session is marked as synced with the row's updatedAt, so the launch catch-up,
    // which uploads only sessions without lastSyncedAt, leaves it alone.
    session.lastSyncedAt = updatedAt;
    return session;
}

} // namespace tamlo
