#pragma once

#include "engine/FocusScore.h"

#include <QColor>
#include <QWidget>

namespace tamlo {

class SpringValue;

// Every length of the half-ring gauge follows its size S.
struct GaugeGeometry
{
    double width = 0;      // S
    double height = 0;     // 0.7 S: the frame of the rings
    double diameter = 0;   // 0.7 S
    double lineWidth = 0;  // 0.06 S
    double numberSize = 0; // 0.35 S
};
GaugeGeometry gaugeGeometry(double size);

// The ring's band colour for a score.
QColor gaugeBandColor(const FocusScoreData &score);

// Degrees of the progress arc, clockwise from the leftmost point over the top: a
// score of 100 covers the upper half (180); more runs past the rightmost point.
double gaugeProgressSweep(double animatedScore);

// Yesterday's score as a half ring with the number in its middle. The ring sweeps
// from 0 to the score when the gauge first shows, and moves on a spring when the
// score changes; the number shows the new score at once.
class FocusScoreGauge : public QWidget
{
    Q_OBJECT
public:
    explicit FocusScoreGauge(const FocusScoreData &score = {}, double size = 70, QWidget *parent = nullptr);

    const FocusScoreData &score() const { return m_score; }
    void setScore(const FocusScoreData &score);

    double gaugeSize() const { return m_size; }
    // The score the ring shows right now.
    double animatedScore() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FocusScoreData m_score;
    double m_size;
    SpringValue *m_animatedScore;
    bool m_appeared = false;
};

} // namespace tamlo
