/*
 * Holds the logic behind four onboarding steps. The flame cycle steps through five focus levels on
 * a repeating timer while it is shown and not held. The sign-in model moves on once the auth
 * manager reports a signed-in account. The location model asks for permission, shows the answer,
 * then continues after a pause. The extension model opens the store page and continues once a
 * browser connects, or at once if one was already connected. Each model moves the flow through its
 * onContinue callback, and its scheduled pauses and callbacks are tied to the model object.
 */
#include "ui/onboarding/OnboardingStepModels.h"

#include "account/AuthManagerInterface.h"
#include "location/LocationCaptureServiceInterface.h"
#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "tracking/WebsiteTrackingServer.h"

namespace tamlo {

// --- Focus flame -------------------------------------------------------------------

const std::array<FlameStepLevel, 5> &flameStepLevels()
{
    // The cycle walks this order and wraps from the last level back to the first.
    static const std::array<FlameStepLevel, 5> levels{{
        {FocusLevel::idle, QStringLiteral("Not yet focused")},
        {FocusLevel::warmUp, QStringLiteral("Starting to settle in")},
        {FocusLevel::deep1, QStringLiteral("You've entered the zone")},
        {FocusLevel::deep2, QStringLiteral("Sustained concentration")},
        {FocusLevel::deep3, QStringLiteral("Peak performance")},
    }};
    return levels;
}

FocusFlameCycle::FocusFlameCycle(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{}

FocusLevel FocusFlameCycle::currentLevel() const
{
    // m_index is always in range: it only changes through selectLevel, which checks it, or through
    // the modulo in scheduleTurns.
    return flameStepLevels()[size_t(m_index)].level;
}

QString FocusFlameCycle::currentName() const
{
    return displayName(currentLevel());
}

QString FocusFlameCycle::currentDescription() const
{
    return flameStepLevels()[size_t(m_index)].description;
}

void FocusFlameCycle::appear()
{
    m_appeared = true;
    scheduleTurns();
}

void FocusFlameCycle::disappear()
{
    m_appeared = false;
    // Clearing m_timer stops the turns and lets a later appear schedule them again.
    m_timer.reset();
}

void FocusFlameCycle::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        m_timer.reset();
    else
        scheduleTurns();
}

void FocusFlameCycle::scheduleTurns()
{
    // At most one timer, and only while the step is shown and not held.
    if (m_timer || !m_appeared || m_held)
        return;
    // Repeating turn: the index goes 0→1→…→4 and then back to 0.
    m_timer = m_scheduler.schedule(kInterval, true, this,
                                   [this] { setIndex((m_index + 1) % int(flameStepLevels().size())); });
}

void FocusFlameCycle::selectLevel(int index)
{
    if (index < 0 || index >= int(flameStepLevels().size()))
        return;
    setIndex(index);
}

void FocusFlameCycle::setIndex(int index)
{
    m_index = index;
    emit currentLevelIndexChanged(index);
}

// --- Sign-in -----------------------------------------------------------------------

SignInStepModel::SignInStepModel(AuthManagerInterface *authManager, std::function<void()> onContinue, QObject *parent)
    : QObject(parent)
    , m_authManager(authManager)
    , m_onContinue(std::move(onContinue))
{
    // Without an auth manager the model never moves on, shows the idle button and has no error.
    if (!authManager)
        return;
    // Only a change in sign-in state can move on; loading and error changes only redraw.
    connect(authManager, &AuthManagerInterface::isAuthenticatedChanged, this, &SignInStepModel::check);
    connect(authManager, &AuthManagerInterface::isLoadingChanged, this, &SignInStepModel::changed);
    connect(authManager, &AuthManagerInterface::errorMessageChanged, this, &SignInStepModel::changed);
}

SignInButtonPresentation SignInStepModel::button() const
{
    return signInButtonPresentation(m_authManager && m_authManager->isLoading());
}

std::optional<QString> SignInStepModel::errorText() const
{
    return m_authManager ? m_authManager->errorMessage() : std::nullopt;
}

void SignInStepModel::appear()
{
    // An account that is already signed in moves on as soon as the step appears.
    check();
}

void SignInStepModel::applicationBecameActive()
{
    check();
}

void SignInStepModel::signIn()
{
    // The button is disabled while a sign-in runs; a press that slips through does nothing.
    if (!m_authManager || m_authManager->isLoading())
        return;
    m_authManager->signInWithGoogle();
}

void SignInStepModel::check()
{
    // m_hasAdvanced keeps onContinue to a single call, however many signals or activations follow.
    if (!m_authManager || !m_authManager->isAuthenticated() || m_hasAdvanced)
        return;
    m_hasAdvanced = true;
    if (m_onContinue)
        m_onContinue();
}

// --- Location ----------------------------------------------------------------------

OnboardingButtonLook locationButtonLook(bool isRequesting, std::optional<bool> permissionResult)
{
    // Once an answer exists it decides the look, whatever isRequesting says.
    if (permissionResult) {
        if (*permissionResult)
            return {QStringLiteral("Location Enabled"), QStringLiteral("checkmark.circle.fill"), false, true};
        return {QStringLiteral("Location Skipped"), QStringLiteral("xmark.circle"), false, true};
    }
    if (isRequesting)
        return {QStringLiteral("Requesting..."), std::nullopt, true, false};
    return {QStringLiteral("Enable Location"), QStringLiteral("location.fill"), false, true};
}

LocationStepModel::LocationStepModel(CaptureServiceLookup captureService, Scheduler &scheduler,
                                     std::function<void(bool)> onContinue, QObject *parent)
    : QObject(parent)
    , m_captureService(std::move(captureService))
    , m_scheduler(scheduler)
    , m_onContinue(std::move(onContinue))
{}

void LocationStepModel::pressButton()
{
    // After an answer, the button continues with that answer; while a request runs, presses do
    // nothing.
    if (m_permissionResult) {
        if (m_onContinue)
            m_onContinue(*m_permissionResult);
        return;
    }
    if (!m_isRequesting)
        requestPermission();
}

void LocationStepModel::requestPermission()
{
    m_isRequesting = true;
    emit changed();
    // The service is looked up at request time. A missing lookup or service counts as refused, and
    // the flow moves on at once with no pause.
    LocationCaptureServiceInterface *service = m_captureService ? m_captureService() : nullptr;
    if (!service) {
        m_permissionResult = false;
        m_isRequesting = false;
        emit changed();
        if (m_onContinue)
            m_onContinue(false);
        return;
    }
    // Bound to this step: an answer that comes after the step was left is dropped.
    service->requestPermission(this, [this](bool granted) { showResult(granted); });
}

void LocationStepModel::showResult(bool granted)
{
    TAMLO_DEBUG(QStringLiteral("📍 [Onboarding] Location permission %1").arg(granted ? "granted" : "not granted"));
    m_permissionResult = granted;
    m_isRequesting = false;
    emit changed();
    // The pause leaves the result on screen before moving on; it is tied to this model.
    m_pause = m_scheduler.schedule(kResultPause, false, this, [this, granted] {
        if (m_onContinue)
            m_onContinue(granted);
    });
}

// --- Browser extension -------------------------------------------------------------

ExtensionButtonLook extensionButtonLook(bool alreadyConnected, bool justConnected)
{
    // An extension that was already connected wins over a new connection.
    if (alreadyConnected)
        return {QStringLiteral("Extension Already Installed"), QStringLiteral("checkmark.circle.fill"),
                ExtensionButtonAction::continueFlow};
    if (justConnected)
        return {QStringLiteral("Extension Connected"), QStringLiteral("checkmark.circle.fill"),
                ExtensionButtonAction::continueFlow};
    return {QStringLiteral("Add to Browser"), QStringLiteral("puzzlepiece.extension"),
            ExtensionButtonAction::openStore};
}

bool showsExtensionWaitingRow(bool waitingForConnection, bool anyBrowserConnected)
{
    return waitingForConnection && !anyBrowserConnected;
}

std::optional<QUrl> extensionStoreAddress(const QString &text)
{
    // Only a strictly parsed http or https address with a host is accepted; for example, an
    // address with another scheme or with no host gives nothing.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

BrowserExtensionStepModel::BrowserExtensionStepModel(WebsiteTrackingServer *server, UrlOpener *urlOpener,
                                                     QString storeUrl, Scheduler &scheduler,
                                                     std::function<void()> onContinue, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_urlOpener(urlOpener)
    , m_storeUrl(std::move(storeUrl))
    , m_scheduler(scheduler)
    , m_onContinue(std::move(onContinue))
{
    // Without a server no browser is ever seen as connected, so the step waits for the button.
    if (server) {
        connect(server, &WebsiteTrackingServer::connectedBrowsersChanged, this,
                [this] { handleConnectedBrowsersChange(connectedBrowsers()); });
    }
}

QSet<QString> BrowserExtensionStepModel::connectedBrowsers() const
{
    return m_server ? m_server->connectedBrowsers() : QSet<QString>();
}

bool BrowserExtensionStepModel::showsWaitingRow() const
{
    return showsExtensionWaitingRow(m_waitingForConnection, !connectedBrowsers().isEmpty());
}

void BrowserExtensionStepModel::appear()
{
    // Only the step's first appearance counts; a window shown again is no new step.
    if (m_appeared)
        return;
    m_appeared = true;
    // With no browser connected yet, the step waits for the user to press the button.
    if (connectedBrowsers().isEmpty())
        return;
    m_alreadyConnected = true;
    emit changed();
    continueAfter(kAlreadyConnectedPause);
}

void BrowserExtensionStepModel::pressButton()
{
    // The current look decides whether a press opens the store or continues.
    if (buttonLook().action == ExtensionButtonAction::openStore) {
        openExtensionStore();
    } else if (m_onContinue) {
        m_onContinue();
    }
}

void BrowserExtensionStepModel::openExtensionStore()
{
    // Waiting starts before the page is opened, so a failed open or a bad address still shows the
    // waiting row; failures are only logged.
    m_waitingForConnection = true;
    emit changed();
    if (const std::optional<QUrl> address = extensionStoreAddress(m_storeUrl)) {
        if (!m_urlOpener || !m_urlOpener->openUrl(*address))
            TAMLO_DEBUG(
                QStringLiteral("⚠️ [Onboarding] The browser could not be asked to open the extension page"));
    } else {
        TAMLO_DEBUG(QStringLiteral("⚠️ [Onboarding] No valid extension store address is configured"));
    }
}

void BrowserExtensionStepModel::handleConnectedBrowsersChange(const QSet<QString> &browsers)
{
    // The waiting row follows every change; the rest only the first connection.
    emit changed();
    // A connection counts only after the store was opened, and only the first time.
    if (browsers.isEmpty() || !m_waitingForConnection || m_justConnected)
        return;
    m_justConnected = true;
    emit changed();
    continueAfter(kConnectedPause);
}

void BrowserExtensionStepModel::continueAfter(Scheduler::Duration pause)
{
    // Bound to this step: a pause still running when the step is left ends with it.
    m_pause = m_scheduler.schedule(pause, false, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
}

} // namespace tamlo

#include "moc_OnboardingStepModels.cpp"
