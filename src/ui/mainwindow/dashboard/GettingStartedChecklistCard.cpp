/*
 * A dashboard card showing the getting-started checklist, with a progress label, one row per item
 * and a close button. The constructor builds the header and an empty row layout, then connects its
 * sources. Onboarding and friend changes call refresh directly, while engine signals only request
 * a refresh from m_nextTurnRefresh. refresh reads facts, hides the card when dismissed, and
 * rebuilds the rows only when the computed items differ from the last ones. dismiss sets the
 * onboarding flag and does nothing more itself.
 */
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"

#include "ui/components/PlainButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamlo {

GettingStartedChecklistCard::GettingStartedChecklistCard(const DashboardServices &services, QWidget *parent)
    : TamloCard(TamloCardStyle::standard, nullptr, parent)
    , m_services(services)
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolIcon(QStringLiteral("checklist"), 14, Theme::accent(), body));
    header->addWidget(new TextLabel(QStringLiteral("Getting Started"), systemFont(14, FontWeight::semibold),
                                    Theme::textPrimary(), body));
    header->addStretch(1);
    // The label stays empty until the first refresh fills it.
    m_progress = new TextLabel(QString(), systemFont(12, FontWeight::medium), Theme::textSecondary(), body);
    m_progress->setAccessibleName(QStringLiteral("Getting Started progress"));
    header->addWidget(m_progress);
    auto *close = new SymbolButton(QStringLiteral("xmark"), 10, Theme::textMuted(), QSize(20, 20), body);
    close->setAccessibleName(QStringLiteral("Dismiss Getting Started"));
    close->setToolTip(QStringLiteral("Dismiss"));
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);

    // This layout holds only the item rows, which refresh deletes and re-creates.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(12);
    column->addLayout(m_rows);
    setContent(body);
    setAccessibleName(QStringLiteral("Getting Started"));

    // Closing only sets the onboarding flag. The card disappears on the next refresh, which reads
    // that flag.
    connect(close, &QAbstractButton::clicked, this, &GettingStartedChecklistCard::dismiss);
    // Handlers built from this lambda refresh the card at once, unlike the engine handlers below.
    const auto follow = [this] { refresh(); };
    // Each value the engine publishes recomputes the items, and with them the place
    // overrides (which have no signal of their own).
    if (FocusEngineInterface *engine = m_services.focusViewModel) {
        // Many of these signals can fire together on one tick. Routing them through request()
        // instead of refresh() lets that burst end in one refresh.
        for (const auto signal :
             {&FocusEngineInterface::sessionHistoryChanged, &FocusEngineInterface::isSessionActiveChanged,
              &FocusEngineInterface::elapsedSecondsChanged, &FocusEngineInterface::activeSecondsChanged,
              &FocusEngineInterface::focusLevelChanged, &FocusEngineInterface::plateauChanged,
              &FocusEngineInterface::deep1ReachedTimeChanged, &FocusEngineInterface::currentDeepWorkTotalChanged,
              &FocusEngineInterface::currentSessionActivityBreakdownChanged,
              &FocusEngineInterface::currentSessionAppUsageChanged, &FocusEngineInterface::timeToNextLevelChanged,
              &FocusEngineInterface::effectiveDisplayNameChanged,
              &FocusEngineInterface::effectiveDisplayCategoryChanged, &FocusEngineInterface::isInTamloChanged,
              &FocusEngineInterface::sessionLocationDisplayStringChanged,
              &FocusEngineInterface::sessionLocationCategoryChanged})
            connect(engine, signal, this, [this] { m_nextTurnRefresh.request(); });
    }
    if (OnboardingManager *onboarding = m_services.onboardingManager) {
        connect(onboarding, &OnboardingManager::hasViewedInsightsChanged, this, follow);
        connect(onboarding, &OnboardingManager::isChecklistDismissedChanged, this, follow);
    }
    if (FriendServiceInterface *friends = m_services.friendService)
        connect(friends, &FriendServiceInterface::friendsChanged, this, follow);
    // The first refresh sets the visibility, the progress text and the rows before any signal
    // arrives.
    refresh();
}

ChecklistFacts GettingStartedChecklistCard::facts() const
{
    ChecklistFacts facts;
    // Each missing service counts as the step not done, or as zero.
    facts.hasSessionToday = m_services.focusViewModel && !m_services.focusViewModel->todaysSessions().isEmpty();
    facts.hasViewedInsights = m_services.onboardingManager && m_services.onboardingManager->hasViewedInsights();
    facts.placeOverrideCount = m_services.countPlaceOverrides ? m_services.countPlaceOverrides() : 0;
    facts.localMode = isLocalMode(m_services.authManager);
    if (m_services.friendService)
        facts.friendCount = m_services.friendService->friends().size();
    return facts;
}

QString GettingStartedChecklistCard::progressText() const
{
    return m_progress->text();
}

void GettingStartedChecklistCard::dismiss()
{
    if (m_services.onboardingManager)
        m_services.onboardingManager->setChecklistDismissed(true);
}

void GettingStartedChecklistCard::refresh()
{
    // Dismissed, the card takes no room at all.
    const bool dismissed = !m_services.onboardingManager || m_services.onboardingManager->isChecklistDismissed();
    setVisible(!dismissed);
    if (dismissed)
        return;
    const QList<ChecklistItem> items = checklistItems(facts());
    // Most refreshes (a running session's every tick) change nothing: nothing is set.
    if (items == m_items)
        return;
    m_items = items;
    m_progress->setText(checklistProgressText(items));
    // For example, two of four items complete give "2 of 4 done".
    m_progress->setAccessibleDescription(QStringLiteral("%1 of %2 done").arg(completedCount(items)).arg(items.size()));
    // Deleting a widget also takes it out of the layout, so m_rows holds only the rows built
    // below.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    for (const ChecklistItem &item : items) {
        auto *rowWidget = new QWidget(this);
        auto *row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(
            new SymbolIcon(item.isComplete ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14,
                           item.isComplete ? Theme::accent() : Theme::textMuted(), rowWidget));
        auto *title = new TextLabel(item.title, systemFont(12),
                                    item.isComplete ? Theme::textSecondary() : Theme::textPrimary(), rowWidget);
        // Completed items are drawn struck through in the secondary colour, and open ones in the
        // primary colour.
        if (item.isComplete) {
            QFont struck = title->font();
            struck.setStrikeOut(true);
            title->setFont(struck);
        }
        // The Done or To do state is set apart from the title for screen readers, since the
        // strike-out and the icon are only visual.
        title->setAccessibleDescription(item.isComplete ? QStringLiteral("Done") : QStringLiteral("To do"));
        row->addWidget(title, 1);
        m_rows->addWidget(rowWidget);
        m_rowWidgets << rowWidget;
    }
}

} // namespace tamlo

#include "moc_GettingStartedChecklistCard.cpp"
