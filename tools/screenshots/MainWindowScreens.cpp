// The main window at its first size: the first-run face, the sign-in face, and the
// main layout with the sidebar shown and hidden, the Friends badge, the update
// banner slot and the signed-out Friends tab.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "platform/UserDefaults.h"
#include "ui/components/Painting.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace tamlo::screenshots {

namespace {

// Stands for the updates component's banner: a strip with its text, so the slot's
// place and spacing can be judged.
class StandInBanner final : public QWidget
{
public:
    explicit StandInBanner(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(34, 10, 34, 10);
        row->addWidget(new TextLabel(QStringLiteral("Tamlo 1.4.2 is available"), systemFont(12, FontWeight::medium),
                                     Theme::textPrimary(), this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(20, 0, -20, 0), 8, 8);
        painter.fillPath(shape, Theme::surface());
        painter.strokePath(shape, QPen(withOpacity(SystemColors::green(), 0.2), 1));
    }
};

class StillUpdates final : public UpdateBannerSource
{
public:
    using UpdateBannerSource::UpdateBannerSource;
    bool hasAvailableUpdate() const override { return true; }
    bool bannerDismissedThisSession() const override { return false; }
    QWidget *makeBanner(QWidget *parent) override { return new StandInBanner(parent); }
};

struct Look
{
    bool onboarded = true;
    std::optional<QString> email = QStringLiteral("ana.bell@example.com");
    bool withUpdate = false;
    std::function<void(MainWindowState &)> arrange;
};

QWidget *window(ScreenContext &context, const Look &look)
{
    // Deleted with the screen.
    auto *defaults = new UserDefaults(makeMemoryDefaultsStorage());
    QObject::connect(context.owner, &QObject::destroyed, [defaults] { delete defaults; });
    auto *onboarding = new OnboardingManager(*defaults, context.owner);
    onboarding->setHasCompletedOnboarding(look.onboarded);

    MainWindowServices services;
    services.clock = &context.clock;
    services.defaults = defaults;
    services.authManager = new StillAuthManager(false, std::nullopt, context.owner, look.email);
    services.onboardingManager = onboarding;
    if (look.withUpdate)
        services.updateBanner = new StillUpdates(context.owner);
    auto *view = new MainWindowView(services);
    if (look.arrange)
        look.arrange(*view->state());
    return view;
}

void addWindow(ScreenList &screens, const QString &name, Look look)
{
    screens.add(
        QStringLiteral("mainwindow/") + name, [look](ScreenContext &context) { return window(context, look); },
        MainWindowController::kContentSize, 0);
}

} // namespace

void addMainWindowScreens(ScreenList &screens)
{
    addWindow(screens, QStringLiteral("onboarding"), {.onboarded = false});
    addWindow(screens, QStringLiteral("sign-in"), {.email = std::nullopt});
    addWindow(screens, QStringLiteral("sidebar-shown"), {});
    addWindow(screens, QStringLiteral("sidebar-hidden"),
              {.arrange = [](MainWindowState &state) { state.setShowSidebar(false); }});
    addWindow(screens, QStringLiteral("friends-badge"), {.arrange = [](MainWindowState &state) {
                  state.setPendingRequestCount(3);
                  state.setHoveredTab(WindowTab::insights);
              }});
    addWindow(screens, QStringLiteral("update-banner"), {.withUpdate = true});
    addWindow(screens, QStringLiteral("friends-signed-out"),
              {.arrange = [](MainWindowState &state) { state.setSelectedTab(WindowTab::friends); }});
    addWindow(screens, QStringLiteral("long-address"),
              {.email = QString(200, u'x') + QStringLiteral(".\U0001F600@example.com"),
               .arrange = [](MainWindowState &state) {
                   state.setSelectedTab(WindowTab::settings);
                   state.setPendingRequestCount(128);
               }});
}

} // namespace tamlo::screenshots
