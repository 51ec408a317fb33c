/*
 * Scores a calendar day from its sessions and holds yesterday's score for one view. calculateScore
 * walks the sessions once, summing deep, total and long time and counting full sessions. It then
 * turns those sums into three capped parts. FocusScoreService reads the engine's history through a
 * weak pointer, scores yesterday and publishes the result with currentScoreChanged.
 */
#include "engine/FocusScore.h"

#include "platform/Log.h"
#include "platform/Numeric.h"

#include <algorithm>

namespace tamlo {

bool FocusScoreData::hasScore() const
{
    // !(hoursTracked == 0) is true for NaN, so a value that is not a number counts as tracked
    // time.
    return overallScore != 0 || !(hoursTracked == 0);
}

Color FocusScoreData::color() const
{
    // overallScore is an int, so the bands leave no gap; any value below 20 or above 100 lands in
    // the negative colour.
    if (overallScore >= 80 && overallScore <= 100)
        return PaletteColor::positive();
    if (overallScore >= 60 && overallScore <= 79)
        return PaletteColor::blue();
    if (overallScore >= 40 && overallScore <= 59)
        return PaletteColor::amber();
    if (overallScore >= 20 && overallScore <= 39)
        return PaletteColor::accent();
    return PaletteColor::negative();
}

FocusScoreData FocusScoreCalculator::calculateScore(const QList<FocusSession> &sessions, const QDateTime &date,
                                                    const Clock &clock)
{
    // Sessions are matched against date's local calendar day, not its UTC day.
    const QDate day = date.toLocalTime().date();

    double deepSeconds = 0;
    double totalSeconds = 0;
    double longSeconds = 0; // sessions of 10 minutes or more
    int longCount = 0;
    int fullCount = 0; // sessions of 25 minutes or more
    int fullReachedDeep = 0;
    for (const FocusSession &session : sessions) {
        if (session.startTime.toLocalTime().date() != day)
            continue;
        totalSeconds += session.activeDuration;
        if (session.timeToDeep1) {
            // Only active time after reaching deep1 counts, and a timeToDeep1 beyond the duration
            // adds nothing. Two such hours score truncToInt(2 × 0.25 × 50) = 25 deep-work points.
            const double afterDeep = session.activeDuration - *session.timeToDeep1;
            if (afterDeep >= 0)
                deepSeconds += afterDeep;
        }
        if (session.activeDuration >= 600) {
            longSeconds += session.activeDuration;
            ++longCount;
        }
        if (session.activeDuration >= 1500) {
            ++fullCount;
            if (session.timeToDeep1)
                ++fullReachedDeep;
        }
    }

    // Four hours after reaching deep focus earn the full 50.
    const int deepWorkScore = std::min(truncToInt(deepSeconds / 3600 * 0.25 * 50), 50);

    // An average of 60 minutes earns the full 30.
    int sessionScore = 0;
    // Averages sessions of 10 minutes or more, with 60 minutes earning 30. A 40-minute average
    // gives truncToInt(40 / 60 × 30) = 20.
    if (longCount > 0) {
        const double averageMinutes = (longSeconds / 60) / longCount;
        sessionScore = std::min(truncToInt(averageMinutes / 60 * 30), 30);
    }

    // Sessions of 25 minutes or more that reached deep1, as a share times 20: 3 of 4 gives 15.
    // With no such session the part stays 0.
    int consistencyScore = 0;
    if (fullCount > 0)
        consistencyScore = truncToInt(double(fullReachedDeep) / fullCount * 20);

    FocusScoreData score;
    score.overallScore = deepWorkScore + sessionScore + consistencyScore;
    score.deepWorkScore = deepWorkScore;
    score.sessionScore = sessionScore;
    score.consistencyScore = consistencyScore;
    // Covers every session on the day, including those too short for the session part.
    score.hoursTracked = totalSeconds / 3600;
    // date is kept as passed; lastUpdated comes from the clock.
    score.date = date;
    score.lastUpdated = clock.now();
    return score;
}

FocusScoreService::FocusScoreService(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    // Until the first calculation the score is all zeros dated now, so hasScore is false.
    const QDateTime now = m_clock.now();
    m_currentScore.date = now;
    m_currentScore.lastUpdated = now;
}

void FocusScoreService::setViewModel(FocusEngineInterface *viewModel)
{
    m_viewModel = viewModel;
}

void FocusScoreService::calculateYesterdayScore()
{
    if (!m_viewModel) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [FocusScoreService] No viewModel configured, cannot calculate score"));
        return;
    }
    // The same local time of day one calendar day earlier.
    const QDateTime yesterday = m_clock.now().toLocalTime().addDays(-1);
    // An invalid date stops here and leaves the current score unchanged.
    if (!yesterday.isValid()) {
        TAMLO_DEBUG(QStringLiteral("❌ [FocusScoreService] Failed to calculate yesterday's date"));
        return;
    }
    TAMLO_DEBUG(QStringLiteral("📊 [FocusScoreService] Calculating score for yesterday..."));
    // The whole history is passed; calculateScore keeps only yesterday's sessions itself.
    setCurrentScore(FocusScoreCalculator::calculateScore(m_viewModel->sessionHistory(), yesterday.toUTC(), m_clock));
    TAMLO_DEBUG(QStringLiteral("✅ [FocusScoreService] Score: %1/100 (deep: %2, quality: %3, consistency: %4)")
                    .arg(m_currentScore.overallScore)
                    .arg(m_currentScore.deepWorkScore)
                    .arg(m_currentScore.sessionScore)
                    .arg(m_currentScore.consistencyScore));
}

void FocusScoreService::setCurrentScore(const FocusScoreData &score)
{
    // Emits on every call, even when the new score equals the one held.
    m_currentScore = score;
    emit currentScoreChanged();
}

} // namespace tamlo

#include "moc_FocusScore.cpp"
