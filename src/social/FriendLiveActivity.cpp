#include "social/FriendLiveActivity.h"

#include "platform/Clock.h"

namespace tamlo {

bool FriendLiveActivity::isCurrent(const QDateTime &now) const
{
    return secondsBetween(updatedAt, now) <= kLiveStatusFreshSeconds;
}

bool FriendLiveActivity::isOnline() const
{
    return status == ActivityStatus::focusing || status == ActivityStatus::idle;
}

QString FriendLiveActivity::elapsedText() const
{
    // C++ division and remainder truncate toward zero, the remainder taking the sign
    // of the dividend, as the rule is written.
    const qint64 minutes = (elapsedSeconds % 3600) / 60;
    if (elapsedSeconds < 3600)
        return QString::number(minutes) + u'm';
    return QString::number(elapsedSeconds / 3600) + QStringLiteral("h ") + QString::number(minutes) + u'm';
}

std::optional<QString> FriendLiveActivity::activityText() const
{
    if (status != ActivityStatus::focusing || !currentCategory)
        return std::nullopt;
    QString text = *currentCategory;
    if (currentApp)
        text += QStringLiteral(" in ") + *currentApp;
    return text + QStringLiteral(" \u00B7 ") + elapsedText();
}

} // namespace tamlo
