#pragma once

#include "ui/mainwindow/WindowTab.h"

#include "ui/components/PlainButton.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tamlo {

class AuthManagerInterface;
class TextLabel;
class MainWindowState;

// One row of the sidebar: the tab's symbol, its title and, on the Friends row, the
// pending-request badge. It selects its tab when pressed and follows the root's
// selected and hovered tab.
class SidebarRow : public PlainButton
{
    Q_OBJECT
public:
    SidebarRow(WindowTab tab, MainWindowState *state, QWidget *parent = nullptr);

    WindowTab tab() const { return m_tab; }
    bool isSelected() const;
    bool isHovered() const;
    // The badge as drawn; nothing when none shows.
    std::optional<QString> badgeText() const;
    double fillOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void follow();

    WindowTab m_tab;
    QPointer<MainWindowState> m_state;
};

// The sidebar column, 220 wide: the button that opens the popover (given a way to
// open it) and the hide button, the five rows, and the footer with the signed-in
// person's avatar initials and address.
class Sidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    Sidebar(MainWindowState *state, AuthManagerInterface *authManager, const std::function<void()> &openPopover = {},
            QWidget *parent = nullptr);

    SidebarRow *row(WindowTab tab) const;
    QAbstractButton *hideButton() const { return m_hide; }
    // Null without a way to open the popover.
    QAbstractButton *popoverButton() const { return m_popover; }
    QString avatarInitials() const;
    QString emailLine() const;

private:
    void followAccount();

    QPointer<MainWindowState> m_state;
    QPointer<AuthManagerInterface> m_authManager;
    QAbstractButton *m_hide;
    QAbstractButton *m_popover = nullptr;
    QList<SidebarRow *> m_rows;
    QWidget *m_avatar;
    TextLabel *m_email;
    QString m_initials;
};

} // namespace tamlo
