#pragma once

#include "ui/components/NextTurnRefresh.h"
#include "ui/components/TamloCard.h"
#include "ui/mainwindow/dashboard/DashboardRules.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"

class QAbstractButton;
class QVBoxLayout;

namespace tamlo {

// Four first steps (three in local mode, which has no friends), each ticked off by
// the state of the program, and a close button
// that hides the card for good (the onboarding manager keeps that). All four done
// leaves the card in place until it is closed. Follows the onboarding flags and the
// friends as they change, and the engine once per round of values it publishes (a
// running session's tick included); the place overrides are counted afresh at each
// refresh.
class GettingStartedChecklistCard : public TamloCard
{
    Q_OBJECT
public:
    explicit GettingStartedChecklistCard(const DashboardServices &services, QWidget *parent = nullptr);

    // What the items are ticked off by, as of now.
    ChecklistFacts facts() const;
    QList<ChecklistItem> items() const { return m_items; }
    QString progressText() const;
    QAbstractButton *closeButton() const { return m_close; }

    void refresh();
    // Closes the card for good.
    void dismiss();

private:
    DashboardServices m_services;
    QList<ChecklistItem> m_items;
    class TextLabel *m_progress;
    QAbstractButton *m_close;
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
    NextTurnRefresh m_nextTurnRefresh{this, [this] { refresh(); }};
};

} // namespace tamlo
