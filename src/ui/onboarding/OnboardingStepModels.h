#pragma once

#include "engine/FocusLevel.h"
#include "platform/Scheduler.h"
#include "ui/components/GoogleSignInButton.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class AuthManagerInterface;
class LocationCaptureServiceInterface;
class UrlOpener;
class WebsiteTrackingServer;

// What the primary button of a step shows.
struct OnboardingButtonLook
{
    QString title;
    std::optional<QString> icon;
    bool isLoading = false;
    bool enabled = true;

    friend bool operator==(const OnboardingButtonLook &, const OnboardingButtonLook &) = default;
};

// --- Focus flame -------------------------------------------------------------------

// One row of the flame step: a level and the line that describes it.
struct FlameStepLevel
{
    FocusLevel level;
    QString description;
};

// The five levels in order, idle first.
const std::array<FlameStepLevel, 5> &flameStepLevels();

// The flame step's level cycle: from idle, one level further every 2.5 seconds
// while the step is on screen, deep 3 followed by idle again. A tap on a level
// shows it at once and leaves the timer's schedule alone. While held (the keyboard
// is on a level), it stands still; released, it goes on a full interval later.
class FocusFlameCycle : public QObject
{
    Q_OBJECT
public:
    static constexpr Scheduler::Duration kInterval{2500};

    explicit FocusFlameCycle(Scheduler &scheduler, QObject *parent = nullptr);

    int currentLevelIndex() const { return m_index; }
    FocusLevel currentLevel() const;
    QString currentName() const;
    QString currentDescription() const;
    bool isCycling() const { return m_timer != nullptr; }
    bool isHeld() const { return m_held; }

    // The step appeared: the timer starts (once).
    void appear();
    // The step went away: the timer stops and nothing changes any more.
    void disappear();
    // A tap on a level dot; indexes outside the levels are ignored.
    void selectLevel(int index);
    void setHeld(bool held);

signals:
    void currentLevelIndexChanged(int index);

private:
    void setIndex(int index);
    void scheduleTurns();

    Scheduler &m_scheduler;
    std::unique_ptr<ScheduledTask> m_timer;
    int m_index = 0;
    bool m_appeared = false;
    bool m_held = false;
};

// --- Sign-in -----------------------------------------------------------------------

// The sign-in step's rule: the flow moves on exactly once, as soon as a person is
// signed in. It checks when the step appears, when the auth manager's sign-in
// changes and when the application becomes active (a sign-in finished in the
// browser); the button only starts the Google sign-in.
class SignInStepModel : public QObject
{
    Q_OBJECT
public:
    SignInStepModel(AuthManagerInterface *authManager, std::function<void()> onContinue, QObject *parent = nullptr);

    bool hasAdvanced() const { return m_hasAdvanced; }
    SignInButtonPresentation button() const;
    // The auth manager's last failure, shown under the button.
    std::optional<QString> errorText() const;

    void appear();
    void applicationBecameActive();
    void signIn();

signals:
    // The button or the error text changed.
    void changed();

private:
    void check();

    QPointer<AuthManagerInterface> m_authManager;
    std::function<void()> m_onContinue;
    bool m_hasAdvanced = false;
};

// --- Location ----------------------------------------------------------------------

// The location button for a request in flight and the last result (true: granted).
OnboardingButtonLook locationButtonLook(bool isRequesting, std::optional<bool> permissionResult);

// The location step's permission request: it asks the place pipeline's capture
// service, shows the answer on the button and moves on 0.8 seconds later (or at
// once from the result button). Without a capture service it reports "not granted"
// and moves on at once. The capture service is looked up when the request is made,
// since the place pipeline is built after the window opens.
class LocationStepModel : public QObject
{
    Q_OBJECT
public:
    using CaptureServiceLookup = std::function<LocationCaptureServiceInterface *()>;
    static constexpr Scheduler::Duration kResultPause{800};

    LocationStepModel(CaptureServiceLookup captureService, Scheduler &scheduler,
                      std::function<void(bool granted)> onContinue, QObject *parent = nullptr);

    bool isRequesting() const { return m_isRequesting; }
    std::optional<bool> permissionResult() const { return m_permissionResult; }
    OnboardingButtonLook buttonLook() const { return locationButtonLook(m_isRequesting, m_permissionResult); }

    // The main button: the request while there is no result, afterwards continue
    // with the result; nothing while a request runs.
    void pressButton();
    void requestPermission();

signals:
    void changed();

private:
    void showResult(bool granted);

    CaptureServiceLookup m_captureService;
    Scheduler &m_scheduler;
    std::function<void(bool)> m_onContinue;
    bool m_isRequesting = false;
    std::optional<bool> m_permissionResult;
    std::unique_ptr<ScheduledTask> m_pause;
};

// --- Browser extension -------------------------------------------------------------

enum class ExtensionButtonAction { continueFlow, openStore };

struct ExtensionButtonLook
{
    QString title;
    QString icon;
    ExtensionButtonAction action = ExtensionButtonAction::openStore;

    friend bool operator==(const ExtensionButtonLook &, const ExtensionButtonLook &) = default;
};

ExtensionButtonLook extensionButtonLook(bool alreadyConnected, bool justConnected);

// The waiting row shows while the step waits and no browser is connected.
bool showsExtensionWaitingRow(bool waitingForConnection, bool anyBrowserConnected);

// The store page's address when it is one a browser may be asked to open: http or
// https with a host. Anything else is nothing.
std::optional<QUrl> extensionStoreAddress(const QString &text);

// The browser-extension step's rules over the extension server's connected
// browsers: a browser already connected when the step appears moves the flow on
// after 1.2 seconds; otherwise "Add to Browser" opens the store page and waits, and
// the first browser that connects while it waits moves the flow on 0.8 seconds
// later. A browser that connects while the step is not waiting changes nothing.
class BrowserExtensionStepModel : public QObject
{
    Q_OBJECT
public:
    static constexpr Scheduler::Duration kAlreadyConnectedPause{1200};
    static constexpr Scheduler::Duration kConnectedPause{800};

    // Without a url opener nothing can be opened; the step still waits.
    BrowserExtensionStepModel(WebsiteTrackingServer *server, UrlOpener *urlOpener, QString storeUrl,
                              Scheduler &scheduler, std::function<void()> onContinue, QObject *parent = nullptr);

    bool alreadyConnected() const { return m_alreadyConnected; }
    bool waitingForConnection() const { return m_waitingForConnection; }
    bool justConnected() const { return m_justConnected; }
    QSet<QString> connectedBrowsers() const;
    bool showsWaitingRow() const;
    ExtensionButtonLook buttonLook() const { return extensionButtonLook(m_alreadyConnected, m_justConnected); }

    // The step appeared (the first time): checks whether a browser is connected already.
    void appear();
    void pressButton();
    void openExtensionStore();
    void handleConnectedBrowsersChange(const QSet<QString> &browsers);

signals:
    void changed();

private:
    void continueAfter(Scheduler::Duration pause);

    QPointer<WebsiteTrackingServer> m_server;
    UrlOpener *m_urlOpener;
    QString m_storeUrl;
    Scheduler &m_scheduler;
    std::function<void()> m_onContinue;
    bool m_appeared = false;
    bool m_alreadyConnected = false;
    bool m_waitingForConnection = false;
    bool m_justConnected = false;
    std::unique_ptr<ScheduledTask> m_pause;
};

} // namespace tamlo
