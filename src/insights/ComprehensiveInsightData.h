#pragma once

#include "engine/FocusSession.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace tamlo {

// The metrics block sent with every request for an AI insight, its members and the
// working records they are computed from. The builders are pure: they read the
// sessions, the preferences and the current locale and time zone, nothing else
// (WeeklyTrends also asks the clock for now). None fails; an empty list gives a
// result of zeros and empty dictionaries.
//
// JSON: keys are the field names; empty dictionaries and lists are written as {}
// and [], absent optionals are left out. toJson throws InsightEncodingError when a
// decimal anywhere in the record is NaN or infinite.

using IntegerDictionary = QMap<QString, qint64>;
using DecimalDictionary = QMap<QString, double>;

// Lower-cased application name -> 1 (productive) or -1 (distracting). A value of 1
// or more counts as productive.
using AppPreferences = QHash<QString, qint64>;

class InsightEncodingError : public std::runtime_error
{
public:
    explicit InsightEncodingError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// One stretch of use of one application, laid out from a session.
struct AppSessionData
{
    QString appName;
    QString bundleId; // the name lower-cased, blanks replaced by "."
    QDateTime startTime;
    double duration = 0;             // seconds
    std::optional<QString> category; // the session's primary category, stored text
};

// The stretches of the sessions in list order: one per breakdown entry laid end to
// end from the session's start, else one for the primary application, else none.
QList<AppSessionData> appSessionStretches(const QList<FocusSession> &sessions);

// The per-hour figures of one calendar day. Hour keys are "0" to "23".
struct HourlyFocusData
{
    QDateTime date;                            // the day as passed in
    DecimalDictionary hourlyScores;            // productive share 0 to 100, only hours with activity
    IntegerDictionary hourlyActiveMinutes;     // all 24 hours
    IntegerDictionary hourlyProductiveMinutes; // all 24 hours

    // Stretches are clipped to the local day of `day` and cut at hour boundaries;
    // each piece adds its whole minutes to its hour.
    static HourlyFocusData compute(const QList<AppSessionData> &stretches, const AppPreferences &preferences,
                                   const QDateTime &day);
};

struct TimePatterns
{
    qint64 totalWeekMinutes = 0;
    IntegerDictionary deepWorkByDay;         // weekday name -> deep minutes
    IntegerDictionary avgSessionLengthByDay; // weekday name -> mean active minutes
    IntegerDictionary timeToDeepByDay;       // weekday name -> mean minutes to deep1
    DecimalDictionary hourlyFocusScores;     // hour key -> mean productive share
    IntegerDictionary hourlyActiveMinutes;   // hour key -> mean active minutes

    static TimePatterns compute(const QList<FocusSession> &sessions, const AppPreferences &preferences);
    QJsonObject toJson() const;
};

struct AppPatterns
{
    IntegerDictionary usageMinutes;    // application -> sum of whole minutes
    IntegerDictionary contextSwitches; // application -> sessions that used it
    QStringList appsLeadingToDeepWork;
    QStringList appsEndingDeepSessions;
    std::optional<QStringList> userApprovedApps;
    std::optional<QStringList> userRejectedApps;

    static AppPatterns compute(const QList<FocusSession> &sessions);
    QJsonObject toJson() const;
};

struct SessionQuality
{
    DecimalDictionary focusScoreByDay;         // weekday name -> mean session score
    IntegerDictionary deepSessionsByTimeRange; // "morning", "afternoon", "evening"
    qint64 abandonedSessions = 0;
    qint64 totalSessions = 0;
    double abandonmentRate = 0;    // 0 to 1
    double avgAbandonmentTime = 0; // minutes

    static SessionQuality compute(const QList<FocusSession> &sessions);
    QJsonObject toJson() const;
};

struct BehavioralPatterns
{
    double avgContextSwitchesPerHour = 0;
    qint64 longestDeepSession = 0;  // whole minutes
    qint64 shortestDeepSession = 0; // whole minutes
    QString mostProductiveDay;      // weekday name or "Unknown"
    QString leastProductiveDay;
    qint64 peakFocusHour = 0;
    qint64 worstFocusHour = 0;

    static BehavioralPatterns compute(const QList<FocusSession> &sessions);
    QJsonObject toJson() const;
};

struct WeeklyTrends
{
    double weekOverWeekFocusChange = 0;    // percent
    qint64 weekOverWeekDeepTimeChange = 0; // minutes, may be negative
    QStringList patternsDetected;          // always empty

    // This week: started within the last 604800 s; last week: the 604800 s before.
    static WeeklyTrends compute(const QList<FocusSession> &sessions, const Clock &clock);
    QJsonObject toJson() const;
};

struct UserContext
{
    std::optional<QString> workStyle;
    std::optional<QString> focusGoal;
    std::optional<QString> typicalWorkHours;
    std::optional<QString> meetingFrequency;

    QJsonObject toJson() const;
};

struct LocationCategoryStats
{
    qint64 sessionCount = 0;
    qint64 deepSessionCount = 0; // sessions that reached deep1
    qint64 totalDeepMinutes = 0;
    qint64 avgDeepMinutes = 0;
    double successRate = 0; // 0 to 1
    double avgTimeToDeepMinutes = 0;
    qint64 avgActiveMinutes = 0;

    QJsonObject toJson() const;
};

struct LocationPatterns
{
    QMap<QString, LocationCategoryStats> byCategory; // raw value of InsightLocationCategory
    qint64 categoriesCount = 0;
    qint64 sessionsWithLocationCount = 0;
    std::optional<QString> bestCategory; // among categories with 2 or more sessions
    std::optional<QString> worstCategory;

    // Nothing when no session has a recognised place.
    static std::optional<LocationPatterns> compute(const QList<FocusSession> &sessions);
    QJsonObject toJson() const;
};

struct ComprehensiveInsightData
{
    TimePatterns timePatterns;
    AppPatterns appPatterns;
    SessionQuality sessionQuality;
    BehavioralPatterns behavioralPatterns;
    WeeklyTrends weeklyTrends;
    std::optional<UserContext> userContext;
    std::optional<LocationPatterns> locationPatterns;

    QJsonObject toJson() const;
};

} // namespace tamlo
