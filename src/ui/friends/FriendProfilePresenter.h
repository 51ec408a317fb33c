#pragma once

#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendProfile.h"
#include "ui/friends/FriendProfileViewModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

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

// A presenter for a page that owns the selection: the sheet's reactions go to the
// page's toggleReaction, a removal and a block to the page's own members, and the
// sheet closing itself to its closeProfile; nothing reaches a page that is gone.
template <class Page>
FriendProfilePresenter *makeFriendProfilePresenter(QWidget *host, const Clock &clock, Scheduler &scheduler, Page *page,
                                                   void (Page::*remove)(FriendProfileViewModel::Outcome),
                                                   void (Page::*block)(FriendProfileViewModel::Outcome))
{
    const QPointer<Page> target(page);
    auto forward = [target](void (Page::*member)(FriendProfileViewModel::Outcome)) {
        return [target, member](FriendProfileViewModel::Outcome outcome) {
            if (target)
                (target.data()->*member)(std::move(outcome));
        };
    };
    return new FriendProfilePresenter(
        host, clock, scheduler,
        [target, remove, block, forward] {
            FriendProfileViewModel::Callbacks callbacks;
            callbacks.onToggleReaction = [target](const QUuid &id, ReactionType type) {
                if (target)
                    target->toggleReaction(id, type);
            };
            callbacks.onRemoveFriend = forward(remove);
            callbacks.onBlockUser = forward(block);
            return callbacks;
        },
        [target] {
            if (target)
                target->closeProfile();
        });
}

} // namespace tamlo
