#pragma once

#include "ui/components/PlainButton.h"
#include "ui/mainwindow/dashboard/FriendsPanelRules.h"

#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class ControlButton;
class DashboardViewModel;
class FriendProfilePresenter;
class FriendProfileView;
class TextLabel;

// One friend of the panel: avatar with status dot, name and status line, the age of
// the live row and "Join" on a focusing friend. The whole row opens the profile.
class FriendsPanelRow : public PlainButton
{
    Q_OBJECT
public:
    // What the row shows; a row is made anew when this changes.
    struct Content
    {
        FriendsPanelEntry entry;
        QString initials;
        FriendStatusLine status;
        std::optional<QString> age;
        bool showsJoin = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    FriendsPanelRow(Content content, DashboardViewModel &model, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    const QUuid &userId() const { return m_content.entry.activity.userId; }
    void setHovered(bool hovered);
    ControlButton *joinButton() const { return m_join; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Content m_content;
    DashboardViewModel &m_model;
    ControlButton *m_join = nullptr;
    bool m_hovered = false;
};

// The dashboard's Friends card: the header with the online badge and "Manage", the
// co-working banner with "Leave", and the friend list, the no-friends state with the
// person's code, or the sign-in prompt. A row opens the friend's profile sheet.
class FriendsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FriendsPanel(DashboardViewModel &model, QWidget *parent = nullptr);

    FriendsPanelBody body() const { return m_body; }
    QList<FriendsPanelRow *> rows() const { return m_rows; }
    TextLabel *badge() const { return m_badge; }
    QAbstractButton *manageButton() const { return m_manage; }
    QWidget *groupBanner() const { return m_banner; }
    TextLabel *groupBannerText() const { return m_bannerText; }
    QWidget *noFriendsState() const { return m_noFriends; }
    // The sign-in prompt, which in local mode says that friends need an account service.
    QWidget *signInPrompt() const { return m_signIn; }
    TextLabel *signInText() const { return m_signInText; }
    FriendProfileView *profileSheet() const;

    void refresh();

private:
    void refreshRows();
    void presentProfile();

    DashboardViewModel &m_model;
    TextLabel *m_badge;
    QAbstractButton *m_manage;
    QWidget *m_banner;
    TextLabel *m_bannerText;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_noFriends;
    QWidget *m_codeBlock;
    TextLabel *m_code;
    QWidget *m_signIn;
    TextLabel *m_signInText;
    FriendsPanelBody m_body = FriendsPanelBody::signInPrompt;
    QList<FriendsPanelRow *> m_rows;
    QList<FriendsPanelRow::Content> m_shownRows;
    FriendProfilePresenter *m_profile;
};

} // namespace tamlo
