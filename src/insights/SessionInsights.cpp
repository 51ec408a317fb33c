// The five builders of the banner shown after a finished session.
#include "insights/BannerTerms.h"
#include "insights/InsightMetrics.h"
#include "insights/NotificationManager.h"
#include "platform/Clock.h"

#include <vector>

namespace tamlo {

namespace {

// A session or a group counts as longer when its duration, average or median reaches 1.25 times
// the comparison: against 40 minutes, 50 qualifies and 49 does not.
constexpr double kLongerRatio = 1.25;
// Shorter means at most 0.75 times the comparison: against 40 minutes, 30 qualifies.
constexpr double kShorterRatio = 0.75;
// Entry times are better when lower, so faster means about 0.8 times the comparison or less; the
// location check accepts equality, the entry-speed check does not.
constexpr double kFasterRatio = 0.8;

// Drops every entry sharing the session's id, so the session never counts toward its own baseline;
// the order of history is kept.
QList<FocusSession> otherSessions(const FocusSession &session, const QList<FocusSession> &history)
{
    QList<FocusSession> others;
    for (const FocusSession &candidate : history) {
        if (candidate.id != session.id)
            others.append(candidate);
    }
    return others;
}

// The activeDuration of each session, in list order; reserving up front avoids regrowth.
std::vector<double> durations(const QList<FocusSession> &sessions)
{
    std::vector<double> values;
    values.reserve(size_t(sessions.size()));
    for (const FocusSession &session : sessions)
        values.push_back(session.activeDuration);
    return values;
}

// The times to deep1 of the sessions that reached it.
std::vector<double> entryTimes(const QList<FocusSession> &sessions)
{
    std::vector<double> values;
    for (const FocusSession &session : sessions) {
        // Sessions that never reached deep1 are skipped, so the result can be shorter than its
        // input and callers check its size.
        if (session.timeToDeep1)
            values.push_back(*session.timeToDeep1);
    }
    return values;
}

QString minutesText(double seconds)
{
    return QString::number(wholeMinutes(seconds));
}

} // namespace

// Needs three other sessions at this place and three at other named places; a longer average stay
// here is reported first, a faster entry into deep focus second, and otherwise there is no banner.
std::optional<InsightNotification> NotificationManager::locationPatternInsight(const FocusSession &session,
                                                                               const QList<FocusSession> &history) const
{
    // An empty place name is treated like no place at all.
    if (!session.location || session.location->isEmpty())
        return std::nullopt;
    const QString &place = *session.location;

    QList<FocusSession> here;
    for (const FocusSession &other : otherSessions(session, history)) {
        // Comparing the optional with the string never matches an absent location.
        if (other.location == place)
            here.append(other);
    }
    if (here.size() < 3)
        return std::nullopt;
    QList<FocusSession> elsewhere;
    // Scanning the whole history is harmless here: the session itself is at place and fails the
    // test.
    for (const FocusSession &other : history) {
        if (other.location && !other.location->isEmpty() && *other.location != place)
            elsewhere.append(other);
    }
    if (elsewhere.size() < 3)
        return std::nullopt;

    const QString title = QStringLiteral("Location pattern");
    const double hereMean = meanOf(durations(here));
    const double elsewhereMean = meanOf(durations(elsewhere));
    // With 50 minutes here and 40 elsewhere, 50 >= 1.25 × 40, so the longer-stay banner is
    // returned.
    if (hereMean >= kLongerRatio * elsewhereMean) {
        return makeNotification(NotificationType::sessionInsight, title,
                                QStringLiteral("You tend to go longer at ") + place +
                                    QStringLiteral(" than at other places (") + minutesText(hereMean) +
                                    QStringLiteral("m vs ") + minutesText(elsewhereMean) +
                                    QStringLiteral("m average)."));
    }

    // The entry comparison is only made for a session that reached deep focus itself.
    if (!session.timeToDeep1)
        return std::nullopt;
    // Only sessions that reached deep1 give an entry time, so either side can drop below two even
    // with three sessions.
    const std::vector<double> hereEntry = entryTimes(here);
    const std::vector<double> elsewhereEntry = entryTimes(elsewhere);
    if (hereEntry.size() < 2 || elsewhereEntry.size() < 2)
        return std::nullopt;
    const double hereEntryMean = meanOf(hereEntry);
    const double elsewhereEntryMean = meanOf(elsewhereEntry);
    // Written as a negation, so any false comparison, NaN included, gives no banner; with 600
    // seconds elsewhere, the mean here must be at most 480.
    if (!(hereEntryMean <= kFasterRatio * elsewhereEntryMean))
        return std::nullopt;
    return makeNotification(NotificationType::sessionInsight, title,
                            QStringLiteral("You ramp into deep focus faster at ") + place +
                                QStringLiteral(" than at other places (") + minutesText(hereEntryMean) +
                                QStringLiteral("m vs ") + minutesText(elsewhereEntryMean) +
                                QStringLiteral("m average)."));
}

// Same scheme as the location check, keyed on primaryCategory, with a longer or a shorter outcome
// and no entry comparison.
std::optional<InsightNotification> NotificationManager::activityPatternInsight(const FocusSession &session,
                                                                               const QList<FocusSession> &history) const
{
    if (!session.primaryCategory)
        return std::nullopt;
    const AppCategory category = *session.primaryCategory;

    QList<FocusSession> same;
    for (const FocusSession &other : otherSessions(session, history)) {
        if (other.primaryCategory == category)
            same.append(other);
    }
    if (same.size() < 3)
        return std::nullopt;
    QList<FocusSession> others;
    // The session's own category equals category, so scanning the full history never adds it here.
    for (const FocusSession &other : history) {
        if (other.primaryCategory && *other.primaryCategory != category)
            others.append(other);
    }
    if (others.size() < 3)
        return std::nullopt;

    const QString title = QStringLiteral("Activity pattern");
    const double sameMean = meanOf(durations(same));
    const double othersMean = meanOf(durations(others));
    if (sameMean >= kLongerRatio * othersMean) {
        return makeNotification(NotificationType::sessionInsight, title,
                                QStringLiteral("Your ") + categoryText(category) +
                                    QStringLiteral(" sessions run longer than your other activities (") +
                                    minutesText(sameMean) + QStringLiteral("m vs ") + minutesText(othersMean) +
                                    QStringLiteral("m average)."));
    }
    // Against 40 minutes elsewhere: 50 or more reads as longer, 30 or less as shorter bursts, and
    // anything between gives no banner.
    if (sameMean <= kShorterRatio * othersMean) {
        return makeNotification(NotificationType::sessionInsight, title,
                                QStringLiteral("You tend to do ") + categoryText(category) +
                                    QStringLiteral(" in shorter bursts (averaging ") + minutesText(sameMean) +
                                    QStringLiteral(" minutes)."));
    }
    return std::nullopt;
}

std::optional<InsightNotification> NotificationManager::sessionLengthInsight(const FocusSession &session,
                                                                             const QList<FocusSession> &history) const
{
    // An early exit over the whole history, the session included if present; the binding test is
    // the window below.
    if (history.size() < 5)
        return std::nullopt;
    // The window ends at the clock's now, not at the session's start.
    const QDateTime windowStart = fourteenDaysBefore(m_clock.now());
    QList<FocusSession> recent;
    for (const FocusSession &other : otherSessions(session, history)) {
        if (other.startTime >= windowStart)
            recent.append(other);
    }
    if (recent.size() < 5)
        return std::nullopt;

    // A median, so one very long outlier among the recent sessions moves the bar little; with a
    // 40-minute median the session needs 50 minutes.
    const double median = medianOf(durations(recent));
    if (session.activeDuration < kLongerRatio * median)
        return std::nullopt;
    return makeNotification(NotificationType::sessionInsight, QStringLiteral("Session insight"),
                            pickOne({QStringLiteral("This session ran longer than most of your recent focus sessions."),
                                     QStringLiteral("You don't usually go this long \u2014 something here worked."),
                                     QStringLiteral("Longer than your typical ") + minutesText(median) +
                                         QStringLiteral("-minute sessions.")}));
}

std::optional<InsightNotification> NotificationManager::entrySpeedInsight(const FocusSession &session,
                                                                          const QList<FocusSession> &history) const
{
    if (!session.timeToDeep1)
        return std::nullopt;
    const double entry = *session.timeToDeep1;

    QList<FocusSession> reached;
    for (const FocusSession &other : otherSessions(session, history)) {
        if (other.timeToDeep1)
            reached.append(other);
    }
    // Since recent is drawn from reached, the window test below is the binding one; this only
    // exits before the clock is read.
    if (reached.size() < 3)
        return std::nullopt;
    const QDateTime windowStart = fourteenDaysBefore(m_clock.now());
    QList<FocusSession> recent;
    for (const FocusSession &other : reached) {
        if (other.startTime >= windowStart)
            recent.append(other);
    }
    if (recent.size() < 3)
        return std::nullopt;

    // Every recent session has an entry time, so this list holds at least three values.
    const double median = medianOf(entryTimes(recent));
    // Strictly below: with a 10-minute median, exactly 8 minutes gives no banner, unlike the
    // location check.
    if (!(entry < kFasterRatio * median))
        return std::nullopt;
    return makeNotification(NotificationType::sessionInsight, QStringLiteral("Entry speed"),
                            pickOne({QStringLiteral("You settled into deep focus faster than usual this time."),
                                     QStringLiteral("You got into it quicker than you typically do."),
                                     QStringLiteral("Reached deep focus in ") + minutesText(entry) +
                                         QStringLiteral(" minutes \u2014 faster than your usual ") +
                                         minutesText(median) + QStringLiteral(" minutes.")}));
}

// Needs no history; a session that is both deep and fragmented gets the deep banner because that
// test runs first.
std::optional<InsightNotification> NotificationManager::sessionQualityInsight(const FocusSession &session) const
{
    if (isDeepSession(session)) {
        return makeNotification(NotificationType::sessionInsight, QStringLiteral("Session quality"),
                                pickOne({QStringLiteral("This session stayed mostly deep."),
                                         QStringLiteral("You spent most of this session in sustained deep focus.")}));
    }
    if (session.wasFragmented) {
        return makeNotification(NotificationType::sessionInsight, QStringLiteral("Session pattern"),
                                pickOne({QStringLiteral("This session had more interruptions than usual."),
                                         QStringLiteral("This session was more fragmented than typical.")}));
    }
    return std::nullopt;
}

} // namespace tamlo
