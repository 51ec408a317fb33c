/*
 * Assembles the Friends page from section widgets that all share one FriendsPageViewModel, which
 * the view creates as its child. The view itself keeps only page-wide parts in step: on every
 * changed signal, render sets the three count pills, shows or hides the pending requests and
 * co-working card, sets the location switch, and hands the selected friend, their live activity
 * and the feed to the profile presenter. Showing the page calls appear on the model and hiding it
 * calls disappear, so loading follows visibility. Tab order follows the visual layout, not the
 * order the sections were built in.
 */
#include "ui/friends/FriendsManagementView.h"

#include "ui/components/WindowFocus.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/Typography.h"
#include "ui/friends/BuildingStatusCard.h"
#include "ui/friends/CountPill.h"
#include "ui/friends/CoworkHistorySection.h"
#include "ui/friends/CoworkingCard.h"
#include "ui/friends/FocusingFriendsCard.h"
#include "ui/friends/FriendCodeCard.h"
#include "ui/friends/FriendProfilePresenter.h"
#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsListSection.h"
#include "ui/friends/PendingRequestsSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Returns a margin-free vertical layout already installed on owner, for nested columns that must
// not add padding of their own.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

FriendsManagementView::FriendsManagementView(FriendsPageViewModel::Services services, QWidget *parent)
    : ScrollPage(kPadding, kSectionSpacing, parent)
    , m_page(new FriendsPageViewModel(services, this))
{
    // The presenter gets the model's profile-specific remove and block members, so confirmed
    // actions in the sheet go to those and not to the list's removeFriend and blockUser.
    m_profile = makeFriendProfilePresenter(this, m_page->clock(), m_page->scheduler(), m_page,
                                           &FriendsPageViewModel::removeFriendFromProfile,
                                           &FriendsPageViewModel::blockUserFromProfile);
    setAccessibleName(QStringLiteral("Friends"));
    QWidget *content = this->content();
    QVBoxLayout *page = contentColumn();

    // Title and counts.
    auto *title = new QVBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        new TextLabel(QStringLiteral("Friends"), systemFont(24, FontWeight::semibold), Theme::textPrimary(), content));
    auto *counts = new QHBoxLayout;
    counts->setSpacing(12);
    m_friendsPill = new CountPill(QStringLiteral("person.2.fill"), Theme::accent(), QStringLiteral("Friends"), content);
    m_focusingPill =
        new CountPill(QStringLiteral("circle.fill"), Theme::positive(), QStringLiteral("Focusing"), content);
    m_sessionsPill = new CountPill(QStringLiteral("clock.fill"), Theme::teal(), QStringLiteral("Sessions"), content);
    for (CountPill *pill : countPills())
        counts->addWidget(pill);
    counts->addStretch(1);
    title->addLayout(counts);
    page->addLayout(title);

    // The co-working card: shown while the person co-works with someone.
    m_coworking = new QWidget(content);
    m_coworkingCard = new CoworkingCard(*m_page, m_coworking);
    column(m_coworking, 0)->addWidget(m_coworkingCard);
    // The co-working card starts hidden; the render at the end of construction sets its real
    // visibility.
    m_coworking->hide();
    page->addWidget(m_coworking);

    m_requests = new PendingRequestsSection(*m_page, content);
    page->addWidget(m_requests);

    // Friends beside the code, focusing-friends and building-status cards.
    auto *friendsRow = new QHBoxLayout;
    friendsRow->setSpacing(16);
    m_friends = new FriendsListSection(*m_page, content);
    friendsRow->addWidget(m_friends, 1, Qt::AlignTop);
    auto *side = new QWidget(content);
    // The side column and the activity card below it share kSideColumnWidth, so the right-hand
    // cards line up.
    side->setFixedWidth(kSideColumnWidth);
    auto *sideColumn = column(side, 12);
    m_codeCard = new FriendCodeCard(*m_page, side);
    m_focusingCard = new FocusingFriendsCard(*m_page, side);
    m_buildingCard = new BuildingStatusCard(*m_page, side);
    sideColumn->addWidget(m_codeCard);
    sideColumn->addWidget(m_focusingCard);
    sideColumn->addWidget(m_buildingCard);
    friendsRow->addWidget(side, 0, Qt::AlignTop);
    page->addLayout(friendsRow);

    // The co-work history beside the activity card.
    m_history = new QWidget(content);
    auto *historyRow = new QHBoxLayout(m_history);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->setSpacing(16);
    m_historySection = new CoworkHistorySection(*m_page, m_history);
    historyRow->addWidget(m_historySection, 1, Qt::AlignTop);
    m_activityCard = new ActivityCard(*m_page, m_history);
    m_activityCard->setFixedWidth(kSideColumnWidth);
    historyRow->addWidget(m_activityCard, 0, Qt::AlignTop);
    page->addWidget(m_history);

    // Location sharing.
    auto *location = new QHBoxLayout;
    location->setSpacing(8);
    location->addWidget(new SymbolIcon(QStringLiteral("lock.shield"), 10, Theme::textMuted(), content), 0,
                        Qt::AlignVCenter);
    m_locationSwitch = new ToggleSwitch(QStringLiteral("Share location with friends"), content);
    location->addWidget(m_locationSwitch, 0, Qt::AlignVCenter);
    location->addStretch(1);
    page->addLayout(location);
    // The trailing stretch keeps the sections at the top when they are shorter than the viewport.
    page->addStretch(1);
    setWidget(content);
    m_content = content;

    // The switch only asks; render sets it from shareLocation, so it always shows the model's
    // value.
    connect(m_locationSwitch, &ToggleSwitch::toggleRequested, m_page, &FriendsPageViewModel::setLocationSharing);
    // Tab reads the page as it is laid out: the cards across the page, then the left
    // column (friends, then the co-working history under them), then the right one.
    followLayoutInTabOrder(this, [this] {
        return QList<QWidget *>{m_coworking, m_requests,     m_friends,      m_historySection,
                                m_codeCard,  m_focusingCard, m_buildingCard, m_activityCard};
    });
    connect(m_page, &FriendsPageViewModel::changed, this, &FriendsManagementView::render);
    render();
}

void FriendsManagementView::render()
{
    m_friendsPill->setValue(m_page->friendsCount());
    m_focusingPill->setValue(m_page->focusingCount());
    m_sessionsPill->setValue(m_page->sessionsCount());
    m_requests->setVisible(m_page->showsPendingRequests());
    m_coworking->setVisible(m_page->showsCoworkingCard());
    m_locationSwitch->setOn(m_page->shareLocation());
    // Called on every change, so the sheet opens, refreshes and closes as selectedFriendForProfile
    // changes.
    presentProfile();
}

FriendProfileView *FriendsManagementView::profileSheet() const
{
    return m_profile->sheet();
}

void FriendsManagementView::presentProfile()
{
    const std::optional<FriendProfile> &selected = m_page->selectedFriendForProfile();
    // Live activity is looked up only when a friend is selected; otherwise nullopt is passed along
    // with the feed.
    m_profile->present(selected, selected ? m_page->liveActivity(selected->id) : std::nullopt, m_page->feedItems());
}

void FriendsManagementView::showEvent(QShowEvent *event)
{
    ScrollPage::showEvent(event);
    // The base class handles the show first, then the model is told to load.
    m_page->appear();
}

void FriendsManagementView::hideEvent(QHideEvent *event)
{
    ScrollPage::hideEvent(event);
    m_page->disappear();
}

FriendsManagementView::~FriendsManagementView() = default;

} // namespace tamlo

#include "moc_FriendsManagementView.cpp"
