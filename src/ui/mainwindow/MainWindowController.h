#pragma once

#include "ui/components/WindowFocus.h"
#include "ui/mainwindow/MainWindowControllerInterface.h"
#include "ui/mainwindow/MainWindowServices.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

namespace tamlo {

class MainWindowView;

// The program's one main window. The first show makes the window (1000 × 680, at
// least 820 × 520, the dark background, the title "Tamlo") at its saved frame, or
// centred when none was saved or the saved one lies off every screen; every later
// show puts a fresh root view into the same window and brings it to the front
// without moving or resizing it. Closing the window saves its frame under
// "TamloMainWindow" and forgets it, so the next show makes a new one. Ctrl+W closes
// it; Ctrl+Q quits the program, as the tray menu does. On a desktop without a tray
// the first window says so above its content, with "Quit Tamlo". Main thread only.
class MainWindowController final : public QObject, public MainWindowControllerInterface
{
    Q_OBJECT
public:
    static const QString kFrameKey; // "TamloMainWindow"
    static constexpr QSize kContentSize{1000, 680};
    static constexpr QSize kMinimumSize{820, 520};

    // program: the program's part of the services (clock, scheduler, defaults, the
    // auth and onboarding managers, the update banner); the rest comes with each show.
    explicit MainWindowController(MainWindowServices program, QObject *parent = nullptr);
    // Saves the frame of a window still open and closes it.
    ~MainWindowController() override;

    void show(FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker, LocationManager *locationManager,
              LocationCategorizationManager *locationCategorizationManager, FriendServiceInterface *friendService,
              RealtimeActivityService *activityService, GroupSessionService *groupSessionService) override;

    // The window while it exists, and the root view it shows.
    QWidget *window() const { return m_window; }
    MainWindowView *rootView() const;
    // The window exists, is shown and is not minimised.
    bool hasVisibleWindow() const override;
    // Raises the window and gives it the keyboard, leaving its content as it is.
    void bringToFront() override;
    // The notice that the desktop shows no tray, while the window shows it.
    QWidget *noTrayNotice() const;

    static const QString kNoTrayNotice;

private:
    void createWindow(MainWindowView *root);
    void placeWindow();
    void saveFrame();
    void windowWillClose();
    void rememberFocus();
    void restoreFocus();

    MainWindowServices m_program;
    QPointer<QWidget> m_window;
    QPointer<MainWindowView> m_root;
    bool m_saidNoTray = false;
    // Where the focus was when the window closed or took a new root: given back to
    // the next root that has that control.
    std::optional<FocusPlace> m_lastFocus;
};

} // namespace tamlo
