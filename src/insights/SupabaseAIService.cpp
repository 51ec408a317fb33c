/*
 * Asks a backend function for an AI insight and turns its reply into a parsed insight or a typed
 * SupabaseAIError. generateSonnetInsight records a Call in the shared State, which throttles it,
 * encodes the body once, checks the account's session and the backend address, waits for the
 * session token, posts the request and maps status and body to a Result. A 401 can lead to a
 * session refresh and a new attempt that skips the throttle, when the account allows it for that
 * request id. finish is the single exit: it completes a call at most once and removes it from the
 * pending list.
 */
#include "insights/SupabaseAIService.h"

#include "account/AuthManagerSessionInterface.h"
#include "backend/BackendClient.h"
#include "backend/BackendSettings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace tamlo {

const QString SupabaseAIService::kDefaultFunctionName = QStringLiteral("ai-insights");

// --- Errors

SupabaseAIError SupabaseAIError::rateLimitExceeded(std::optional<QString> retryAfter)
{
    // The header text is kept as sent, unparsed; errorDescription puts it before " seconds".
    SupabaseAIError e = of(Kind::rateLimitExceeded);
    e.retryAfter = std::move(retryAfter);
    return e;
}

SupabaseAIError SupabaseAIError::validationError(const QString &text)
{
    SupabaseAIError e = of(Kind::validationError);
    e.message = text;
    return e;
}

SupabaseAIError SupabaseAIError::serverError(int status)
{
    SupabaseAIError e = of(Kind::serverError);
    e.status = status;
    return e;
}

SupabaseAIError SupabaseAIError::networkError(const QString &reason)
{
    SupabaseAIError e = of(Kind::networkError);
    e.message = reason;
    return e;
}

SupabaseAIError SupabaseAIError::unknownError(int status)
{
    SupabaseAIError e = of(Kind::unknownError);
    e.status = status;
    return e;
}

// The base of every factory: only kind is set, and the other fields keep their defaults.
SupabaseAIError SupabaseAIError::of(Kind kind)
{
    SupabaseAIError e;
    e.kind = kind;
    return e;
}

// Every Kind has a case; the empty string after the switch is reached only by a value outside the
// enum.
QString SupabaseAIError::errorDescription() const
{
    switch (kind) {
    case Kind::rateLimitExceeded:
        // With retryAfter "30" this reads "Rate limit exceeded - retry after 30 seconds".
        if (retryAfter)
            return QStringLiteral("Rate limit exceeded - retry after ") + *retryAfter + QStringLiteral(" seconds");
        return QStringLiteral("Rate limit exceeded - please try again later");
    case Kind::validationError:
        return QStringLiteral("Validation error: ") + message;
    case Kind::serverError:
        return QStringLiteral("Server error (%1)").arg(status);
    case Kind::networkError:
        return QStringLiteral("Network error: ") + message;
    case Kind::unknownError:
        return QStringLiteral("Unknown error (%1)").arg(status);
    case Kind::invalidURL:
        return QStringLiteral("Invalid Supabase URL configuration");
    case Kind::invalidRequest:
        return QStringLiteral("Failed to build request");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::unauthorized:
        return QStringLiteral("Authentication required - please sign in");
    }
    return {};
}

// --- The client

namespace {

using Kind = SupabaseAIError::Kind;

// The transport's reason without the backend client's own "Network error: " head.
QString networkReason(const BackendError &error)
{
    // With "Network error: timed out" this gives "timed out", so the networkError description does
    // not repeat the head; other text passes unchanged.
    static const QString head = QStringLiteral("Network error: ");
    const QString text = error.description();
    return text.startsWith(head) ? text.mid(head.size()) : text;
}

// What the account's bundle setting must look like before anything is sent: present,
// not empty, and not a build setting that was never filled in.
bool isUsableBackendAddress(const std::optional<QString> &address)
{
    return address && !address->isEmpty() && !address->contains(QStringLiteral("$("));
}

// An empty object passes; the caller checks the required fingerprint keys.
bool allValuesAreStrings(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return false;
    }
    return true;
}

} // namespace

// One call of generateSonnetInsight, from the throttle to its completion.
struct SupabaseAIService::Call
{
    // Needed only until passThrottle builds the body.
    ComprehensiveInsightData data;
    QStringList previousInsights;
    QList<InsightFingerprint> previousFingerprints;
    std::optional<QString> insightType;
    // Built once, on passing the throttle, and sent again unchanged by the attempt after a 401.
    QJsonObject body;
    QString requestId; // kept across the retry after a 401
    Completion completion;
    // Set by finish, so a second completion of the same call is ignored.
    bool finished = false;
};

// The client's working state, and the context of every continuation of its calls.
// The throttle's re-run, the task that records activity and checks the session, a
// sent request and the retry after a 401 hold it (they capture `self`), so a call
// goes on when its client is released meanwhile. The wait for the token does not:
// a request whose token comes when nothing else holds the state is dropped with it,
// unsent and never completed.
class SupabaseAIService::State final : public QObject, public std::enable_shared_from_this<State>
{
public:
    State(Services services, QString functionName, double minRequestInterval)
        : m_services(std::move(services))
        , m_functionName(std::move(functionName))
        , m_minRequestInterval(minRequestInterval)
    {}

    // Only calls waiting for their token can still be listed here, since every other continuation
    // holds the state.
    ~State() override
    {
        if (!m_calls.isEmpty())
            TAMLO_DEBUG(
                QStringLiteral("⚠️ [SupabaseAI] Client gone with %1 requests unsent, dropped").arg(m_calls.size()));
    }

    void passThrottle(const CallPtr &call);
    void startAttempt(const CallPtr &call);
    void send(const CallPtr &call);
    void handleResponse(const CallPtr &call, const FunctionResponse &response);
    void retryAfterUnauthorized(const CallPtr &call);
    void finish(const CallPtr &call, Result result);

    Services m_services;
    QString m_functionName;
    // Seconds that must pass between two calls passing the throttle.
    double m_minRequestInterval;
    // Set when a call passes the throttle, before encoding or sending; absent until the first
    // pass.
    std::optional<QDateTime> m_lastRequestTime;
    QList<CallPtr> m_calls; // every call that has not completed yet

private:
    // Null when no account provider was given; otherwise whatever the provider returns at that
    // moment.
    AuthManagerSessionInterface *account() const;
};

SupabaseAIService::SupabaseAIService(Services services, QString functionName, double minRequestInterval,
                                     QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>(std::move(services), std::move(functionName), minRequestInterval))
{}

SupabaseAIService::~SupabaseAIService()
{
    if (!m_state->m_calls.isEmpty())
        TAMLO_DEBUG(QStringLiteral("⚠️ [SupabaseAI] Client released with %1 requests under way, they go on")
                        .arg(m_state->m_calls.size()));
}

QString SupabaseAIService::functionName() const
{
    return m_state->m_functionName;
}

double SupabaseAIService::minRequestInterval() const
{
    return m_state->m_minRequestInterval;
}

std::optional<QDateTime> SupabaseAIService::lastRequestTime() const
{
    return m_state->m_lastRequestTime;
}

// Counts calls from generateSonnetInsight until finish, throttled and waiting ones included.
int SupabaseAIService::pendingCallCount() const
{
    return int(m_state->m_calls.size());
}

void SupabaseAIService::generateSonnetInsight(const ComprehensiveInsightData &data, const QStringList &previousInsights,
                                              const QList<InsightFingerprint> &previousFingerprints,
                                              const std::optional<QString> &insightType, Completion completion)
{
    // The Call is shared by the pending list and every continuation, so it lives until the last of
    // them lets go.
    auto call = std::make_shared<Call>();
    call->data = data;
    call->previousInsights = previousInsights;
    call->previousFingerprints = previousFingerprints;
    call->insightType = insightType;
    // Fixed for the call's life, so shouldRetry sees the attempt after a 401 as the same request.
    call->requestId = QStringLiteral("ai-") + uuidString(newUuid());
    call->completion = std::move(completion);
    // Listed before passThrottle, which can finish the call at once on an encoding failure; finish
    // removes it, so listing it afterwards would leave it pending forever.
    m_state->m_calls.append(call);
    m_state->passThrottle(call);
}

// The body always carries the request type, the data, and the previous insights and fingerprints;
// insightType is added only when given.
QJsonObject SupabaseAIService::requestBody(const ComprehensiveInsightData &data, const QStringList &previousInsights,
                                           const QList<InsightFingerprint> &previousFingerprints,
                                           const std::optional<QString> &insightType)
{
    QJsonArray fingerprints;
    for (const InsightFingerprint &fingerprint : previousFingerprints)
        fingerprints.append(fingerprint.toJson());
    QJsonObject body{
        {QStringLiteral("type"), QStringLiteral("generate_sonnet_insight")},
        {QStringLiteral("comprehensiveData"), data.toJson()},
        {QStringLiteral("previousInsights"), QJsonArray::fromStringList(previousInsights)},
        {QStringLiteral("previousFingerprints"), fingerprints},
    };
    if (insightType)
        body.insert(QStringLiteral("insightType"), *insightType);
    return body;
}

void SupabaseAIService::State::passThrottle(const CallPtr &call)
{
    const QDateTime now = m_services.clock.now();
    // A throttled call waits the full interval, not the part that remains, and then checks again:
    // with a 10-second interval and the last pass 4 seconds ago, it retries after 10.
    if (m_lastRequestTime && secondsBetween(*m_lastRequestTime, now) < m_minRequestInterval) {
        TAMLO_DEBUG(QStringLiteral("⏳ [SupabaseAI] Throttling request, retrying in %1s").arg(m_minRequestInterval));
        m_services.scheduler.singleShot(seconds(m_minRequestInterval), this,
                                        [this, self = shared_from_this(), call] { passThrottle(call); });
        return;
    }
    // A request that fails later still counts.
    m_lastRequestTime = now;

    // Encoding can throw; the failure completes the call with invalidRequest without touching the
    // network.
    try {
        call->body = requestBody(call->data, call->previousInsights, call->previousFingerprints, call->insightType);
    } catch (const InsightEncodingError &error) {
        TAMLO_DEBUG(QStringLiteral("❌ [SupabaseAI] Could not encode the metrics: ") + error.message());
        finish(call, SupabaseAIError::of(Kind::invalidRequest));
        return;
    }
    call->data = {}; // the body holds it now
    // Queued, so the account checks, and any alert they show, run from a later turn of the event
    // loop rather than inside the current call stack.
    QMetaObject::invokeMethod(
        this, [this, self = shared_from_this(), call] { startAttempt(call); }, Qt::QueuedConnection);
}

AuthManagerSessionInterface *SupabaseAIService::State::account() const
{
    return m_services.account ? m_services.account() : nullptr;
}

// Also the entry point of the attempt after a 401, so each check below runs again there.
void SupabaseAIService::State::startAttempt(const CallPtr &call)
{
    AuthManagerSessionInterface *account = this->account();
    if (!account) {
        finish(call, SupabaseAIError::of(Kind::unauthorized));
        return;
    }
    // Activity first, then the check: this client is the one writer of the activity
    // time, so checking first would find every session stale six hours after the
    // last request and ask the person to sign in again on every request after it.
    account->updateActivity();
    const auto fresh = account->requireFreshSession(); // may show a modal alert
    // Any result other than ok, whatever alert was shown, ends the call as unauthorized without
    // sending.
    if (fresh != AuthManagerSessionInterface::FreshSessionResult::ok) {
        TAMLO_DEBUG(QStringLiteral("🔒 [SupabaseAI] Session stale, request not sent"));
        finish(call, SupabaseAIError::of(Kind::unauthorized));
        return;
    }

    // Checked on every attempt; a bad address finishes with invalidURL before any token is asked
    // for.
    if (!isUsableBackendAddress(BackendSettings::address())) {
        finish(call, SupabaseAIError::of(Kind::invalidURL));
        return;
    }
    BackendClient *client = account->supabaseClient();
    if (!client) {
        finish(call, SupabaseAIError::of(Kind::unauthorized));
        return;
    }
    // Bound to the state without holding it: the token alone keeps nothing alive.
    client->currentSession(this, [this, call](BackendResult<BackendSession> session) {
        // Any failure to produce a session finishes the call as unauthorized.
        if (const auto *error = std::get_if<BackendError>(&session)) {
            TAMLO_DEBUG(QStringLiteral("🔒 [SupabaseAI] No usable session: ") + error->description());
            finish(call, SupabaseAIError::of(Kind::unauthorized));
            return;
        }
        // The session value itself is not used; send looks the client up again.
        send(call);
    });
}

// The account and its client are fetched afresh, since either can change while the token is
// awaited; no client means unauthorized.
void SupabaseAIService::State::send(const CallPtr &call)
{
    AuthManagerSessionInterface *account = this->account();
    BackendClient *client = account ? account->supabaseClient() : nullptr;
    if (!client) {
        finish(call, SupabaseAIError::of(Kind::unauthorized));
        return;
    }
    FunctionRequest request;
    request.method = "POST";
    request.json = call->body;
    // The timeout is the class constant for every call; the transfer limit comes from the injected
    // services.
    request.timeoutMs = kRequestTimeoutMs;
    request.transferLimitMs = m_services.transferLimitMs;
    TAMLO_DEBUG(QStringLiteral("🚀 [SupabaseAI] Sending request to ") + m_functionName +
                (call->insightType ? QStringLiteral(" (") + *call->insightType + QStringLiteral(")") : QString()));
    const std::shared_ptr<State> self = shared_from_this(); // a sent request keeps the state
    client->invokeFunction(m_functionName, request, this, [this, self, call](BackendResult<FunctionResponse> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            TAMLO_DEBUG(QStringLiteral("❌ [SupabaseAI] Request failed: ") + error->description());
            switch (error->kind) {
            case BackendError::Kind::Network:
                finish(call, SupabaseAIError::networkError(networkReason(*error)));
                return;
            case BackendError::Kind::InvalidRequest: // the function name cannot form an address
                finish(call, SupabaseAIError::of(Kind::invalidURL));
                return;
            default: // the token could not be had
                finish(call, SupabaseAIError::of(Kind::unauthorized));
                return;
            }
        }
        handleResponse(call, std::get<FunctionResponse>(result));
    });
}

// Status buckets, in order: 2xx parses the envelope, 400 is a validation error, 429 a rate limit,
// 401 leads to the retry, 5xx a server error, and anything else, say 404, an unknownError.
void SupabaseAIService::State::handleResponse(const CallPtr &call, const FunctionResponse &response)
{
    const int status = response.status;
    TAMLO_DEBUG(QStringLiteral("📡 [SupabaseAI] Response status: %1").arg(status));
    if (status >= 200 && status <= 299) {
        // Even a 2xx needs a JSON object body; anything else is invalidResponse.
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isObject()) {
            finish(call, SupabaseAIError::of(Kind::invalidResponse));
            return;
        }
        const QJsonObject envelope = document.object();
        const QJsonValue ok = envelope.value(QStringLiteral("ok"));
        // A boolean ok decides: true goes to the parser, false means the function reported a
        // failure.
        if (ok.isBool()) {
            if (ok.toBool()) {
                finish(call, parseSonnetInsightResponse(response.body));
                return;
            }
            const QJsonValue error = envelope.value(QStringLiteral("error"));
            const QJsonObject detail = error.toObject();
            // A reported failure with a string message and stage becomes serverError(500) despite
            // the 2xx status; a false ok without that detail is invalidResponse.
            if (error.isObject() && detail.value(QStringLiteral("message")).isString() &&
                detail.value(QStringLiteral("stage")).isString()) {
                TAMLO_DEBUG(QStringLiteral("❌ [SupabaseAI] Function failed at stage ") +
                            detail.value(QStringLiteral("stage")).toString() + QStringLiteral(": ") +
                            detail.value(QStringLiteral("message")).toString());
                finish(call, SupabaseAIError::serverError(500));
                return;
            }
            finish(call, SupabaseAIError::of(Kind::invalidResponse));
            return;
        }
        if (envelope.value(QStringLiteral("success")) == QJsonValue(true)) {
            finish(call, parseSonnetInsightResponse(response.body));
            return;
        }
        finish(call, SupabaseAIError::of(Kind::invalidResponse));
        return;
    }
    if (status == 400) {
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        // document.object() is empty for a non-object body, so error is then undefined and
        // invalidRequest follows.
        const QJsonValue error = document.object().value(QStringLiteral("error"));
        if (document.isObject() && error.isString())
            finish(call, SupabaseAIError::validationError(error.toString()));
        else
            finish(call, SupabaseAIError::of(Kind::invalidRequest));
        return;
    }
    if (status == 429) {
        // Presence is checked over the header list ignoring case, so a reply without Retry-After
        // gives no retryAfter rather than an empty one.
        const bool hasHeader = std::any_of(response.headers.begin(), response.headers.end(), [](const auto &header) {
            return header.first.compare("Retry-After", Qt::CaseInsensitive) == 0;
        });
        finish(call, SupabaseAIError::rateLimitExceeded(
                         hasHeader ? std::optional<QString>(QString::fromLatin1(response.header("Retry-After")))
                                   : std::nullopt));
        return;
    }
    if (status == 401) {
        retryAfterUnauthorized(call);
        return;
    }
    // Only 500 to 599 count as server errors; 3xx and other 4xx statuses fall through.
    if (status >= 500 && status <= 599) {
        finish(call, SupabaseAIError::serverError(status));
        return;
    }
    finish(call, SupabaseAIError::unknownError(status));
}

// The account decides by request id whether this call may retry; a refusal, a missing account or
// an unusable refreshed session all end as unauthorized.
void SupabaseAIService::State::retryAfterUnauthorized(const CallPtr &call)
{
    AuthManagerSessionInterface *account = this->account();
    if (!account || !account->shouldRetry(call->requestId)) {
        finish(call, SupabaseAIError::of(Kind::unauthorized));
        return;
    }
    TAMLO_DEBUG(QStringLiteral("🔑 [SupabaseAI] 401 received, refreshing the session and retrying once"));
    account->handleUnauthorized(this, [this, self = shared_from_this(), call](bool usable) {
        if (!usable) {
            finish(call, SupabaseAIError::of(Kind::unauthorized));
            return;
        }
        startAttempt(call); // not throttled; lastRequestTime stays
    });
}

// The call leaves the pending list before its completion runs, so the completion already sees
// pendingCallCount without it; errors are logged first.
void SupabaseAIService::State::finish(const CallPtr &call, Result result)
{
    if (call->finished)
        return;
    call->finished = true;
    m_calls.removeOne(call);
    if (const auto *error = std::get_if<SupabaseAIError>(&result))
        TAMLO_DEBUG(QStringLiteral("❌ [SupabaseAI] ") + error->errorDescription());
    call->completion(std::move(result));
}

// Accepts only an object with ok true and an insight object holding string header, what, how or
// why, and action, plus a fingerprint object; primaryEntity is optional.
SupabaseAIService::Result SupabaseAIService::parseSonnetInsightResponse(const QByteArray &body)
{
    const SupabaseAIError invalid = SupabaseAIError::of(Kind::invalidResponse);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return invalid;
    const QJsonObject envelope = document.object();
    if (envelope.value(QStringLiteral("ok")) != QJsonValue(true))
        return invalid;
    const QJsonValue insightValue = envelope.value(QStringLiteral("insight"));
    if (!insightValue.isObject())
        return invalid;
    const QJsonObject insight = insightValue.toObject();
    const auto text = [&insight](const char *key) { return insight.value(QLatin1String(key)); };

    SonnetInsightResponse response;
    if (!text("header").isString() || !text("what").isString())
        return invalid;
    response.header = text("header").toString();
    response.what = text("what").toString();
    if (text("how").isString())
        response.how = text("how").toString();
    else if (text("why").isString())
        response.how = text("why").toString();
    else
        return invalid;
    if (!text("action").isString())
        return invalid;
    response.action = text("action").toString();

    const QJsonValue fingerprintValue = text("fingerprint");
    if (!fingerprintValue.isObject())
        return invalid;
    const QJsonObject fingerprint = fingerprintValue.toObject();
    // Every fingerprint value must be a string; keys beyond the three required ones are allowed.
    if (!allValuesAreStrings(fingerprint))
        return invalid;
    for (const char *key : {"patternType", "primaryMetric", "timeScope"}) {
        if (!fingerprint.contains(QLatin1String(key)))
            return invalid;
    }
    response.fingerprint = InsightFingerprint::fromJson(fingerprint);
    // A primaryEntity that is absent or not a string is left unset rather than failing the parse.
    if (text("primaryEntity").isString())
        response.primaryEntity = text("primaryEntity").toString();
    return response;
}

} // namespace tamlo

#include "moc_SupabaseAIService.cpp"
