#pragma once

#include "ui/components/WindowFocus.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindowControllerInterface.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace tamlo {

// The settings window the popover's gear opens: "Settings", 600 by 760 (at least 480
// by 420), showing a fresh settings screen each time it is opened. Opening it while
// it is open brings it to the front as it is. Closing it (also Ctrl+W) deletes the
// window and the screen with it; opened again, the focus is on the control that had
// it as it closed. Main thread only.
class SettingsWindowController final : public QObject, public SettingsWindowControllerInterface
{
    Q_OBJECT
public:
    static constexpr QSize kSize{600, 760};
    static constexpr QSize kMinimumSize{480, 420};

    // services: what each new screen is made with.
    explicit SettingsWindowController(std::function<SettingsViewModel::Services()> services, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    void show() override;

    // The window while it exists, and the screen it shows.
    QWidget *window() const { return m_window; }
    SettingsWindowView *view() const { return m_view; }

private:
    std::function<SettingsViewModel::Services()> m_services;
    QPointer<QWidget> m_window;
    QPointer<SettingsWindowView> m_view;
    // Where the focus was as the window last closed; -1: nowhere.
    std::optional<FocusPlace> m_lastFocus;
};

} // namespace tamlo
