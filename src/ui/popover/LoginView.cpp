#include "ui/popover/LoginView.h"

#include "account/AuthManagerInterface.h"
#include "ui/components/GoogleSignInButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/InsightNotificationView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tamlo {

LoginPresentation loginPresentation(bool isLoading, const std::optional<QString> &errorMessage)
{
    const SignInButtonPresentation button = signInButtonPresentation(isLoading);
    LoginState state = LoginState::idle;
    if (isLoading)
        state = LoginState::signingIn;
    else if (errorMessage)
        state = LoginState::failed;
    return {state, button.enabled, button.showsSpinner, button.title, errorMessage};
}

LoginView::LoginView(AuthManagerInterface *authManager, QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
    , m_button(new GoogleSignInButton(4, this))
    , m_errorArea(new QWidget(this))
    , m_error(new TextLabel(QString(), systemFont(12), Theme::negative(), m_errorArea))
{
    setFixedSize(kWidth, kHeight);

    auto *column = new QVBoxLayout(this);
    // Padded 32 all round; an error too long for the room left is cut to the lines
    // that fit, ending in an ellipsis, and read whole from its tooltip.
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    // The header keeps its place whatever the error below it needs.
    auto *header = new QWidget(this);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 60, 0, 40);
    headerColumn->setSpacing(8);
    headerColumn->addWidget(new SymbolIcon(QStringLiteral("flame.fill"), 48, Theme::accent(), header), 0,
                            Qt::AlignHCenter);
    headerColumn->addWidget(
        new TextLabel(QStringLiteral("Tamlo"), systemFont(28, FontWeight::semibold), Theme::textPrimary(), header), 0,
        Qt::AlignHCenter);
    column->addWidget(header);

    column->addWidget(m_button);

    // A long error takes the room below the button and never pushes the header up:
    // its area claims no height of its own, and the label inside is as tall as its
    // lines. The trailing spacer keeps everything at the top while there is no error.
    m_error->setWrappedCentered();
    m_errorArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_errorArea->installEventFilter(this);
    column->addWidget(m_errorArea, 1);
    column->addStretch(0);

    connect(m_button, &GoogleSignInButton::clicked, this, &LoginView::signIn);
    if (authManager) {
        connect(authManager, &AuthManagerInterface::isLoadingChanged, this, &LoginView::follow);
        connect(authManager, &AuthManagerInterface::errorMessageChanged, this, &LoginView::follow);
    }
    follow();
}

LoginPresentation LoginView::presentation() const
{
    if (!m_authManager)
        return loginPresentation(false, std::nullopt);
    return loginPresentation(m_authManager->isLoading(), m_authManager->errorMessage());
}

void LoginView::follow()
{
    const LoginPresentation shown = presentation();
    m_button->setLoading(shown.showsSpinner);
    m_errorText = shown.errorText.value_or(QString());
    // The text comes from outside (the callback, the backend): the tooltip shows it as
    // it is, never as markup, and screen readers get it plain.
    m_error->setToolTip(m_errorText.isEmpty() ? QString()
                                              : Qt::convertFromPlainText(m_errorText, Qt::WhiteSpaceNormal));
    m_error->setAccessibleName(m_errorText);
    m_error->setAccessibleDescription(m_errorText);
    m_errorArea->setVisible(shown.errorText.has_value());
    placeError();
}

void LoginView::placeError()
{
    // Padded 8 at the top, on top of the stack's spacing.
    constexpr int kTopPadding = 8;
    const int width = m_errorArea->width();
    const int room = std::max(0, m_errorArea->height() - kTopPadding);
    const QFontMetricsF metrics(m_error->font());
    // Until the view shows and is laid out there is no room to measure: the whole
    // text stands.
    if (!m_errorArea->isVisible() || width <= 0 || room <= 0) {
        m_error->setText(m_errorText);
        return;
    }
    const int lines = std::max(1, int(room / metrics.lineSpacing()));
    m_error->setText(wrapToLines(m_errorText, m_error->font(), width, lines).join(u'\n'));
    m_error->setGeometry(0, kTopPadding, width, std::min(room, m_error->heightForWidth(width)));
}

bool LoginView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_errorArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeError();
    return QWidget::eventFilter(watched, event);
}

void LoginView::signIn()
{
    // The button is disabled while loading; a click that slips through still does nothing.
    if (!m_authManager || m_authManager->isLoading())
        return;
    m_authManager->signInWithGoogle();
}

void LoginView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_LoginView.cpp"
