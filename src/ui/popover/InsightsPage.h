#pragma once

#include "ui/popover/InsightsPageModel.h"
#include "ui/popover/InsightsProgressSection.h"
#include "ui/shared/InsightCards.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

// The popover's Insights page: header, the looking-ahead card, the progress section,
// the week's insights as numbered cards that open and close, the empty state and the
// footer; in local mode the header, the progress section and a line that AI insights
// need an account service. It draws its model's state and follows its changes; each time it comes on
// screen it runs the model's one-time load, and the progress figures are taken
// afresh whenever it is shown, the history changes or the popover's clock ticks.
class InsightsPage : public QWidget
{
    Q_OBJECT
public:
    // The page owns the model.
    explicit InsightsPage(InsightsPageModel *model, QWidget *parent = nullptr);

    InsightsPageModel &model() const { return *m_model; }

    // The progress figures again (the popover's tick calls it while the page shows).
    void refreshProgress();

    // The height its texts take at its current width.
    QSize sizeHint() const override;

    // --- Parts, for tests -------------------------------------------------------------
    InsightCard *lookingAheadCard() const { return m_lookingAheadCard; }
    const QList<InsightCard *> &weeklyCards() const { return m_weeklyCards; }
    InsightsProgressSection *progressSection() const { return m_progress; }
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *footer() const { return m_footer; }
    QWidget *accountServiceNote() const { return m_accountServiceNote; }
    QWidget *lookingAheadSection() const { return m_lookingAheadSection; }
    QWidget *weeklySection() const { return m_weeklySection; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void rebuildLookingAhead();
    void rebuildWeekly();

    InsightsPageModel *m_model;
    QWidget *m_lookingAheadSection = nullptr;
    QVBoxLayout *m_lookingAheadBox = nullptr;
    QPointer<InsightCard> m_lookingAheadCard;
    QWidget *m_progressSlot = nullptr;
    QPointer<InsightsProgressSection> m_progress;
    QWidget *m_weeklySection = nullptr;
    QVBoxLayout *m_weeklyBox = nullptr;
    QList<InsightCard *> m_weeklyCards;
    QWidget *m_emptyState = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_accountServiceNote = nullptr;
};

} // namespace tamlo
