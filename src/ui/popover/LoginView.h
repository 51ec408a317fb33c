#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace tamlo {

class AuthManagerInterface;
class GoogleSignInButton;
class TextLabel;

// The three looks of the sign-in view, read from the auth manager.
enum class LoginState { idle, signingIn, failed };

struct LoginPresentation
{
    LoginState state = LoginState::idle;
    bool buttonEnabled = true;
    bool showsSpinner = false;
    QString buttonTitle;
    std::optional<QString> errorText; // shown under the button while present

    friend bool operator==(const LoginPresentation &, const LoginPresentation &) = default;
};

// A sign-in under way wins; otherwise a present error text means it failed.
LoginPresentation loginPresentation(bool isLoading, const std::optional<QString> &errorMessage);

// Shown while nobody is signed in: the flame, the product name, the Google button
// and, after a failure, the error text. It holds no state of its own and follows
// the auth manager; its one action starts the Google sign-in there.
class LoginView : public QWidget
{
    Q_OBJECT
public:
    explicit LoginView(AuthManagerInterface *authManager, QWidget *parent = nullptr);

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 400;

    LoginPresentation presentation() const;
    GoogleSignInButton *signInButton() const { return m_button; }
    TextLabel *errorLabel() const { return m_error; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void signIn();
    void placeError();

    QPointer<AuthManagerInterface> m_authManager;
    GoogleSignInButton *m_button;
    QWidget *m_errorArea;
    TextLabel *m_error;
    QString m_errorText; // whole, while the label may show it cut
};

} // namespace tamlo
