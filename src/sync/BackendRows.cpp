/*
 * Encodes and decodes five backend row types to and from JSON objects keyed by their column names.
 * Each type pairs a static key list in field order with a toJson that writes the ids first and the
 * two timestamps last through shared helpers, and a fromJson that reads the fields back in the
 * same order. Reading is strict through the json:: required readers; the AI insight key is the one
 * field read as optional. Every date, timestamps included, goes through rowjson with the caller's
 * DateCoding, in both directions.
 */
#include "sync/BackendRows.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

namespace {

using namespace row_keys;

// Unlike the other column names, which appear as literals in one type each, "category" is shared
// by three row types and "date" by two.
const QString kCategory = QStringLiteral("category");
const QString kDate = QStringLiteral("date");

// The three fields every row starts with and the two it ends with.
void writeIds(QJsonObject &o, const QUuid &id, const QUuid &userId)
{
    // Ids go out as text through uuidString and come back through json::requiredUuid in readIds.
    o.insert(kId, uuidString(id));
    o.insert(kUserId, uuidString(userId));
}

// Both timestamps use the same coding as the row's other date fields.
void writeStamps(QJsonObject &o, const QDateTime &createdAt, const QDateTime &updatedAt, DateCoding coding)
{
    o.insert(kCreatedAt, rowjson::date(createdAt, coding));
    o.insert(kUpdatedAt, rowjson::date(updatedAt, coding));
}

// A template, so any row with id and userId members can share it; per the header, a failed
// required read surfaces as json::DecodeError from fromJson.
template <typename Row> void readIds(Row &row, const QJsonObject &o)
{
    row.id = json::requiredUuid(o, kId);
    row.userId = json::requiredUuid(o, kUserId);
}

template <typename Row> void readStamps(Row &row, const QJsonObject &o, DateCoding coding)
{
    row.createdAt = rowjson::requiredDate(o, kCreatedAt, coding);
    row.updatedAt = rowjson::requiredDate(o, kUpdatedAt, coding);
}

} // namespace

// --- AppPreferenceDTO

const QString AppPreferenceDTO::kTable = QStringLiteral("app_preferences");

// Built once on first call and returned by reference. QJsonObject keeps its keys sorted, so this
// list, not the object, carries the field order.
const QStringList &AppPreferenceDTO::codingKeys()
{
    static const QStringList keys{
        kId, kUserId, QStringLiteral("bundle_id"), QStringLiteral("app_name"), kCategory, kCreatedAt, kUpdatedAt};
    return keys;
}

QJsonObject AppPreferenceDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    writeIds(o, id, userId);
    // Text fields are inserted as they are; an empty string is still written, never left out.
    o.insert(QStringLiteral("bundle_id"), bundleId);
    o.insert(QStringLiteral("app_name"), appName);
    o.insert(kCategory, category);
    writeStamps(o, createdAt, updatedAt, coding);
    return o;
}

// Every field here is required, so a row missing any key, such as "app_name", fails as a whole
// rather than yielding a partial row.
AppPreferenceDTO AppPreferenceDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    AppPreferenceDTO row;
    readIds(row, o);
    row.bundleId = json::requiredString(o, QStringLiteral("bundle_id"));
    row.appName = json::requiredString(o, QStringLiteral("app_name"));
    row.category = json::requiredString(o, kCategory);
    readStamps(row, o, coding);
    return row;
}

// --- SavedLocationDTO

const QString SavedLocationDTO::kTable = QStringLiteral("saved_locations");

const QStringList &SavedLocationDTO::codingKeys()
{
    static const QStringList keys{kId,
                                  kUserId,
                                  QStringLiteral("name"),
                                  QStringLiteral("latitude"),
                                  QStringLiteral("longitude"),
                                  QStringLiteral("radius"),
                                  kCategory,
                                  kCreatedAt,
                                  kUpdatedAt};
    return keys;
}

QJsonObject SavedLocationDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    writeIds(o, id, userId);
    o.insert(QStringLiteral("name"), name);
    // Unlike the text fields, the three doubles pass through rowjson::number with their column
    // name; the header gives RowEncodingError as what toJson throws.
    o.insert(QStringLiteral("latitude"), rowjson::number(latitude, QStringLiteral("latitude")));
    o.insert(QStringLiteral("longitude"), rowjson::number(longitude, QStringLiteral("longitude")));
    o.insert(QStringLiteral("radius"), rowjson::number(radius, QStringLiteral("radius")));
    o.insert(kCategory, category);
    writeStamps(o, createdAt, updatedAt, coding);
    return o;
}

SavedLocationDTO SavedLocationDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    SavedLocationDTO row;
    readIds(row, o);
    row.name = json::requiredString(o, QStringLiteral("name"));
    // The coordinates and radius must be present as numbers; there is no fallback to 0 as the
    // session durations have.
    row.latitude = json::requiredDouble(o, QStringLiteral("latitude"));
    row.longitude = json::requiredDouble(o, QStringLiteral("longitude"));
    row.radius = json::requiredDouble(o, QStringLiteral("radius"));
    row.category = json::requiredString(o, kCategory);
    readStamps(row, o, coding);
    return row;
}

// --- FocusScoreDTO

const QString FocusScoreDTO::kTable = QStringLiteral("focus_scores");

const QStringList &FocusScoreDTO::codingKeys()
{
    static const QStringList keys{kId,        kUserId,   kDate, QStringLiteral("score"), QStringLiteral("breakdown"),
                                  kCreatedAt, kUpdatedAt};
    return keys;
}

QJsonObject FocusScoreDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    writeIds(o, id, userId);
    o.insert(kDate, rowjson::date(date, coding));
    o.insert(QStringLiteral("score"), score);
    // The breakdown map is copied entry by entry into a nested object of text values; an empty map
    // still writes "breakdown" as {}.
    QJsonObject map;
    for (auto it = breakdown.constBegin(); it != breakdown.constEnd(); ++it)
        map.insert(it.key(), it.value());
    o.insert(QStringLiteral("breakdown"), map);
    writeStamps(o, createdAt, updatedAt, coding);
    return o;
}

FocusScoreDTO FocusScoreDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    FocusScoreDTO row;
    readIds(row, o);
    row.date = rowjson::requiredDate(o, kDate, coding);
    row.score = json::requiredInteger(o, QStringLiteral("score"));
    // requiredTextMap expects the nested object back, so "breakdown" must be present even for an
    // empty map.
    row.breakdown = rowjson::requiredTextMap(o, QStringLiteral("breakdown"));
    readStamps(row, o, coding);
    return row;
}

// --- AIInsightDTO

const QString AIInsightDTO::kTable = QStringLiteral("ai_insights");

const QStringList &AIInsightDTO::codingKeys()
{
    static const QStringList keys{kId,
                                  kUserId,
                                  QStringLiteral("insight_type"),
                                  QStringLiteral("insight_key"),
                                  kDate,
                                  QStringLiteral("text"),
                                  kCreatedAt,
                                  kUpdatedAt};
    return keys;
}

QJsonObject AIInsightDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    writeIds(o, id, userId);
    o.insert(QStringLiteral("insight_type"), insightType);
    // json::putOptional takes the optional key as it stands, and optionalString reads it back,
    // making insight_key the only field of these rows that may be missing.
    json::putOptional(o, QStringLiteral("insight_key"), insightKey);
    o.insert(kDate, rowjson::date(date, coding));
    o.insert(QStringLiteral("text"), text);
    writeStamps(o, createdAt, updatedAt, coding);
    return o;
}

AIInsightDTO AIInsightDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    AIInsightDTO row;
    readIds(row, o);
    row.insightType = json::requiredString(o, QStringLiteral("insight_type"));
    // An absent insight_key gives an empty optional here instead of failing the decode.
    row.insightKey = json::optionalString(o, QStringLiteral("insight_key"));
    row.date = rowjson::requiredDate(o, kDate, coding);
    row.text = json::requiredString(o, QStringLiteral("text"));
    readStamps(row, o, coding);
    return row;
}

// --- WebsitePreferenceDTO

const QString WebsitePreferenceDTO::kTable = QStringLiteral("website_preferences");

const QStringList &WebsitePreferenceDTO::codingKeys()
{
    // The shortest row: only the domain and its category sit between the ids and the timestamps.
    static const QStringList keys{kId, kUserId, QStringLiteral("domain"), kCategory, kCreatedAt, kUpdatedAt};
    return keys;
}

QJsonObject WebsitePreferenceDTO::toJson(DateCoding coding) const
{
    QJsonObject o;
    writeIds(o, id, userId);
    o.insert(QStringLiteral("domain"), domain);
    o.insert(kCategory, category);
    writeStamps(o, createdAt, updatedAt, coding);
    return o;
}

WebsitePreferenceDTO WebsitePreferenceDTO::fromJson(const QJsonObject &o, DateCoding coding)
{
    WebsitePreferenceDTO row;
    readIds(row, o);
    // As with the app preference row, domain and category are both required text.
    row.domain = json::requiredString(o, QStringLiteral("domain"));
    row.category = json::requiredString(o, kCategory);
    readStamps(row, o, coding);
    return row;
}

} // namespace tamlo
