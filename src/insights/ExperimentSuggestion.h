#pragma once

#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One small change to try, drawn from the sessions of the last 14 days.
// Identified by its id; constructed memberwise.
struct ExperimentSuggestion
{
    enum class ExperimentType {
        locationBased,
        activityBased,
        timeBased,
    };

    QUuid id;
    QString message;
    ExperimentType suggestionType = ExperimentType::locationBased;
    std::optional<QString> location;     // absent for time-based suggestions
    std::optional<AppCategory> category; // absent when a time-based one found no category
    QDateTime timestamp;

    friend bool operator==(const ExperimentSuggestion &, const ExperimentSuggestion &) = default;
};

// The part of the day of a local hour: "morning" (6 to 11), "afternoon" (12 to 16),
// "evening" (every other hour).
QString partOfDay(int hour);

// The three builders, each over the sessions of the history that started in the
// last 14 days before now. Places and categories are examined in the order they
// first appear in the history, parts of the day as morning, afternoon, evening; of
// tied most frequent keys the first met wins. Pure; main thread or any other.

// An activity that ran at least 1.2 times longer at its most frequent place than
// elsewhere: do it there again.
std::optional<ExperimentSuggestion> locationExperiment(const QList<FocusSession> &history, const QDateTime &now);

// An activity that lasts at least 1.2 times longer at the place where it is done
// most often than at its other places.
std::optional<ExperimentSuggestion> categoryAtLocationExperiment(const QList<FocusSession> &history,
                                                                 const QDateTime &now);

// The part of the day whose sessions (three or more) last longest, at least 1.2
// times the other parts' mean.
std::optional<ExperimentSuggestion> timeOfDayExperiment(const QList<FocusSession> &history, const QDateTime &now);

// Nothing within an hour after the last dismissal or for fewer than 5 sessions;
// otherwise the first suggestion of the three builders, in the order above.
std::optional<ExperimentSuggestion> generateExperimentSuggestion(const QList<FocusSession> &history,
                                                                 const QDateTime &now,
                                                                 const std::optional<QDateTime> &lastDismissTime);

} // namespace tamlo
