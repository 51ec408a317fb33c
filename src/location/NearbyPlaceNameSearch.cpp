/*
 * Finds a human name for the place at a fix by chaining up to three asynchronous lookups.
 * findNearbyPlaceName packs the request into a shared Call. searchOpenStreetMap sends a bounded
 * address search and reads the reply with selectOpenStreetMapResult; searchMapKit and
 * searchMapKitAlternative then run map searches whose items chooseMapItemName filters by distance.
 * Each callback holds the Call by shared pointer, so it lives while any stage is pending, and
 * Call::finish runs the completion at most once. Every request is given m_lifetime as its context
 * object.
 */
#include "location/NearbyPlaceNameSearch.h"

#include "location/NominatimReverseGeocoder.h"
#include "location/OpenStreetMapClient.h"
#include "platform/Log.h"
#include "platform/RegularExpression.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <cmath>
#include <limits>

namespace tamlo {

namespace {

// Only 1st to 15th are spelled out; "16th" and above stay as digits.
const std::pair<const char *, const char *> kOrdinals[] = {
    {"1st", "First"},     {"2nd", "Second"},   {"3rd", "Third"},       {"4th", "Fourth"},      {"5th", "Fifth"},
    {"6th", "Sixth"},     {"7th", "Seventh"},  {"8th", "Eighth"},      {"9th", "Ninth"},       {"10th", "Tenth"},
    {"11th", "Eleventh"}, {"12th", "Twelfth"}, {"13th", "Thirteenth"}, {"14th", "Fourteenth"}, {"15th", "Fifteenth"},
};

const QString kMapQuery = QStringLiteral("restaurant hotel cafe business store");
const QString kUnknown = QStringLiteral("Unknown");

// Spaces and tabs only, not line breaks.
QString trimBlanks(const QString &text)
{
    // QString::trimmed strips every kind of whitespace, but this helper keeps line breaks and
    // other whitespace.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool startsWithNumber(const QString &trimmed)
{
    // QChar::isNumber accepts any Unicode number character, not only ASCII digits.
    return !trimmed.isEmpty() && trimmed.at(0).isNumber();
}

std::optional<QString> stringMember(const QJsonObject &o, const QString &key)
{
    // A member that is missing or not a string, such as a number, gives nothing.
    const QJsonValue v = o.value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

bool isPointOfInterest(const QJsonObject &result)
{
    // Example: class "shop" with type "cafe" counts through the type test, and an address object
    // with an "amenity" key counts whatever its class.
    const QJsonObject address = result.value(QStringLiteral("address")).toObject();
    if (address.contains(QStringLiteral("tourism")) || address.contains(QStringLiteral("amenity")))
        return true;
    const QString cls = stringMember(result, QStringLiteral("class")).value_or(QString());
    if (cls == QLatin1String("tourism") || cls == QLatin1String("amenity"))
        return true;
    const QString type = stringMember(result, QStringLiteral("type")).value_or(QString());
    for (const char *poi : {"hotel", "cafe", "restaurant", "library", "office"}) {
        if (type == QLatin1String(poi))
            return true;
    }
    return false;
}

std::optional<QString> nameOf(const QJsonObject &result)
{
    // Example: the name " 12 Main St" trims to text starting with a digit, so display_name "Green
    // Room, 12 Main St, Oakland" gives "Green Room".
    std::optional<QString> name = stringMember(result, QStringLiteral("name"));
    if (name) {
        const QString trimmed = trimBlanks(*name);
        if (!trimmed.isEmpty() && !startsWithNumber(trimmed))
            return name; // exactly as received
    }
    const std::optional<QString> display = stringMember(result, QStringLiteral("display_name"));
    if (!display)
        return std::nullopt;
    // section takes the text before the first comma, or the whole display name when there is no
    // comma.
    const QString firstPiece = trimBlanks(display->section(QLatin1Char(','), 0, 0));
    if (firstPiece.isEmpty() || startsWithNumber(firstPiece))
        return std::nullopt;
    return firstPiece;
}

} // namespace

QString normalizeStreetName(const QString &text)
{
    QString result = text;
    for (const auto &[ordinal, word] : kOrdinals) {
        try {
            // The word boundaries leave "21st" and "1stly" untouched, because no boundary falls
            // between "2" and "1" or before "ly"; the replacement is always capitalised, so "1ST"
            // becomes "First".
            const QRegularExpression expression = makeRegularExpression(
                QStringLiteral("\\b%1\\b").arg(QLatin1String(ordinal)), QRegularExpression::CaseInsensitiveOption);
            result.replace(expression, QLatin1String(word));
        } catch (const RegularExpressionError &) {
            continue; // a pattern that does not compile is left out
        }
    }
    // Only " Ave" followed by a space or comma changes, so "Avenue" and "Avery" are kept; case is
    // ignored, so " ave " also becomes " Avenue ".
    result.replace(QStringLiteral(" Ave "), QStringLiteral(" Avenue "), Qt::CaseInsensitive);
    result.replace(QStringLiteral(" Ave,"), QStringLiteral(" Avenue,"), Qt::CaseInsensitive);
    // Example: "5th Ave" is "Fifth Ave" after the loop, then its last four characters " Ave" are
    // replaced by " Avenue".
    if (result.endsWith(QStringLiteral(" Ave"), Qt::CaseInsensitive))
        result = result.left(result.size() - 4) + QStringLiteral(" Avenue");
    return result;
}

QString buildSearchAddress(const Placemark &placemark)
{
    QString street;
    // A house number without a thoroughfare is dropped.
    if (placemark.subThoroughfare && placemark.thoroughfare)
        street = *placemark.subThoroughfare + QLatin1Char(' ') + *placemark.thoroughfare;
    else if (placemark.thoroughfare)
        street = *placemark.thoroughfare;
    // Example: house number "12", thoroughfare "3rd Ave", locality "Portland", area "OR" and
    // postal code "97201" give "12 Third Avenue, Portland, OR, 97201".
    street = normalizeStreetName(street);

    QStringList parts;
    if (!street.isEmpty())
        parts << street;
    // Taken as they are, even when empty.
    for (const std::optional<QString> &part :
         {placemark.locality, placemark.administrativeArea, placemark.postalCode}) {
        if (part)
            parts << *part;
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> selectOpenStreetMapResult(const QByteArray &data, double latitude, double longitude)
{
    if (data.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Malformed JSON, a non-array document, an empty array or any element that is not an object
    // all give nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return std::nullopt;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt; // not an array of objects
    }

    const LocationCoordinate fix{latitude, longitude};
    std::optional<QJsonObject> chosen;
    double chosenDistance = std::numeric_limits<double>::infinity();
    for (const QJsonValue &value : array) {
        const QJsonObject result = value.toObject();
        const QJsonValue lat = result.value(QStringLiteral("lat"));
        const QJsonValue lon = result.value(QStringLiteral("lon"));
        // Coordinates are read only from strings; a result with numeric lat or lon is skipped.
        const std::optional<double> resultLatitude =
            lat.isString() ? parseCoordinateText(lat.toString()) : std::nullopt;
        const std::optional<double> resultLongitude =
            lon.isString() ? parseCoordinateText(lon.toString()) : std::nullopt;
        if (!resultLatitude || !resultLongitude)
            continue;
        const double distance = distanceMeters(fix, {*resultLatitude, *resultLongitude});
        // The negated comparison also skips a NaN distance.
        if (!(distance < NearbyPlaceNameSearch::kNearMeters))
            continue;
        // Example: a shop at 40 m comes first and is kept, a cafe at 20 m then replaces it, and a
        // later plain result at 10 m is ignored because something is already chosen.
        if (isPointOfInterest(result)) {
            if (distance < chosenDistance) {
                chosen = result;
                chosenDistance = distance;
            }
        } else if (!chosen) {
            chosen = result;
            chosenDistance = distance;
        }
    }
    // When nothing qualified, the first result is named even if it is far away or has no
    // coordinates.
    return nameOf(chosen.value_or(array.first().toObject()));
}

std::optional<QString> chooseMapItemName(const QList<MapItem> &items, const LocationCoordinate &fix, bool closeFirst)
{
    // Both comparisons are strict: an item exactly at the limit is excluded, and an equally near
    // later item never replaces an earlier one.
    const auto nearest = [&](double limit) -> const MapItem * {
        const MapItem *best = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const MapItem &item : items) {
            // Items without a location are never chosen.
            if (!item.placemark.location)
                continue;
            const double distance = distanceMeters(fix, *item.placemark.location);
            if (distance < limit && distance < bestDistance) {
                best = &item;
                bestDistance = distance;
            }
        }
        return best;
    };
    const MapItem *item = closeFirst ? nearest(NearbyPlaceNameSearch::kCloseMeters) : nullptr;
    if (!item)
        item = nearest(NearbyPlaceNameSearch::kNearMeters);
    if (!item)
        return std::nullopt;
    // The item's own name is returned even when it is empty.
    if (item->name)
        return item->name;
    if (item->placemark.name)
        return item->placemark.name;
    // A close item with neither name still counts as found, so stage 3 does not run after stage 2
    // returns this word.
    return kUnknown;
}

struct NearbyPlaceNameSearch::Call
{
    QString address;
    LocationCoordinate fix;
    Location::PlaceType placeType = Location::PlaceType::other;
    QPointer<QObject> component;
    Completion completion;

    // std::exchange empties completion before the call, so a second or reentrant finish does
    // nothing; the local copy keeps the function alive while it runs.
    void finish(std::optional<QString> name)
    {
        if (!completion)
            return;
        const Completion done = std::exchange(completion, nullptr);
        done(std::move(name));
    }
};

// m_lifetime is a bare QObject owned by this search and passed as the context of every request.
NearbyPlaceNameSearch::NearbyPlaceNameSearch(OpenStreetMapClient &openStreetMap,
                                             std::unique_ptr<LocalPlaceSearch> mapSearch)
    : m_openStreetMap(openStreetMap)
    , m_mapSearch(std::move(mapSearch))
    , m_lifetime(std::make_unique<QObject>())
{}

NearbyPlaceNameSearch::~NearbyPlaceNameSearch() = default;

QString NearbyPlaceNameSearch::alternativeQuery(Location::PlaceType placeType)
{
    switch (placeType) {
    case Location::PlaceType::work:
        return QStringLiteral("office building");
    case Location::PlaceType::cafe:
        return QStringLiteral("cafe coffee");
    case Location::PlaceType::hotel:
        return QStringLiteral("hotel");
    case Location::PlaceType::library:
        return QStringLiteral("library");
    case Location::PlaceType::home:
    case Location::PlaceType::other:
        return QStringLiteral("business");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("business");
}

void NearbyPlaceNameSearch::findNearbyPlaceName(const QString &address, double latitude, double longitude,
                                                Location::PlaceType placeType, QObject *component,
                                                Completion completion)
{
    // Only the stage callbacks hold copies of this pointer, which keeps the Call alive across the
    // asynchronous replies.
    auto call = std::make_shared<Call>();
    call->address = address;
    call->fix = {latitude, longitude};
    call->placeType = placeType;
    call->component = component;
    call->completion = std::move(completion);
    searchOpenStreetMap(call);
}

void NearbyPlaceNameSearch::searchOpenStreetMap(const std::shared_ptr<Call> &call)
{
    const double latitude = call->fix.latitude;
    const double longitude = call->fix.longitude;
    // The box is min longitude, min latitude, max longitude, max latitude, each 0.0005 degrees
    // from the fix; with bounded set to 1, the service returns only results inside it.
    const QString viewBox = QStringList{OpenStreetMapClient::decimalText(longitude - kViewBoxDegrees),
                                        OpenStreetMapClient::decimalText(latitude - kViewBoxDegrees),
                                        OpenStreetMapClient::decimalText(longitude + kViewBoxDegrees),
                                        OpenStreetMapClient::decimalText(latitude + kViewBoxDegrees)}
                                .join(QLatin1Char(','));
    const OpenStreetMapClient::QueryItems query{
        {QStringLiteral("q"), call->address},
        {QStringLiteral("format"), QStringLiteral("json")},
        {QStringLiteral("limit"), QStringLiteral("20")},
        {QStringLiteral("bounded"), QStringLiteral("1")},
        {QStringLiteral("viewbox"), viewBox},
        {QStringLiteral("addressdetails"), QStringLiteral("1")},
    };
    m_openStreetMap.get(QStringLiteral("/search"), query, m_lifetime.get(),
                        [this, call](OpenStreetMapClient::Result result) {
                            // A failed request leaves the name empty and counts as no result.
                            std::optional<QString> name;
                            if (const auto *reply = std::get_if<OpenStreetMapClient::Reply>(&result))
                                name = selectOpenStreetMapResult(reply->body, call->fix.latitude, call->fix.longitude);
                            if (name) {
                                TAMLO_DEBUG(QStringLiteral("Place name from the OpenStreetMap search"));
                                call->finish(name);
                                return;
                            }
                            // Once the component is gone the completion still runs, with nothing,
                            // but the map searches are skipped.
                            if (!call->component) {
                                call->finish(std::nullopt);
                                return;
                            }
                            searchMapKit(call);
                        });
}

void NearbyPlaceNameSearch::searchMapKit(const std::shared_ptr<Call> &call)
{
    m_mapSearch->search(kMapQuery, call->fix, kNearMeters, m_lifetime.get(),
                        [this, call](LocalPlaceSearch::Result result) {
                            // An error and an empty pick both move on to stage 3.
                            if (const auto *error = std::get_if<LocalSearchError>(&result)) {
                                TAMLO_DEBUG(QStringLiteral("Map search failed: %1").arg(error->description));
                                searchMapKitAlternative(call);
                                return;
                            }
                            const std::optional<QString> name =
                                chooseMapItemName(std::get<QList<MapItem>>(result), call->fix, /*closeFirst=*/true);
                            if (!name) {
                                searchMapKitAlternative(call);
                                return;
                            }
                            call->finish(name);
                        });
}

void NearbyPlaceNameSearch::searchMapKitAlternative(const std::shared_ptr<Call> &call)
{
    // The service is asked for 75 m, but chooseMapItemName with closeFirst false keeps only items
    // under 50 m.
    constexpr double span = 75;
    m_mapSearch->search(alternativeQuery(call->placeType), call->fix, span, m_lifetime.get(),
                        [call](LocalPlaceSearch::Result result) {
                            if (const auto *error = std::get_if<LocalSearchError>(&result)) {
                                TAMLO_DEBUG(QStringLiteral("Map search failed: %1").arg(error->description));
                                call->finish(std::nullopt);
                                return;
                            }
                            call->finish(chooseMapItemName(std::get<QList<MapItem>>(result), call->fix,
                                                           /*closeFirst=*/false));
                        });
}

} // namespace tamlo
