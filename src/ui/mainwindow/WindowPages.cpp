#include "ui/mainwindow/WindowPages.h"

#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/MainWindowState.h"
#include "ui/mainwindow/analytics/AnalyticsView.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/settings/SettingsView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// A page that is not part of the program yet: its title and an honest line.
QWidget *comingPage(WindowTab tab, QWidget *parent)
{
    return new MessagePage(symbolName(tab), rawValue(tab), QString::fromLatin1(kComingSoon), parent);
}

} // namespace

QWidget *makeWindowPage(WindowTab tab, const MainWindowServices &services, MainWindowState *state, QWidget *parent)
{
    Q_UNUSED(state);
    switch (tab) {
    case WindowTab::dashboard:
        // DashboardView: focusViewModel, appTracker, the three social services, and
        // the manage-friends action: state->setSelectedTab(WindowTab::friends).
        return comingPage(tab, parent);
    case WindowTab::analytics:
        return new AnalyticsView(AnalyticsServices{services.clock, services.focusViewModel}, parent);
    case WindowTab::insights:
        return comingPage(tab, parent);
    case WindowTab::friends:
        if (!services.friendService)
            return new MessagePage(QStringLiteral("person.2"), QString(), QString::fromLatin1(kFriendsSignInPrompt),
                                   parent);
        return comingPage(tab, parent);
    case WindowTab::settings:
        if (services.settingsServices)
            return new SettingsWindowView(services.settingsServices(), parent);
        return comingPage(tab, parent);
    }
    return comingPage(tab, parent);
}

QWidget *makeOnboardingFace(const MainWindowServices &services, QWidget *parent)
{
    const QPointer<OnboardingManager> onboarding = services.onboardingManager;
    return new OnboardingContainerView(
        OnboardingServices{services.scheduler ? *services.scheduler : Scheduler::main(), services.urlOpener,
                           services.authManager.data(), services.extensionServer.data(),
                           services.locationCaptureService, services.extensionStoreUrl},
        [onboarding] {
            if (onboarding)
                onboarding->setHasCompletedOnboarding(true);
        },
        parent);
}

MessagePage::MessagePage(const QString &symbol, const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new SymbolIcon(symbol, 32, withOpacity(Theme::textSecondary(), 0.5), this), 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        column->addWidget(new TextLabel(title, systemFont(18, FontWeight::semibold), Theme::textPrimary(), this), 0,
                          Qt::AlignHCenter);
    }
    auto *line = new TextLabel(text, systemFont(14), Theme::textSecondary(), this);
    line->setWrappedCentered();
    column->addWidget(line);
    column->addStretch(1);
}

void MessagePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo
