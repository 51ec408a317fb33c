#pragma once

#include "ui/components/TamloCard.h"
#include "ui/friends/FriendsPageViewModel.h"

#include <QList>

class QVBoxLayout;

namespace tamlo {

class ControlButton;
class TextLabel;

// The "Co-working" card: the friends focusing now, longest session first, each
// with "Join"; or "No friends focusing right now".
class FocusingFriendsCard : public TamloCard
{
    Q_OBJECT
public:
    explicit FocusingFriendsCard(FriendsPageViewModel &page, QWidget *parent = nullptr);

    void render();

    TextLabel *onlineLabel() const { return m_online; }
    TextLabel *emptyLabel() const { return m_empty; }
    // The "Join" buttons in the rows' order.
    QList<ControlButton *> joinButtons() const;

private:
    FriendsPageViewModel &m_page;
    TextLabel *m_online;
    TextLabel *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    // What the rows show: who, in order, and whether a join runs.
    QList<std::pair<QUuid, QString>> m_shown;
    bool m_shownJoining = false;
    bool m_rendered = false;
};

} // namespace tamlo
