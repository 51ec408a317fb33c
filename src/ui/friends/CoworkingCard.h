#pragma once

#include "ui/friends/FriendsPageViewModel.h"

#include "ui/components/RoundedPanel.h"
#include <QList>
#include <QUuid>

#include <QWidget>

#include <memory>

class QGridLayout;

namespace tamlo {

class AvatarStackView;
class ColorDot;
class ControlButton;
class MemberCardView;
class OwnMemberCardView;
class GroupCardView;
class ScheduledTask;
class TextLabel;

// The co-working session card of the Friends page: the session header (avatars,
// "Co-working Session", the number of people, the group's clock and "Leave"), then a
// grid of the group card, the person's own card and one card per other participant.
// The clocks tick every second and the "In group" lines every minute, only while
// the card is on screen.
class CoworkingCard : public RoundedPanel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 3;

    explicit CoworkingCard(FriendsPageViewModel &page, QWidget *parent = nullptr);
    ~CoworkingCard() override;

    void render();

    AvatarStackView *avatars() const { return m_avatars; }
    TextLabel *peopleLabel() const { return m_people; }
    TextLabel *groupClock() const { return m_clock; }
    ControlButton *leaveButton() const { return m_leave; }
    GroupCardView *groupCard() const { return m_groupCard; }
    OwnMemberCardView *ownCard() const { return m_ownCard; }
    QList<MemberCardView *> memberCards() const { return m_memberCards; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tickClocks();
    void tickMinutes();

    FriendsPageViewModel &m_page;
    AvatarStackView *m_avatars;
    TextLabel *m_people;
    TextLabel *m_clock;
    ControlButton *m_leave;
    QGridLayout *m_grid;
    GroupCardView *m_groupCard;
    OwnMemberCardView *m_ownCard;
    QList<MemberCardView *> m_memberCards;
    QList<QUuid> m_shownMembers;
    std::unique_ptr<ScheduledTask> m_secondTick;
    std::unique_ptr<ScheduledTask> m_minuteTick;
};

// The group card: its clock, the combined focus time and the focusing and idle pills.
class GroupCardView : public RoundedPanel
{
    Q_OBJECT
public:
    explicit GroupCardView(QWidget *parent = nullptr);
    void setClock(const QString &clock);
    void setFigures(const friends::GroupFigures &figures);
    TextLabel *clock() const { return m_clock; }
    TextLabel *combined() const { return m_combined; }
    // The pills' texts in order ("1 focusing", "1 idle").
    QStringList statusTexts() const;

private:
    TextLabel *m_clock;
    TextLabel *m_combined;
    QWidget *m_pills;
};

// Shown by both member cards: "Focus:" with the level's name, and its bar.
class FocusLevelLine;

// The person's own card: "You", their session's clock, the application in front, the
// level, the category shares, the place and how long they have been in the group.
class OwnMemberCardView : public RoundedPanel
{
    Q_OBJECT
public:
    explicit OwnMemberCardView(QWidget *parent = nullptr);
    void setCard(const friends::OwnMemberCard &card);
    const friends::OwnMemberCard &card() const { return m_card; }

private:
    friends::OwnMemberCard m_card;
    bool m_set = false;
    ColorDot *m_dot;
    TextLabel *m_clock;
    QWidget *m_appRow;
    TextLabel *m_appCategory;
    TextLabel *m_appName;
    FocusLevelLine *m_level;
    QWidget *m_shares;
    QWidget *m_locationRow;
    TextLabel *m_location;
    TextLabel *m_inGroup;
};

// Another participant's card, drawn from their live status.
class MemberCardView : public RoundedPanel
{
    Q_OBJECT
public:
    explicit MemberCardView(QWidget *parent = nullptr);
    void setCard(const friends::MemberCard &card);
    const friends::MemberCard &card() const { return m_card; }
    TextLabel *clockOrIdle() const { return m_clock; }

private:
    friends::MemberCard m_card;
    ColorDot *m_dot;
    TextLabel *m_name;
    TextLabel *m_clock;
    QWidget *m_categoryRow;
    TextLabel *m_category;
    TextLabel *m_app;
    FocusLevelLine *m_level;
    QWidget *m_locationRow;
    TextLabel *m_location;
    TextLabel *m_inGroup;
};

} // namespace tamlo
