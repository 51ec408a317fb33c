#pragma once

#include "ui/friends/FriendsPageViewModel.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QVBoxLayout;

namespace tamlo {

class ControlButton;
class FriendAvatar;
class SectionHeader;
class TamloCard;
class TextLabel;

// One friend: avatar with status dot, name, status line and what they build, the
// "Co-work" button while they focus outside a group, and the row menu (View
// Profile, Remove Friend, Block). The whole row is a button that opens the
// friend's profile; screen readers read it as the name and status.
class FriendRow : public QAbstractButton
{
    Q_OBJECT
public:
    FriendRow(const FriendRowPresentation &row, FriendsPageViewModel &page, QWidget *parent = nullptr);

    const FriendRowPresentation &presentation() const { return m_row; }
    ControlButton *coworkButton() const { return m_cowork; }
    ControlButton *menuButton() const { return m_menuButton; }
    // The menu's actions in order: "View Profile", a separator, "Remove Friend", "Block".
    QList<QAction *> menuActions() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void openMenu();

    FriendRowPresentation m_row;
    QPointer<FriendsPageViewModel> m_page;
    ControlButton *m_cowork = nullptr;
    ControlButton *m_menuButton;
    QMenu *m_menu;
    bool m_focusRing = false;
};

// The friends list: the "Friends" header with the number of friends, then one row
// per friend on a card, or the empty panel.
class FriendsListSection : public QWidget
{
    Q_OBJECT
public:
    explicit FriendsListSection(FriendsPageViewModel &page, QWidget *parent = nullptr);

    // Rebuilds the rows only when what they show changed.
    void render();

    QList<FriendRow *> rows() const;
    bool showsEmptyPanel() const;
    TextLabel *countLabel() const { return m_count; }

private:
    FriendsPageViewModel &m_page;
    TextLabel *m_count;
    QWidget *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<FriendRowPresentation> m_shown;
    bool m_rendered = false;
};

} // namespace tamlo
