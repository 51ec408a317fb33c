#include "ui/settings/SettingsWindowController.h"

#include "ui/components/ScreenFit.h"
#include "ui/components/Theme.h"
#include "ui/components/WindowFocus.h"
#include "ui/settings/SettingsView.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace tamlo {

namespace {

// The window, which says before it closes.
class SettingsWindow final : public QWidget
{
public:
    explicit SettingsWindow(std::function<void(QWidget *)> willClose)
        : QWidget(nullptr, Qt::Window)
        , m_willClose(std::move(willClose))
    {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_willClose)
            m_willClose(this);
        QWidget::closeEvent(event);
    }

private:
    std::function<void(QWidget *)> m_willClose;
};

} // namespace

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
    // Opened from the keyboard (the gear pressed with Return): its focus shows the ring.
    const Qt::FocusReason reason = keyboardInUse() ? Qt::TabFocusReason : Qt::OtherFocusReason;
    bool fresh = false;
    if (!m_window) {
        fresh = true;
        // The control that had the focus as it closed has it again in the new one.
        auto *window = new SettingsWindow([this](QWidget *closing) { m_lastFocus = focusPlace(closing); });
        // A frame named "Settings" to screen readers, as the main window and the popover.
        readAsWindow(window);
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
        // Ctrl+W and Escape close it, as every settings window of the desktop.
        for (const QKeySequence &keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
            auto *close = new QShortcut(keys, window);
            connect(close, &QShortcut::activated, window, &QWidget::close);
        }
        // Taller than a small screen: fitted to its free area, the page scrolls.
        fitWindowToScreen(window, kSize);
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (fresh && m_lastFocus)
        restoreFocus(m_window, *m_lastFocus, reason);
    // The focus given before the desktop activates the window would come without the
    // ring: it is given (again) once the window is active.
    if (fresh && reason == Qt::TabFocusReason) {
        QWidget *focus = m_window->focusWidget();
        focusOnActivation(m_window, focus ? focus : firstKeyboardStop(m_window), reason);
    }
}

} // namespace tamlo

#include "moc_SettingsWindowController.cpp"
