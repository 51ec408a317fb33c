#pragma once

#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// An application that has been in front.
struct TrackedApp
{
    QString id;               // the bundle identifier; identifies the entry in lists
    QString name;             // the application's localized name
    QString bundleIdentifier; // "unknown" when the application has none
    AppCategory category = AppCategory::other;
    QDateTime startTime;  // when it last came to the front (or its app session restarted)
    double totalTime = 0; // seconds of its closed app sessions; the running one is not included

    friend bool operator==(const TrackedApp &, const TrackedApp &) = default;
};

// One uninterrupted stretch of one application in front.
struct AppSession
{
    QUuid id;
    TrackedApp app; // a copy taken when the app session opened
    QDateTime startTime;
    std::optional<QDateTime> endTime; // absent while the app session runs

    friend bool operator==(const AppSession &, const AppSession &) = default;
};

} // namespace tamlo
