#pragma once

#include "ui/friends/FriendsPageViewModel.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace tamlo {

class TextLabel;

// "Co-work Sessions": the person's last five group sessions (avatars, who, when, how
// long, how many), or how to start one.
class CoworkHistorySection : public QWidget
{
    Q_OBJECT
public:
    explicit CoworkHistorySection(FriendsPageViewModel &page, QWidget *parent = nullptr);

    void render();

    TextLabel *totalLabel() const { return m_total; }
    bool showsEmptyPanel() const;
    // The rows as shown.
    const QList<friends::HistoryRow> &rows() const { return m_shown; }

private:
    FriendsPageViewModel &m_page;
    TextLabel *m_total;
    QWidget *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<friends::HistoryRow> m_shown;
    bool m_rendered = false;
};

// The activity card: the newest four events with who, what and up to two reaction
// emojis, and a button that reads the feed again; or "No recent activity".
class ActivityCard : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityCard(FriendsPageViewModel &page, QWidget *parent = nullptr);

    void render();

    QAbstractButton *refreshButton() const { return m_refresh; }
    bool showsEmptyText() const;
    const QList<friends::ActivityRow> &rows() const { return m_shown; }

private:
    FriendsPageViewModel &m_page;
    QAbstractButton *m_refresh;
    TextLabel *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<friends::ActivityRow> m_shown;
    bool m_rendered = false;
};

} // namespace tamlo
