#pragma once

#include "ui/friends/FriendsPageViewModel.h"

#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

namespace tamlo {

class BuildingStatusCard;
class CountPill;
class FocusingFriendsCard;
class FriendCodeCard;
class FriendsListSection;
class PendingRequestsSection;
class ToggleSwitch;

// The Friends page of the main window: one scrolling column of the title with its
// counts, the co-working card, the pending requests, the friends list beside the
// code, focusing-friends and building-status cards, the co-work history beside the
// activity card, and the location-sharing switch. It draws what its view model
// says and hands every action to it; it loads each time it is shown.
class FriendsManagementView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kPadding = 24;
    static constexpr int kSectionSpacing = 24;
    static constexpr int kSideColumnWidth = 260;

    explicit FriendsManagementView(FriendsPageViewModel::Services services, QWidget *parent = nullptr);

    FriendsPageViewModel &viewModel() const { return *m_page; }

    QList<CountPill *> countPills() const { return {m_friendsPill, m_focusingPill, m_sessionsPill}; }
    PendingRequestsSection *pendingRequests() const { return m_requests; }
    FriendsListSection *friendsList() const { return m_friends; }
    FriendCodeCard *friendCodeCard() const { return m_codeCard; }
    FocusingFriendsCard *focusingFriendsCard() const { return m_focusingCard; }
    BuildingStatusCard *buildingStatusCard() const { return m_buildingCard; }
    ToggleSwitch *locationSharingSwitch() const { return m_locationSwitch; }

    // Where the co-working card, the co-work history and the activity card stand.
    QVBoxLayout *coworkingSlot() const { return m_coworkingSlot; }
    QVBoxLayout *historySlot() const { return m_historySlot; }
    QVBoxLayout *activitySlot() const { return m_activitySlot; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    // Rows made anew join the end of the focus chain; Tab goes in reading order again.
    void orderFocus();

    FriendsPageViewModel *m_page;
    CountPill *m_friendsPill;
    CountPill *m_focusingPill;
    CountPill *m_sessionsPill;
    QWidget *m_coworking;
    QVBoxLayout *m_coworkingSlot;
    PendingRequestsSection *m_requests;
    FriendsListSection *m_friends;
    FriendCodeCard *m_codeCard;
    FocusingFriendsCard *m_focusingCard;
    BuildingStatusCard *m_buildingCard;
    QWidget *m_history;
    QVBoxLayout *m_historySlot;
    QVBoxLayout *m_activitySlot;
    ToggleSwitch *m_locationSwitch;
    QWidget *m_content;
};

} // namespace tamlo
