#pragma once

#include <QPointer>
#include <QWidget>

namespace tamlo {

class AuthManagerInterface;
class TextLabel;

// What the menu shows while someone is signed in, until the popover's own view
// exists: the flame, the product name and the signed-in address.
class MainPopoverPlaceholder final : public QWidget
{
    Q_OBJECT
public:
    explicit MainPopoverPlaceholder(AuthManagerInterface *authManager, QWidget *parent = nullptr);

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 420;

private:
    void follow();

    QPointer<AuthManagerInterface> m_authManager;
    TextLabel *m_account;
};

// The signed-in content of the menu for the components of AppDelegate::shared().
// When the delegate holds a place pipeline and its focus engine has not been wired
// yet, the engine is wired here (tracker and place pipeline, no website server).
QWidget *makeMainPopoverView(AuthManagerInterface *authManager);

} // namespace tamlo
