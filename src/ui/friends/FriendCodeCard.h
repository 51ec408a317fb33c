#pragma once

#include "ui/components/TamloCard.h"
#include "ui/friends/FriendsPageViewModel.h"

namespace tamlo {

class ControlButton;
class TextField;
class TextLabel;

// The friend-code card: "Your Code" with Copy, the person's code, the field and
// "Add" button of adding a friend, and the error and result lines.
class FriendCodeCard : public TamloCard
{
    Q_OBJECT
public:
    explicit FriendCodeCard(FriendsPageViewModel &page, QWidget *parent = nullptr);

    void render();

    ControlButton *copyButton() const { return m_copy; }
    TextLabel *codeLabel() const { return m_code; }
    TextField *codeField() const { return m_field; }
    ControlButton *addButton() const { return m_add; }
    TextLabel *errorLabel() const { return m_error; }
    TextLabel *resultLabel() const { return m_result; }

private:
    FriendsPageViewModel &m_page;
    ControlButton *m_copy;
    TextLabel *m_code;
    TextField *m_field;
    ControlButton *m_add;
    TextLabel *m_error;
    TextLabel *m_result;
};

} // namespace tamlo
