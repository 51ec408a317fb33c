#pragma once

#include "ui/popover/InsightsProgress.h"

#include <QColor>
#include <QWidget>

namespace tamlo {

// "Your progress": the header row and a block per comparison (this week against
// the last, this month against the last), each with its "Before" and "After" bars
// and the change in per cent. Shown only when the data has a comparison.
class InsightsProgressSection : public QWidget
{
    Q_OBJECT
public:
    explicit InsightsProgressSection(const ProgressData &data, QWidget *parent = nullptr);

    const ProgressData &data() const { return m_data; }

private:
    ProgressData m_data;
};

// One bar of a block: the track and the filled part for fraction of the larger total.
class ProgressBar : public QWidget
{
    Q_OBJECT
public:
    ProgressBar(double fraction, QColor fill, QWidget *parent = nullptr);

    // The filled part's width as painted at the current width.
    double filledWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_fill;
};

} // namespace tamlo
