#pragma once

#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "ui/friends/FriendProfileViewModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace tamlo {

class Clock;
class FriendProfileView;
class Scheduler;

// Keeps the friend profile sheet in step with a page's selected friend: opens it over
// the host's window for a newly selected friend, hands it the friend's live row and
// the feed as they change, and closes it when the selection goes. The sheet closing
// itself (done, or a removal that worked) runs onClosed, which clears the selection.
// The sheet lives in the window, not in the page, and goes with the presenter.
class FriendProfilePresenter : public QObject
{
    Q_OBJECT
public:
    FriendProfilePresenter(QWidget *host, const Clock &clock, Scheduler &scheduler,
                           std::function<FriendProfileViewModel::Callbacks()> makeCallbacks,
                           std::function<void()> onClosed);
    ~FriendProfilePresenter() override;

    void present(const std::optional<FriendProfile> &selected, const std::optional<FriendLiveActivity> &live,
                 const QList<ActivityFeedItem> &feed);

    FriendProfileView *sheet() const { return m_sheet; }

private:
    QWidget *m_host;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    std::function<FriendProfileViewModel::Callbacks()> m_makeCallbacks;
    std::function<void()> m_onClosed;
    QPointer<FriendProfileView> m_sheet;
};

} // namespace tamlo
