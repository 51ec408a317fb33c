#pragma once

#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsPageViewModel.h"

#include "ui/components/ScrollPage.h"
#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace tamlo {

class ActivityCard;
class BuildingStatusCard;
class CountPill;
class CoworkHistorySection;
class CoworkingCard;
class FocusingFriendsCard;
class FriendProfilePresenter;
class FriendCodeCard;
class FriendsListSection;
class PendingRequestsSection;
class ToggleSwitch;

// The Friends page of the main window: one scrolling column of the title with its
// counts, the co-working card, the pending requests, the friends list beside the
// code, focusing-friends and building-status cards, the co-work history beside the
// activity card, and the location-sharing switch; and a friend's profile sheet
// while one is selected. It draws what its view model says and hands every action
// to it; it loads each time it is shown.
class FriendsManagementView : public ScrollPage
{
    Q_OBJECT
public:
    static constexpr int kPadding = 24;
    static constexpr int kSectionSpacing = 24;
    static constexpr int kSideColumnWidth = 260;

    explicit FriendsManagementView(FriendsPageViewModel::Services services, QWidget *parent = nullptr);
    ~FriendsManagementView() override;

    FriendsPageViewModel &viewModel() const { return *m_page; }

    QList<CountPill *> countPills() const { return {m_friendsPill, m_focusingPill, m_sessionsPill}; }
    PendingRequestsSection *pendingRequests() const { return m_requests; }
    FriendsListSection *friendsList() const { return m_friends; }
    FriendCodeCard *friendCodeCard() const { return m_codeCard; }
    FocusingFriendsCard *focusingFriendsCard() const { return m_focusingCard; }
    BuildingStatusCard *buildingStatusCard() const { return m_buildingCard; }
    ToggleSwitch *locationSharingSwitch() const { return m_locationSwitch; }

    CoworkingCard *coworkingCard() const { return m_coworkingCard; }
    CoworkHistorySection *coworkHistory() const { return m_historySection; }
    ActivityCard *activityCard() const { return m_activityCard; }
    // The open profile sheet, if any.
    FriendProfileView *profileSheet() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    // Opens the sheet while a friend is selected, keeps it current, closes it after.
    void presentProfile();

    FriendsPageViewModel *m_page;
    CountPill *m_friendsPill;
    CountPill *m_focusingPill;
    CountPill *m_sessionsPill;
    QWidget *m_coworking;
    CoworkingCard *m_coworkingCard;
    PendingRequestsSection *m_requests;
    FriendsListSection *m_friends;
    FriendCodeCard *m_codeCard;
    FocusingFriendsCard *m_focusingCard;
    BuildingStatusCard *m_buildingCard;
    QWidget *m_history;
    CoworkHistorySection *m_historySection;
    ActivityCard *m_activityCard;
    FriendProfilePresenter *m_profile;
    ToggleSwitch *m_locationSwitch;
    QWidget *m_content;
};

} // namespace tamlo
