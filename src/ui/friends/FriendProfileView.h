#pragma once

#include "ui/friends/FriendProfileViewModel.h"

#include <QDialog>

class QAbstractButton;
class QBoxLayout;
class QMessageBox;

namespace tamlo {

class ActivityFeedView;
class AvatarDisc;
class Clock;
class ColorDot;
class LevelBars;
class Scheduler;
class TextLabel;

// The modal sheet of one friend: the header (avatar, name, code, what they build,
// close), "Current activity" while they are online, their recent events with working
// reaction pills, and "Remove friend" and "Block user", each behind a confirmation.
// It draws its view model and calls no service; a removal or block that failed
// leaves it open with the error. It closes itself (finished) when dismissed.
class FriendProfileView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    FriendProfileView(FriendProfile profile, FriendProfileViewModel::Callbacks callbacks, const Clock &clock,
                      Scheduler &scheduler, QWidget *parent = nullptr);

    FriendProfileViewModel &model() const { return *m_model; }
    ActivityFeedView *feed() const { return m_feed; }
    QAbstractButton *removeButton() const { return m_remove; }
    QAbstractButton *blockButton() const { return m_block; }
    QAbstractButton *closeButton() const { return m_close; }
    // The open confirmation, if any.
    QMessageBox *confirmation() const { return m_confirmation; }
    bool showsCurrentActivity() const;
    bool showsRecentActivity() const;
    TextLabel *statusLine() const { return m_statusLine; }
    TextLabel *errorLine() const { return m_error; }
    LevelBars *levelBars() const { return m_bars; }

private:
    // The sheet's sections, top to bottom.
    QBoxLayout *makeHeader();
    QWidget *makeCurrentActivity(Scheduler &scheduler, QWidget *parent);
    QWidget *makeRecentActivity(const Clock &clock, Scheduler &scheduler, QWidget *parent);
    QBoxLayout *makeActions(QWidget *parent);
    void render();
    void showConfirmation();

    FriendProfileViewModel *m_model;
    AvatarDisc *m_avatar;
    TextLabel *m_building;
    QAbstractButton *m_close;
    QWidget *m_current;
    ColorDot *m_dot;
    TextLabel *m_statusLine;
    QWidget *m_levelRow;
    LevelBars *m_bars;
    TextLabel *m_levelName;
    QWidget *m_recent;
    ActivityFeedView *m_feed;
    QAbstractButton *m_remove;
    QAbstractButton *m_block;
    TextLabel *m_error;
    QMessageBox *m_confirmation = nullptr;
};

// The four bars of a focus level: as many lit from the left as the level's number, in
// the level's colour; the first time they show they fill one after another.
class LevelBars : public QWidget
{
    Q_OBJECT
public:
    LevelBars(Scheduler &scheduler, QWidget *parent = nullptr);

    void setLevel(FocusLevel level);
    int litBars() const { return m_appeared ? rawValue(m_level) : 0; }
    // The lit colour of a level's bars.
    static QColor barColor(FocusLevel level);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Scheduler &m_scheduler;
    FocusLevel m_level = FocusLevel::idle;
    bool m_appeared = false;
    QList<class TweenValue *> m_fill;
};

} // namespace tamlo
