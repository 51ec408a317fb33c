/*
 * Owns the program's main window and the root view it shows. show builds a new root view from the
 * program's services plus the services passed in. On its first call it creates the window and
 * places it from its saved frame or in the middle of a screen; afterwards it puts the new root
 * into the existing window and brings the window forward. Just before closing, the window calls
 * back so the controller saves the frame and the focused place, then drops its pointers, because
 * the window deletes itself and its root. The remembered focus place outlives the window, so the
 * next one tries to restore it.
 */
#include "ui/mainwindow/MainWindowController.h"

#include "platform/UserDefaults.h"
#include "ui/components/ControlButton.h"
#include "ui/components/ScreenFit.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/MainWindowView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

#include <functional>
#include <utility>

namespace tamlo {

const QString MainWindowController::kFrameKey = QStringLiteral("TamloMainWindow");

namespace {

// The top-level window: hosts one root view at a time and tells its controller
// before it closes; it is deleted once closed.
class MainWindow final : public QWidget
{
public:
    explicit MainWindow(std::function<void()> willClose)
        : m_willClose(std::move(willClose))
    {
        // Closing deletes the window. The controller keeps only a guarded pointer and clears it in
        // windowWillClose.
        setAttribute(Qt::WA_DeleteOnClose);
        readAsWindow(this);
        setWindowTitle(QStringLiteral("Tamlo"));
        setMinimumSize(MainWindowController::kMinimumSize);
        setAutoFillBackground(true);
        QPalette palette = Theme::palette();
        palette.setColor(QPalette::Window, Theme::background());
        setPalette(palette);
        // The grid puts the no-tray notice in row 0 and the root in row 1.
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);

        auto *close = new QAction(QStringLiteral("Close Window"), this);
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        close->setShortcutContext(Qt::WindowShortcut);
        // Ctrl+W closes through close(), so closeEvent still tells the controller before the
        // window goes.
        connect(close, &QAction::triggered, this, &QWidget::close);
        addAction(close);
    }

    // What the tray menu offers, in the window: "Quit Tamlo" (Ctrl+Q).
    void offerQuit(const std::function<void()> &quit)
    {
        // Without a quit function there is nothing to offer, so no action is added.
        if (!quit)
            return;
        auto *action = new QAction(QStringLiteral("Quit Tamlo"), this);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [quit] { quit(); });
        addAction(action);
    }

    // Above the content: the desktop shows no tray, and how to come back.
    void showNoTrayNotice(const std::function<void()> &quit)
    {
        auto *notice = new QWidget(this);
        notice->setObjectName(QStringLiteral("noTrayNotice"));
        notice->setAccessibleName(QStringLiteral("No tray"));
        notice->setAutoFillBackground(true);
        QPalette palette = notice->palette();
        // darker(420) divides amber's brightness by 4.2, which gives a deep background that
        // primary text reads on.
        palette.setColor(QPalette::Window, Theme::amber().darker(420));
        notice->setPalette(palette);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(16, 10, 12, 10);
        row->setSpacing(12);
        auto *text = new TextLabel(MainWindowController::kNoTrayNotice, systemFont(13), Theme::textPrimary(), notice);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        if (quit) {
            auto *quitButton = new ControlButton(QStringLiteral("Quit Tamlo"), ControlButton::Style::bordered,
                                                 ControlButton::Size::regular, notice);
            connect(quitButton, &QAbstractButton::clicked, this, [quit] { quit(); });
            row->addWidget(quitButton, 0, Qt::AlignVCenter);
        }
        auto *dismiss = new ControlButton(QStringLiteral("OK"), ControlButton::Style::borderedProminent,
                                          ControlButton::Size::regular, notice);
        // OK deletes the notice. The guarded pointer then reads null, so notice() returns nullptr
        // from then on.
        connect(dismiss, &QAbstractButton::clicked, notice, &QWidget::deleteLater);
        row->addWidget(dismiss, 0, Qt::AlignVCenter);
        // Row 0 sits above the root's row 1, so the notice shows over the content and does not
        // cover it.
        static_cast<QGridLayout *>(layout())->addWidget(notice, 0, 0);
        m_notice = notice;
    }

    QWidget *notice() const { return m_notice; }

    // Puts root in place of the root shown so far.
    void setRoot(QWidget *root)
    {
        auto *grid = static_cast<QGridLayout *>(layout());
        if (m_root) {
            grid->removeWidget(m_root);
            // Not deleted at once: the show may come from inside the old root.
            m_root->hide();
            m_root->deleteLater();
        }
        m_root = root;
        root->setParent(this);
        grid->addWidget(root, 1, 0);
        // Only the root's row stretches, so the notice takes just the height it needs.
        grid->setRowStretch(1, 1);
        root->show();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The callback runs before the base close, while the window still has its geometry and
        // focus to save.
        if (m_willClose)
            m_willClose();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> m_willClose;
    QPointer<QWidget> m_root;
    QPointer<QWidget> m_notice;
};

} // namespace

MainWindowController::MainWindowController(MainWindowServices program, QObject *parent)
    : QObject(parent)
    , m_program(std::move(program))
{}

MainWindowController::~MainWindowController()
{
    // A controller destroyed with its window open saves the frame first, so the next run reopens
    // it in the same place.
    if (m_window) {
        saveFrame();
        delete m_window;
    }
}

void MainWindowController::show(FocusEngineInterface *focusViewModel, AppTrackerInterface *appTracker,
                                LocationManager *locationManager,
                                LocationCategorizationManager *locationCategorizationManager,
                                FriendServiceInterface *friendService, RealtimeActivityService *activityService,
                                GroupSessionService *groupSessionService)
{
    // The passed pointers are set on a copy, so m_program keeps only the program-wide services
    // between calls.
    MainWindowServices services = m_program;
    services.focusViewModel = focusViewModel;
    services.appTracker = appTracker;
    services.locationManager = locationManager;
    services.locationCategorizationManager = locationCategorizationManager;
    services.friendService = friendService;
    services.activityService = activityService;
    services.groupSessionService = groupSessionService;
    auto *root = new MainWindowView(std::move(services));
    m_root = root;

    if (!m_window) {
        // createWindow already shows, raises and activates the new window, so bringToFront is not
        // needed here.
        createWindow(root);
        restoreFocus();
        return;
    }
    // The focus is read before the swap, because the old root and its focused widget are about to
    // go.
    rememberFocus();
    static_cast<MainWindow *>(m_window.data())->setRoot(root);
    restoreFocus();
    bringToFront();
}

void MainWindowController::rememberFocus()
{
    // A place is kept only when one is found, so a window without focus leaves the older place in
    // use.
    if (std::optional<FocusPlace> place = focusPlace(m_window))
        m_lastFocus = std::move(place);
}

void MainWindowController::restoreFocus()
{
    if (m_window && m_lastFocus)
        tamlo::restoreFocus(m_window, *m_lastFocus);
}

void MainWindowController::createWindow(MainWindowView *root)
{
    auto *window = new MainWindow([this] { windowWillClose(); });
    m_window = window;
    window->offerQuit(m_program.quit);
    // The notice is shown at most once per controller, even when later windows are created.
    if (m_program.trayMissing && !m_saidNoTray) {
        m_saidNoTray = true;
        window->showNoTrayNotice(m_program.quit);
    }
    // The content size is the first size. placeWindow may replace it with a restored frame.
    window->resize(kContentSize);
    window->setRoot(root);
    placeWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindowController::placeWindow()
{
    const std::optional<QByteArray> saved = m_program.defaults.data(kFrameKey);
    // The flag is false when nothing was saved or restoreGeometry rejects the data.
    const bool restored = saved && m_window->restoreGeometry(*saved);
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // framePlacement decides from the flag, the restored geometry and each screen's free area
    // whether to keep the restored frame. Any other outcome falls through to the centred first
    // place.
    if (framePlacement(restored, m_window->geometry(), screens) == FramePlacement::restored) {
        // A frame saved on a larger screen shrinks to this one's free area.
        const QSize fitted = fittedWindowSize(m_window->size(), availableScreenArea(m_window));
        if (fitted != m_window->size()) {
            // The minimum is lowered first, or resize could not go below it. A fitted 800×560
            // under a minimum of 900×600 lowers the minimum to 800×560.
            m_window->setMinimumSize(m_window->minimumSize().boundedTo(fitted));
            m_window->resize(fitted);
        }
        return;
    }
    // Nothing saved, or nowhere to be seen: the first window's place, in the middle,
    // fitted to a screen smaller than it.
    fitWindowToScreen(m_window, kContentSize);
}

const QString MainWindowController::kNoTrayNotice = QStringLiteral(
    "Your desktop shows no tray, so Tamlo's flame is not visible. Tamlo keeps measuring your focus: open it again "
    "from your applications, or quit it here.");

QWidget *MainWindowController::noTrayNotice() const
{
    return m_window ? static_cast<MainWindow *>(m_window.data())->notice() : nullptr;
}

MainWindowView *MainWindowController::rootView() const
{
    return m_root;
}

bool MainWindowController::hasVisibleWindow() const
{
    // A minimized window does not count as visible.
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

void MainWindowController::bringToFront()
{
    if (!m_window)
        return;
    // Only the minimized bit is cleared, so a maximized or full-screen window comes back the same
    // way.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowController::saveFrame()
{
    // The frame is stored under kFrameKey, where placeWindow reads it for the next window.
    if (m_window)
        m_program.defaults.setData(kFrameKey, m_window->saveGeometry());
}

void MainWindowController::windowWillClose()
{
    saveFrame();
    // The focus is read while the window's widgets still exist.
    rememberFocus();
    // The window deletes itself once closed; its root goes with it.
    m_window = nullptr;
    m_root = nullptr;
}

} // namespace tamlo

#include "moc_MainWindowController.cpp"
