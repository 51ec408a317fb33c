/*
 * Holds the state of one friend's profile sheet and turns what the presenter passes in into what
 * the sheet shows. The presenter calls the setters again whenever the live activity or the feed
 * changes, and each setter emits changed so the view redraws. Removal and blocking take two steps:
 * askToRemove or askToBlock records the pending confirmation, then confirm clears it and calls the
 * matching callback with an outcome continuation. finish stores the answer and emits dismissed
 * only when no error came back.
 */
#include "ui/friends/FriendProfileViewModel.h"

#include "ui/friends/FeedRules.h"
#include "ui/friends/FriendsPageRules.h"

#include <QPointer>

namespace tamlo {

namespace friends {

std::optional<CurrentActivity> currentActivity(const std::optional<FriendLiveActivity> &activity)
{
    // An absent status and an offline friend both give no card, so the sheet hides "Current
    // activity" in either case.
    if (!activity || !activity->isOnline())
        return std::nullopt;
    CurrentActivity card;
    card.focusing = activity->status == ActivityStatus::focusing;
    const std::optional<QString> text = activity->activityText();
    card.statusLine = text.value_or(QStringLiteral("Idle"));
    // statusIsIdle is true only when "Idle" is the fallback, not when a friend's own activity text
    // happens to read that way.
    card.statusIsIdle = !text;
    card.level = activity->focusLevel;
    card.litBars = rawValue(activity->focusLevel);
    card.levelName = displayName(activity->focusLevel);
    return card;
}

} // namespace friends

FriendProfileViewModel::FriendProfileViewModel(FriendProfile profile, Callbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_profile(std::move(profile))
    , m_callbacks(std::move(callbacks))
{}

void FriendProfileViewModel::setLiveActivity(std::optional<FriendLiveActivity> activity)
{
    m_liveActivity = std::move(activity);
    emit changed();
}

void FriendProfileViewModel::setFeedItems(const QList<ActivityFeedItem> &feed)
{
    m_recentFeedItems = friends::friendFeedItems(feed, m_profile.id);
    emit changed();
}

QString FriendProfileViewModel::initials() const
{
    return friends::initials(m_profile.displayName);
}

std::optional<QString> FriendProfileViewModel::buildingStatus() const
{
    if (m_profile.buildingStatus && !m_profile.buildingStatus->isEmpty())
        return m_profile.buildingStatus;
    return std::nullopt;
}

std::optional<friends::CurrentActivity> FriendProfileViewModel::currentActivity() const
{
    return friends::currentActivity(m_liveActivity);
}

void FriendProfileViewModel::toggleReaction(const QUuid &feedItemId, ReactionType type)
{
    if (m_callbacks.onToggleReaction)
        m_callbacks.onToggleReaction(feedItemId, type);
}

void FriendProfileViewModel::askToRemove()
{
    m_confirmation = Confirmation::remove;
    emit changed();
}

void FriendProfileViewModel::askToBlock()
{
    m_confirmation = Confirmation::block;
    emit changed();
}

void FriendProfileViewModel::cancelConfirmation()
{
    m_confirmation = Confirmation::none;
    emit changed();
}

void FriendProfileViewModel::confirm()
{
    // The pending confirmation is read and cleared first, so the dialog closes even when no action
    // runs.
    const Confirmation confirmed = m_confirmation;
    m_confirmation = Confirmation::none;
    // For Confirmation::none, or a callback the presenter left unset, action is an empty function
    // and only a redraw follows.
    const auto &action = confirmed == Confirmation::remove  ? m_callbacks.onRemoveFriend
                         : confirmed == Confirmation::block ? m_callbacks.onBlockUser
                                                            : std::function<void(Outcome)>();
    // A confirm while an answer is still awaited does nothing more, so at most one removal or
    // block is outstanding.
    if (!action || m_isWorking) {
        emit changed();
        return;
    }
    m_isWorking = true;
    m_errorText.reset();
    emit changed();
    // The outcome holds a QPointer, so an answer that arrives after the model was destroyed is
    // dropped.
    action([self = QPointer(this)](std::optional<QString> error) {
        if (self)
            self->finish(std::move(error));
    });
}

void FriendProfileViewModel::finish(std::optional<QString> error)
{
    m_isWorking = false;
    m_errorText = std::move(error);
    // changed comes before dismissed, so the view has drawn the settled state when it closes; an
    // error skips dismissed and the sheet stays open with the text.
    emit changed();
    if (!m_errorText)
        emit dismissed();
}

void FriendProfileViewModel::close()
{
    emit dismissed();
}

} // namespace tamlo

#include "moc_FriendProfileViewModel.cpp"
