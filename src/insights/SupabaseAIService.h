#pragma once

#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightFingerprint.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tamlo {

class AuthManagerSessionInterface;
class BackendClient;
class Clock;
class Scheduler;

// Why a request for an AI insight ended without one. Only logged; no screen shows it.
struct SupabaseAIError
{
    enum class Kind {
        rateLimitExceeded, // retryAfter
        validationError,   // message
        serverError,       // status
        networkError,      // message: the transport's reason
        unknownError,      // status
        invalidURL,
        invalidRequest,
        invalidResponse,
        unauthorized,
    };

    Kind kind = Kind::invalidResponse;
    std::optional<QString> retryAfter;
    QString message;
    int status = 0;

    static SupabaseAIError rateLimitExceeded(std::optional<QString> retryAfter);
    static SupabaseAIError validationError(const QString &text);
    static SupabaseAIError serverError(int status);
    static SupabaseAIError networkError(const QString &reason);
    static SupabaseAIError unknownError(int status);
    static SupabaseAIError of(Kind kind);

    // "Server error (503)", "Rate limit exceeded - retry after 30 seconds", ...
    QString errorDescription() const;

    friend bool operator==(const SupabaseAIError &, const SupabaseAIError &) = default;
};

// The client of the backend's "ai-insights" edge function: sends one metrics record
// with earlier insight texts and fingerprints, and hands back one insight or one
// error.
//
// Requests leave at most once per minRequestInterval: a call that comes sooner is
// put off on the scheduler and tried again. Before each request activity is recorded
// and then the account is asked for a fresh session (this client is the one writer
// of the activity time, so the stale prompt is not reached through it). The token is
// the backend client's current session; after an HTTP 401 the request is sent once
// more when the account allows a retry and a usable session exists. A request that
// is silent for kRequestTimeoutMs, or not over after transferLimitMs however it
// trickles, ends with a network error.
//
// A call completes once: synchronously with invalidRequest when the metrics record
// cannot be encoded, otherwise later on the main thread, possibly after the client
// has been destroyed: a throttled call, the activity and session check, a sent
// request and the retry after a 401 keep the client's working state alive until
// they have run. The one exception is the wait for the token, which holds that
// state only weakly: a request whose token comes when nothing else keeps it is
// dropped, unsent, and its completion never runs. Main thread only; diagnostics are
// debug-only and never carry the token.
class SupabaseAIService final : public QObject
{
    Q_OBJECT
public:
    // One insight as the edge function wrote it.
    struct SonnetInsightResponse
    {
        QString header;
        QString what;
        QString how; // "how", or the older "why"
        QString action;
        std::optional<QString> primaryEntity;
        InsightFingerprint fingerprint;

        friend bool operator==(const SonnetInsightResponse &, const SonnetInsightResponse &) = default;
    };

    using Result = std::variant<SonnetInsightResponse, SupabaseAIError>;
    using Completion = std::function<void(Result)>;
    // The account as the client sees it at each use; null counts as signed out.
    using AccountProvider = std::function<AuthManagerSessionInterface *()>;

    static const QString kDefaultFunctionName;                // "ai-insights"
    static constexpr double kDefaultMinRequestInterval = 1.0; // seconds
    static constexpr int kRequestTimeoutMs = 60000;
    static constexpr int kTransferLimitMs = 180000; // a whole transfer

    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler;    // the throttle's waits
        AccountProvider account; // the program's account, looked up at each use
        int transferLimitMs = kTransferLimitMs;
    };

    explicit SupabaseAIService(Services services, QString functionName = kDefaultFunctionName,
                               double minRequestInterval = kDefaultMinRequestInterval, QObject *parent = nullptr);
    ~SupabaseAIService() override;

    QString functionName() const;
    double minRequestInterval() const;
    // When the last call passed the throttle; absent until the first.
    std::optional<QDateTime> lastRequestTime() const;
    // Calls that have not completed yet, throttled ones included.
    int pendingCallCount() const;

    // Asks for one insight. insightType is sent as "insightType" when given.
    void generateSonnetInsight(const ComprehensiveInsightData &data, const QStringList &previousInsights,
                               const QList<InsightFingerprint> &previousFingerprints,
                               const std::optional<QString> &insightType, Completion completion);

    // The request body; throws InsightEncodingError when the record holds a decimal
    // that is not finite.
    static QJsonObject requestBody(const ComprehensiveInsightData &data, const QStringList &previousInsights,
                                   const QList<InsightFingerprint> &previousFingerprints,
                                   const std::optional<QString> &insightType);

    // A reply's body read as an insight (the reply envelope with "ok" true).
    static Result parseSonnetInsightResponse(const QByteArray &body);

private:
    struct Call;
    using CallPtr = std::shared_ptr<Call>;
    class State;

    std::shared_ptr<State> m_state; // shared with the calls under way
};

} // namespace tamlo
