/*
 * Builds the main window's root widget, which keeps a single face widget in one grid cell and
 * swaps it as the onboarding and sign-in flags change. The constructor connects the onboarding,
 * auth and friend signals before the first followFace call. followFace works out the face from
 * those flags and rebuilds only when it differs from the face shown. Friend-service changes queue
 * a read of the pending requests into the root's MainWindowState, where the Friends row picks it
 * up.
 */
#include "ui/mainwindow/MainWindowView.h"

#include "ui/components/Theme.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/WindowPages.h"
#include "ui/popover/LoginView.h"

#include <QGridLayout>
#include <QMetaObject>
#include <QPainter>

#include <utility>

namespace tamlo {

MainWindowView::MainWindowView(MainWindowServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_state(new MainWindowState(this))
{
    setMinimumSize(kMinimumSize);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    if (m_services.onboardingManager)
        connect(m_services.onboardingManager, &OnboardingManager::hasCompletedOnboardingChanged, this,
                &MainWindowView::followFace);
    if (m_services.authManager)
        connect(m_services.authManager, &AuthManagerInterface::isAuthenticatedChanged, this,
                &MainWindowView::followFace);

    // Every change the friend service publishes; the count is read when the step runs.
    if (FriendServiceInterface *friends = m_services.friendService) {
        // Each of these seven signals queues its own read; a burst sets the same count several
        // times, and the setter's equality check keeps that to one pendingRequestCountChanged.
        for (const auto change :
             {&FriendServiceInterface::friendsChanged, &FriendServiceInterface::pendingRequestsChanged,
              &FriendServiceInterface::myFriendCodeChanged, &FriendServiceInterface::myBuildingStatusChanged,
              &FriendServiceInterface::shareLocationChanged, &FriendServiceInterface::isLoadingChanged,
              &FriendServiceInterface::errorMessageChanged})
            connect(friends, change, this, &MainWindowView::schedulePendingCountUpdate);
    }

    followFace();
}

MainWindowView::~MainWindowView() = default;

MainLayout *MainWindowView::mainLayout() const
{
    // The static_cast rests on followFace setting m_face and m_faceWidget together, so the widget
    // is a MainLayout exactly when the face is mainLayout.
    return m_face == RootFace::mainLayout ? static_cast<MainLayout *>(m_faceWidget.data()) : nullptr;
}

RootFace MainWindowView::currentFace() const
{
    // A missing onboarding manager reads as unfinished onboarding, so without one the root stays
    // on the first-run face; a missing auth manager reads as not signed in.
    return rootFace(m_services.onboardingManager && m_services.onboardingManager->hasCompletedOnboarding(),
                    m_services.authManager && m_services.authManager->isAuthenticated(),
                    isLocalMode(m_services.authManager));
}

void MainWindowView::followFace()
{
    const RootFace face = currentFace();
    // The null check makes the first call build a face although m_face already starts as
    // onboarding; later calls with an unchanged face do nothing.
    if (m_faceWidget && face == m_face)
        return;
    // Only the step from onboarding to the main layout moves focus; the first build and signing in
    // from the sign-in face leave it alone.
    const bool landsOnSelectedTab = m_faceWidget && m_face == RootFace::onboarding && face == RootFace::mainLayout;
    auto *grid = static_cast<QGridLayout *>(layout());
    if (m_faceWidget) {
        // Not deleted at once: the face may be the sender (the first-run face's button).
        grid->removeWidget(m_faceWidget);
        m_faceWidget->hide();
        m_faceWidget->deleteLater();
    }
    m_face = face;
    switch (face) {
    case RootFace::onboarding:
        m_faceWidget = makeOnboardingFace(m_services, this);
        grid->addWidget(m_faceWidget, 0, 0);
        break;
    case RootFace::signIn: {
        // The sign-in view keeps its own size, centred in a frame of at least 400 by 500.
        auto *frame = new QWidget(this);
        frame->setMinimumSize(kSignInMinimumSize);
        auto *centre = new QGridLayout(frame);
        centre->addWidget(new LoginView(m_services.authManager, frame), 0, 0, Qt::AlignCenter);
        m_faceWidget = frame;
        grid->addWidget(frame, 0, 0);
        break;
    }
    case RootFace::mainLayout:
        m_faceWidget = new MainLayout(m_services, m_state, this);
        grid->addWidget(m_faceWidget, 0, 0);
        break;
    }
    // A child added to a parent already on screen stays hidden until shown, which is the case on
    // every rebuild after the first.
    m_faceWidget->show();
    if (landsOnSelectedTab)
        focusSelectedTab();
}

void MainWindowView::focusSelectedTab()
{
    // The first-run flow's last button is gone: the person lands on the tab shown.
    MainLayout *layout = mainLayout();
    if (!layout)
        return;
    if (SidebarRow *row = layout->sidebar()->row(m_state->selectedTab()))
        row->setFocus(window()->testAttribute(Qt::WA_KeyboardFocusChange) ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void MainWindowView::schedulePendingCountUpdate()
{
    // Queued with this root as context, so the read runs after the emitting call has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const FriendServiceInterface *friends = m_services.friendService;
            // Once the friend service is gone the count falls to 0, which hides the badge.
            m_state->setPendingRequestCount(friends ? friends->pendingRequests().size() : 0);
        },
        Qt::QueuedConnection);
}

void MainWindowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The root paints the theme background across its whole rect, behind whichever face is shown.
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_MainWindowView.cpp"
