#include "ui/settings/SettingsWindowController.h"

#include "ui/components/ScreenFit.h"
#include "ui/components/Theme.h"
#include "ui/settings/SettingsView.h"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace tamlo {

SettingsWindowController::SettingsWindowController(std::function<SettingsViewModel::Services()> services,
                                                   QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window;
}

void SettingsWindowController::show()
{
    if (!m_window) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Settings"));
        window->setMinimumSize(kMinimumSize);
        QPalette background = window->palette();
        background.setColor(QPalette::Window, Theme::background());
        window->setPalette(background);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsWindowView(m_services(), window);
        layout->addWidget(m_view);
        auto *close = new QShortcut(QKeySequence::Close, window);
        connect(close, &QShortcut::activated, window, &QWidget::close);
        // Taller than a small screen: fitted to its free area, the page scrolls.
        fitWindowToScreen(window, kSize);
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace tamlo
