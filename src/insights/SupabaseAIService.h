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
struct FunctionResponse;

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
// Every call completes exactly once: synchronously with invalidRequest when the
// metrics record cannot be encoded, otherwise later on the main thread. Calls still
// under way when the client is destroyed are dropped: their completions never run.
// Main thread only; diagnostics are debug-only and never carry the token.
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

    QString functionName() const { return m_functionName; }
    double minRequestInterval() const { return m_minRequestInterval; }
    // When the last call passed the throttle; absent until the first.
    std::optional<QDateTime> lastRequestTime() const { return m_lastRequestTime; }
    // Calls that have not completed yet, throttled ones included.
    int pendingCallCount() const { return int(m_calls.size()); }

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

    AuthManagerSessionInterface *account() const;
    void passThrottle(const CallPtr &call);
    void startAttempt(const CallPtr &call);
    void send(const CallPtr &call);
    void handleResponse(const CallPtr &call, const FunctionResponse &response);
    void retryAfterUnauthorized(const CallPtr &call);
    void finish(const CallPtr &call, Result result);

    Services m_services;
    QString m_functionName;
    double m_minRequestInterval;
    std::optional<QDateTime> m_lastRequestTime;
    QList<CallPtr> m_calls; // every call that has not completed yet
};

} // namespace tamlo
