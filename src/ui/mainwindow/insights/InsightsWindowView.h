#pragma once

#include "engine/FocusScore.h"
#include "ui/components/PlainButton.h"
#include "ui/mainwindow/insights/InsightsWindowModel.h"

#include "ui/components/ScrollPage.h"
#include <QList>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tamlo {

class InsightTextView;
class SpringValue;
class SymbolIcon;
class TextLabel;

// Yesterday's score as a ring in its band colour, the number in the middle. Screen
// readers hear "Focus score, 45".
class ScoreRing : public QWidget
{
    Q_OBJECT
public:
    explicit ScoreRing(QWidget *parent = nullptr);
    void setScore(const FocusScoreData &score);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusScoreData m_score;
};

// The score card: the ring, "Focus Score", the band name and yesterday's hours, in
// a card outlined in the band colour.
class InsightsScoreCard : public QWidget
{
    Q_OBJECT
public:
    explicit InsightsScoreCard(QWidget *parent = nullptr);
    void setScore(const FocusScoreData &score);

    QString bandText() const;
    QString hoursText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusScoreData m_score;
    ScoreRing *m_ring;
    TextLabel *m_band;
    TextLabel *m_hours;
};

// A weekly insight card: the accent bar, the badge, the headline and what; open, it
// shows what in full and the how and action boxes. The whole card is one button
// that opens and closes; its owner says whether it is open.
class WeeklyInsightCard : public ExpandableButton
{
    Q_OBJECT
public:
    WeeklyInsightCard(const StructuredInsight &insight, const QColor &accent, QWidget *parent = nullptr);

    QUuid insightId() const { return m_id; }
    // Opens or closes the card (the owner's answer to a press).
    void setOpen(bool open);

    InsightTextView *whatText() const { return m_what; }
    QWidget *howBox() const { return m_how; }
    QWidget *actionBox() const { return m_action; }
    // The card's height springs from its closed to its open height and back; the
    // grid row grows and shrinks with it.
    bool isResizing() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showContent(bool open);
    void followHeight(double height);

    QUuid m_id;
    QColor m_accent;
    SymbolIcon *m_chevron;
    InsightTextView *m_what;
    QWidget *m_how = nullptr;
    QWidget *m_action = nullptr;
    SpringValue *m_height;
    bool m_resizing = false;
};

// The main window's Insights tab: the header, yesterday's score, the looking-ahead
// text, the week's insights in a grid of two columns, the observed patterns, the
// locked state while nothing is cached, and the footer, in a scroll view. Each time
// it comes on screen it reads the insight cache again and computes the score. In
// local mode a line that AI insights need an account service follows the score.
class InsightsWindowView : public ScrollPage
{
    Q_OBJECT
public:
    // The view owns the model.
    explicit InsightsWindowView(InsightsWindowModel *model, QWidget *parent = nullptr);

    InsightsWindowModel &model() const { return *m_model; }

    // --- Parts, for tests -------------------------------------------------------------
    InsightsScoreCard *scoreCard() const { return m_scoreCard; }
    QWidget *lookingAheadCard() const { return m_lookingAhead; }
    QWidget *weeklySection() const { return m_weeklySection; }
    const QList<WeeklyInsightCard *> &weeklyCards() const { return m_weeklyCards; }
    QWidget *patternsSection() const { return m_patternsSection; }
    QWidget *lockedState() const { return m_locked; }
    QWidget *accountServiceNote() const { return m_accountServiceNote; }
    QWidget *footer() const { return m_footer; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followInsights();
    void followExpansion();
    void rebuildLookingAhead(const InsightsWindowSections &sections);
    void rebuildWeekly();
    void rebuildPatterns();

    InsightsWindowModel *m_model;
    QWidget *m_content;
    QHBoxLayout *m_scoreRow;
    InsightsScoreCard *m_scoreCard;
    QPointer<QWidget> m_lookingAhead;
    QWidget *m_weeklySection;
    QGridLayout *m_weeklyGrid;
    QList<WeeklyInsightCard *> m_weeklyCards;
    QWidget *m_patternsSection;
    QVBoxLayout *m_patternsColumn;
    QList<QWidget *> m_patternCards;
    QWidget *m_locked;
    QWidget *m_accountServiceNote;
    QWidget *m_footer;
};

} // namespace tamlo
