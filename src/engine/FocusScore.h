#pragma once

#include "engine/FocusEngineInterface.h"
#include "engine/FocusSession.h"
#include "platform/Clock.h"
#include "platform/Color.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

namespace tamlo {

// A calendar day rated 0 to 100 from its sessions.
struct FocusScoreData
{
    int overallScore = 0;     // the sum of the three parts, 0 to 100
    int deepWorkScore = 0;    // 0 to 50
    int sessionScore = 0;     // 0 to 30
    int consistencyScore = 0; // 0 to 20
    double hoursTracked = 0;  // the day's total active time in hours
    QDateTime date;           // its calendar day is the scored day
    QDateTime lastUpdated;    // when it was computed

    // The band colour of overallScore.
    Color color() const;
    // A day with something to score: a score, or tracked hours (a value that is not
    // a number counts as something). Every view shows a day without one as no
    // score ("—"), never as a 0 in the lowest band.
    bool hasScore() const;

    friend bool operator==(const FocusScoreData &, const FocusScoreData &) = default;
};

class FocusScoreCalculator
{
public:
    // The score of date's calendar day (local time): deep work after reaching deep
    // focus (50), average length of sessions of 10 minutes or more (30), share of
    // sessions of 25 minutes or more that reached deep focus (20). A session belongs
    // to the day it started. lastUpdated is the clock's now.
    static FocusScoreData calculateScore(const QList<FocusSession> &sessions, const QDateTime &date,
                                         const Clock &clock);
};

// Yesterday's score for one view. Each view owns its own; the score lives in memory only.
class FocusScoreService : public QObject
{
    Q_OBJECT
public:
    explicit FocusScoreService(const Clock &clock, QObject *parent = nullptr);

    const FocusScoreData &currentScore() const { return m_currentScore; }

    // Always false: the calculation is synchronous.
    bool isLoading() const { return m_isLoading; }

    // The focus engine, held weakly.
    FocusEngineInterface *viewModel() const { return m_viewModel; }
    void setViewModel(FocusEngineInterface *viewModel);

    // Recomputes currentScore for the day before today from the engine's history.
    // Without an engine nothing changes.
    void calculateYesterdayScore();

signals:
    void currentScoreChanged();
    void isLoadingChanged();

private:
    void setCurrentScore(const FocusScoreData &score);

    const Clock &m_clock;
    FocusScoreData m_currentScore;
    bool m_isLoading = false;
    QPointer<FocusEngineInterface> m_viewModel;
};

} // namespace tamlo
