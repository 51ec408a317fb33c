#pragma once

#include "ui/components/TamloCard.h"
#include "ui/friends/FriendsPageViewModel.h"

namespace tamlo {

class ControlButton;
class TextField;

// "What are you building?": the field and its save button, which shows a check
// for a moment after a save the backend took.
class BuildingStatusCard : public TamloCard
{
    Q_OBJECT
public:
    explicit BuildingStatusCard(FriendsPageViewModel &page, QWidget *parent = nullptr);

    void render();

    TextField *field() const { return m_field; }
    ControlButton *saveButton() const { return m_save; }

private:
    FriendsPageViewModel &m_page;
    TextField *m_field;
    ControlButton *m_save;
};

} // namespace tamlo
