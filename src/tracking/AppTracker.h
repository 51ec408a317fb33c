#pragma once

#include "tracking/AppCategory.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tamlo {

// Follows the application in front. For now this holds the pure sorting rules that
// every component uses; they are static and callable from any thread.
class AppTracker
{
public:
    // The category of an application: the built-in bundle table when the exact
    // bundle identifier is listed, else the ordered keyword rules on the name.
    static AppCategory categorize(const QString &name, const std::optional<QString> &bundleId = std::nullopt);

    // True for applications in which a person watches, reads or listens for long
    // stretches without touching keyboard or mouse (video, courses, documents,
    // podcasts, slides).
    static bool isContentConsumptionApp(const QString &bundleId, const QString &name);

    // The built-in table from exact (case-sensitive) bundle identifier to category.
    static const QHash<QString, AppCategory> &bundleCategories();
};

} // namespace tamlo
