/*
 * Builds a fixed-size placeholder that shows a flame symbol, the product name and a signed-in
 * line. The signed-in line follows the auth manager's current email. The manager is held through a
 * QPointer, so once it is destroyed follow reads null and falls back to plain "Signed in".
 * makeMainPopoverView also wires the shared delegate's focus engine before it returns a new
 * placeholder.
 */
#include "app/MainPopoverPlaceholder.h"

#include "account/AuthManagerInterface.h"
#include "app/AppDelegate.h"
#include "engine/FocusViewModel.h"
#include "location/LocationCategorizationManager.h"
#include "tracking/AppTracker.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

MainPopoverPlaceholder::MainPopoverPlaceholder(AuthManagerInterface *authManager, QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
    , m_account(new TextLabel(QString(), systemFont(12), Theme::textSecondary(), this))
{
    setFixedSize(kWidth, kHeight);
    // Auto-fill with the palette's Window colour paints the theme background instead of leaving
    // the parent showing through.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    // The 96-pixel top margin and the trailing stretch keep the three items grouped high in the
    // fixed box.
    column->setContentsMargins(32, 96, 32, 32);
    column->setSpacing(8);
    column->addWidget(new SymbolIcon(QStringLiteral("flame.fill"), 48, Theme::accent(), this), 0, Qt::AlignHCenter);
    column->addWidget(
        new TextLabel(QStringLiteral("Tamlo"), systemFont(28, FontWeight::semibold), Theme::textPrimary(), this), 0,
        Qt::AlignHCenter);
    m_account->setWrappedCentered();
    column->addWidget(m_account);
    column->addStretch(1);

    if (m_authManager)
        connect(m_authManager, &AuthManagerInterface::currentUserEmailChanged, this, &MainPopoverPlaceholder::follow);
    // This first call fills the label at construction, so it never starts out empty before the
    // first change signal.
    follow();
}

void MainPopoverPlaceholder::follow()
{
    const std::optional<QString> email = m_authManager ? m_authManager->currentUserEmail() : std::nullopt;
    m_account->setText(email ? QStringLiteral("Signed in as ") + *email : QStringLiteral("Signed in"));
}

QWidget *makeMainPopoverView(AuthManagerInterface *authManager)
{
    if (AppDelegate *delegate = AppDelegate::shared()) {
        FocusViewModel *engine = delegate->focusViewModel();
        // Once the engine reports that it is configured, repeated calls skip this step. Without a
        // categorization manager the engine stays unconfigured.
        if (engine && !engine->isConfigured() && delegate->locationCategorizationManager())
            engine->configure(delegate->appTracker(), delegate->locationCategorizationManager(), nullptr);
    }
    return new MainPopoverPlaceholder(authManager);
}

} // namespace tamlo
