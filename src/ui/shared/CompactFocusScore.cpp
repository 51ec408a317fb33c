/*
 * Shows yesterday's focus score in a fixed frame: a caption over a slot that holds one body at a
 * time, which is a loading ring with a spinner, a FocusScoreGauge, or an empty ring with a dash.
 * Free functions pick the state from the score and loading flag, and derive the spoken text and
 * the frame size from it. Every setter stores its inputs and goes through refresh. refresh updates
 * the accessible text and rebuilds the body only when the state differs from m_shown. Within the
 * gauge state it passes the new score to the existing gauge.
 */
#include "ui/shared/CompactFocusScore.h"

#include "ui/components/ActivitySpinner.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatusStop.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/FocusScoreGauge.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

CompactScoreState compactScoreState(const FocusScoreData &score, bool isLoading)
{
    // Loading is checked first, so a score already held is not shown while a new one loads.
    if (isLoading)
        return CompactScoreState::loading;
    if (score.hasScore())
        return CompactScoreState::gauge;
    return CompactScoreState::empty;
}

QSize compactScoreFrame(double gaugeSize)
{
    // Rounded up so a fractional gauge fits. For example, 70 gives 90×100 and 70.5 gives 91×101.
    return {int(std::ceil(gaugeSize + 20)), int(std::ceil(gaugeSize + 30))};
}

namespace {

// The plain ring of the loading and empty states, with an optional dash over it.
class ScoreRing : public QWidget
{
public:
    ScoreRing(double side, bool dash, QWidget *parent)
        : QWidget(parent)
        , m_dash(dash)
    {
        // Rounded up so a fractional side is never clipped by the stroke.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr double kLine = 6;
        QPen pen(withOpacity(Theme::border(), 0.3), kLine, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the line width so the 6-wide stroke stays inside the widget. At side 70
        // the ellipse runs from 3 to 67, and its outer edge touches 0 and 70.
        painter.drawEllipse(QRectF(rect()).adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2));
        if (m_dash) {
            painter.setPen(Theme::textSecondary());
            painter.setFont(systemFont(32));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("\u2014"));
        }
    }

private:
    bool m_dash;
};

} // namespace

CompactFocusScore::CompactFocusScore(const FocusScoreData &score, bool isLoading, double gaugeSize, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
    , m_isLoading(isLoading)
    , m_gaugeSize(gaugeSize)
    , m_slot(new QWidget(this))
{
    // The frame is fixed, so swapping the body never resizes the view or moves its neighbours.
    setFixedSize(compactScoreFrame(gaugeSize));
    // A keyboard stop: a screen reader reads its figures in words.
    StatusStop::attach(this, 8, false);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The stretches above and below keep the caption and slot centred vertically in the fixed
    // frame.
    column->addStretch(1);
    auto *caption = new TextLabel(QStringLiteral("Yesterday"), captionFont(systemFont(9, FontWeight::medium)),
                                  Theme::textSecondary(), this);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addWidget(m_slot, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *slotLayout = new QVBoxLayout(m_slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // m_shown starts empty, so this first call always builds a body.
    refresh();
}

void CompactFocusScore::setScore(const FocusScoreData &score)
{
    m_score = score;
    refresh();
}

void CompactFocusScore::setLoading(bool isLoading)
{
    m_isLoading = isLoading;
    refresh();
}

void CompactFocusScore::setInputs(const FocusScoreData &score, bool isLoading)
{
    m_score = score;
    m_isLoading = isLoading;
    refresh();
}

std::optional<int> yesterdayScoreShown(const FocusScoreData &score, bool isLoading)
{
    // Only the gauge state yields a number. The loading and empty states both report none.
    if (compactScoreState(score, isLoading) == CompactScoreState::gauge)
        return score.overallScore;
    return std::nullopt;
}

QString compactScoreDescription(const FocusScoreData &score, bool isLoading)
{
    switch (compactScoreState(score, isLoading)) {
    case CompactScoreState::loading:
        return QStringLiteral("Yesterday, loading");
    case CompactScoreState::gauge:
        return QStringLiteral("Yesterday, ") + QString::number(score.overallScore);
    case CompactScoreState::empty:
        break;
    }
    return QStringLiteral("Yesterday, no score");
}

void CompactFocusScore::refresh()
{
    // Set on every call, even when the state stays the same, so a new score is read out as well.
    setAccessibleTexts(this, QStringLiteral("Focus score"), compactScoreDescription(m_score, m_isLoading));
    const CompactScoreState next = state();
    // In the same state the body is kept. m_gauge is a QPointer, so it reads null once a gauge
    // body has been deleted, and no stale gauge is updated.
    if (m_shown == next) {
        if (m_gauge)
            m_gauge->setScore(m_score);
        return;
    }
    // A state change builds its body afresh, so a gauge that comes back sweeps again.
    delete m_body;
    m_shown = next;
    switch (next) {
    case CompactScoreState::loading: {
        auto *ring = new ScoreRing(m_gaugeSize, false, m_slot);
        // The spinner is a child of the ring, which has no layout, so it is centred by hand. For
        // example, a 70 ring with a 16 spinner places it at (27, 27).
        auto *spinner = new ActivitySpinner(ActivitySpinner::ControlSize::small, QColor(), ring);
        const QSize side = spinner->sizeHint();
        spinner->setGeometry((ring->width() - side.width()) / 2, (ring->height() - side.height()) / 2, side.width(),
                             side.height());
        m_body = ring;
        break;
    }
    case CompactScoreState::gauge:
        // m_gauge keeps the new gauge so later same-state refreshes can hand it scores.
        m_gauge = new FocusScoreGauge(m_score, m_gaugeSize, m_slot);
        m_body = m_gauge;
        break;
    case CompactScoreState::empty:
        m_body = new ScoreRing(m_gaugeSize, true, m_slot);
        break;
    }
    m_slot->layout()->addWidget(m_body);
    // ScoreRing has no layout or sizeHint of its own, so its hint is invalid and its fixed size is
    // used instead. The gauge gives a valid hint.
    m_slot->setFixedSize(m_body->sizeHint().isValid() ? m_body->sizeHint() : m_body->size());
    // A child added to a widget already on screen stays hidden until shown. While this view is
    // hidden, the body shows along with it later.
    if (isVisible())
        m_body->show();
}

} // namespace tamlo

#include "moc_CompactFocusScore.cpp"
