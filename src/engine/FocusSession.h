#pragma once

#include "engine/FocusLevel.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tamlo {

// True when the name contains (case-insensitively) one of the operating system's
// own process names, which stay out of application statistics.
bool isSystemProcess(const QString &name);

// One usage key's share of a session.
struct AppShare
{
    QString name;
    double percentage = 0; // of all recorded seconds

    friend bool operator==(const AppShare &, const AppShare &) = default;
};

// The record of one finished focus session. Nothing changes after creation except
// lastSyncedAt. Constructed memberwise (aggregate initialisation, fields in order).
struct FocusSession
{
    QUuid id;
    QDateTime startTime;
    QDateTime endTime;
    double activeDuration = 0;         // weighted active seconds, pauses excluded
    std::optional<double> timeToDeep1; // seconds from start to the first deep1
    FocusLevel maxLevel = FocusLevel::idle;
    std::optional<AppCategory> primaryCategory;
    std::optional<QString> primaryApp;
    std::optional<QMap<QString, double>> appUsageBreakdown; // usage key -> seconds
    std::optional<QString> location;
    bool wasFragmented = false;
    double breakTime = 0; // seconds of the pauses the session continued after
    int breakCount = 0;
    std::optional<QString> detectedPlaceId;
    std::optional<QString> detectedPlaceName;
    std::optional<QString> detectedAddress;
    std::optional<double> detectedLat;
    std::optional<double> detectedLng;
    std::optional<QString> detectedCategory;
    std::optional<QString> userPlaceIdOverride;
    std::optional<QString> userPlaceNameOverride;
    std::optional<QString> userCategoryOverride;
    std::optional<QString> finalPlaceId;
    std::optional<QString> finalPlaceName;
    std::optional<QString> finalCategory; // lower-case place category identifier
    std::optional<double> finalLat;
    std::optional<double> finalLng;
    std::optional<QString> finalAddress;
    std::optional<QDateTime> lastSyncedAt;

    friend bool operator==(const FocusSession &, const FocusSession &) = default;

    // JSON form: keys are the field names, dates seconds since 1970, absent
    // optionals left out. fromJson throws json::DecodeError for a record that does
    // not decode (missing or null required key, wrong type, level outside 0 to 4,
    // unknown category).
    QJsonObject toJson() const;
    static FocusSession fromJson(const QJsonObject &object);

    // "Peak", "Focused", "Fragmented", "Good" or "Warm Up".
    QString qualityLabel() const;

    // The category the record knows a usage key's application had in front: the
    // primary category for the primary application, nothing for the other keys.
    std::optional<AppCategory> categoryInFront(const QString &key) const;
    // The category of one of the record's usage keys as the engine sorted it
    // (categoryOrInFront of its category by name and categoryInFront).
    AppCategory usageKeyCategory(const QString &key) const;

    // The category with the most time, leaving out other and categories under 5 %
    // of the recorded time; primaryCategory when nothing was recorded.
    std::optional<AppCategory> dominantCategory() const;

    // The usage key of the given category with the most seconds, system processes left out.
    std::optional<QString> topApp(AppCategory category) const;

    // At most three usage keys with the most seconds and their share of all seconds.
    std::vector<AppShare> topApps() const;
};

} // namespace tamlo
