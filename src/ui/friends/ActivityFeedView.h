#pragma once

#include "social/ActivityFeedItem.h"
#include "ui/components/PlainButton.h"
#include "ui/friends/FeedRules.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tamlo {

class AvatarDisc;
class Clock;
class Scheduler;
class SpringValue;
class TextLabel;
class TweenValue;

// One reaction of a feed card: the emoji and its count on a rounded pill, accented
// when it is the person's own; a tap enlarges it for a moment.
class ReactionPillButton : public PlainButton
{
    Q_OBJECT
public:
    explicit ReactionPillButton(const friends::ReactionPill &pill, QWidget *parent = nullptr);

    const friends::ReactionPill &pill() const { return m_pill; }
    void setPill(const friends::ReactionPill &pill);
    // Enlarged (1.15) or back to its size, on a spring.
    void setEnlarged(bool enlarged);
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize pillSize() const;

    friends::ReactionPill m_pill;
    SpringValue *m_scale;
};

// The activity feed: one card per event in the order given (avatar, name, age, the
// event's sentence and the reaction bar), or "No recent activity". It keeps no feed
// data and calls no service: a tap hands the toggle to its owner, and the counts
// change when the owner passes new items.
class ActivityFeedView : public QWidget
{
    Q_OBJECT
public:
    using ToggleReaction = std::function<void(const QUuid &feedItemId, ReactionType type)>;

    ActivityFeedView(const Clock &clock, Scheduler &scheduler, ToggleReaction onToggleReaction,
                     QWidget *parent = nullptr);

    void setFeedItems(const QList<ActivityFeedItem> &items);
    const QList<ActivityFeedItem> &feedItems() const { return m_items; }
    bool showsEmptyState() const;
    // The pills of every card, card by card in the order fire, clap, strength, rocket.
    QList<ReactionPillButton *> pills() const;
    // The pill enlarged by the last tap, until 0.2 s after it.
    const std::optional<std::pair<QUuid, ReactionType>> &tappedReaction() const { return m_tapped; }

private:
    void rebuild();
    void reactionTapped(const QUuid &itemId, ReactionType type);
    void showTapped();

    const Clock &m_clock;
    Scheduler &m_scheduler;
    ToggleReaction m_onToggleReaction;
    QList<ActivityFeedItem> m_items;
    std::optional<std::pair<QUuid, ReactionType>> m_tapped;
    QWidget *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    bool m_built = false;
};

} // namespace tamlo
