#pragma once

#include "engine/FocusScore.h"
#include "ui/components/RollingText.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace tamlo {

class SpringValue;
class TweenValue;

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

// Yesterday's score as a half ring with the number in its middle, in the rounded
// face. The ring sweeps from 0 to the score each time the gauge shows, and moves on
// a spring when the score changes; the number shows the new score at once, its
// changed digits rolling into place.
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
    // How far the digits' roll has come (1 when still).
    double rollProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintNumber(QPainter &painter, const QRectF &box);

    FocusScoreData m_score;
    double m_size;
    SpringValue *m_animatedScore;
    TweenValue *m_roll;       // 0 to 1 while the digits roll
    QString m_previousNumber; // what rolls out
    bool m_rollUp = true;
    bool m_appeared = false;
};

} // namespace tamlo
