#pragma once

#include "engine/FocusScore.h"
#include "ui/shared/FocusScoreGauge.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace tamlo {

class TextLabel;

// What the compact score shows.
enum class CompactScoreState { loading, gauge, empty };

// Loading wins; then a gauge whenever there is something to show (a score, or
// tracked hours, where a value that is not a number counts as something); else the
// empty ring with a dash.
CompactScoreState compactScoreState(const FocusScoreData &score, bool isLoading);
// Yesterday's score as the live cards say it: none while it loads or when the gauge
// would be empty.
std::optional<int> yesterdayScoreShown(const FocusScoreData &score, bool isLoading);

// What a screen reader hears after "Focus score": "Yesterday, 75", "Yesterday, no
// score" or "Yesterday, loading".
QString compactScoreDescription(const FocusScoreData &score, bool isLoading);

// The frame of the whole view for a gauge size G: G + 20 wide, G + 30 high.
QSize compactScoreFrame(double gaugeSize);

// "YESTERDAY" over a loading ring, the score gauge or the empty ring.
class CompactFocusScore : public QWidget
{
    Q_OBJECT
public:
    explicit CompactFocusScore(const FocusScoreData &score = {}, bool isLoading = false, double gaugeSize = 70,
                               QWidget *parent = nullptr);

    void setScore(const FocusScoreData &score);
    void setLoading(bool isLoading);
    // Both at once, so a change of both switches the view once.
    void setInputs(const FocusScoreData &score, bool isLoading);

    const FocusScoreData &score() const { return m_score; }
    bool isLoading() const { return m_isLoading; }
    double gaugeSize() const { return m_gaugeSize; }
    CompactScoreState state() const { return compactScoreState(m_score, m_isLoading); }

    // The gauge while one shows.
    FocusScoreGauge *gauge() const { return m_gauge; }

private:
    void refresh();

    FocusScoreData m_score;
    bool m_isLoading;
    double m_gaugeSize;
    std::optional<CompactScoreState> m_shown;
    QWidget *m_slot;
    QPointer<QWidget> m_body;
    QPointer<FocusScoreGauge> m_gauge;
};

} // namespace tamlo
