/*
 * Test support for the backend client. A gtest fixture builds a fake clock, a backend double on
 * that clock and a client pointed at the double, in that member order, so each test starts with an
 * empty backend and no session. Helpers turn the client's callback-style calls into blocking
 * results through awaitResult. value and error unwrap a result and record a test failure when it
 * holds the other alternative. rawRequest and followAuthorize skip the client and speak HTTP to
 * the double directly, spinning the event loop until the reply finishes.
 */
#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "QtText.h"

#include "backend/BackendClient.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tamlo::test {

// The client against a fresh backend double, both on one fake clock.
class BackendFixture : public ::testing::Test
{
protected:
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane.doe@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};

    // Declared before backend and client because both take it in their initializers; members are
    // built in declaration order.
    FakeClock clock;
    BackendDouble backend{clock};
    BackendClient client{backend.url(), backend.anonKey(), clock};

    // Installs a session issued by the double, as a restored sign-in would.
    BackendSession signIn(const BackendDouble::User &user)
    {
        // The reply's relative expiry is resolved against the fake clock's current time, so
        // advancing that clock later moves the session toward expiry.
        BackendSession session = BackendSession::fromReply(backend.issueSession(user), clock.now());
        client.setSession(session);
        return session;
    }

    // Start gets a context object and a completion callback and must begin the asynchronous call;
    // the result is whatever that callback receives.
    template <typename T, typename Start> BackendResult<T> run(Start start)
    {
        auto result = awaitResult<BackendResult<T>>(start);
        // An empty optional means the completion never fired before awaitResult gave up; the test
        // fails, but the caller still gets a network error and can carry on.
        if (!result) {
            ADD_FAILURE() << "the completion never ran";
            return BackendError::of(BackendError::Kind::Network);
        }
        return *result;
    }

    BackendResult<QJsonValue> execute(const RestQuery &query)
    {
        return run<QJsonValue>([&](QObject *context, auto done) { client.execute(query, context, done); });
    }

    QList<HttpRequest> requestsTo(const QByteArray &method, const QByteArray &path)
    {
        return backend.http().requestsTo(method, path);
    }
};

template <typename T> const T &value(const BackendResult<T> &result)
{
    if (const auto *error = std::get_if<BackendError>(&result))
        ADD_FAILURE() << "unexpected error: " << error->description().toStdString();
    // A function-local static shared by every call with the same T, so the returned reference
    // stays valid when the result is an error; the failure is already recorded above.
    static const T empty{};
    return std::holds_alternative<T>(result) ? std::get<T>(result) : empty;
}

template <typename T> BackendError error(const BackendResult<T> &result)
{
    if (!std::holds_alternative<BackendError>(result)) {
        ADD_FAILURE() << "expected an error";
        // A default-constructed error lets the caller keep reading fields after the recorded
        // failure.
        return {};
    }
    return std::get<BackendError>(result);
}

// A plain HTTP exchange with the double, for requests no client would send.
struct RawAnswer
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<std::pair<QByteArray, QByteArray>> headers;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            // HTTP header names are case-insensitive, so asking for "location" finds "Location";
            // when a header repeats, the first match wins.
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

inline RawAnswer rawRequest(const QByteArray &method, const QUrl &url,
                            const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // With manual redirects a 302 is the reply itself, so its status and Location header can be
    // read instead of being followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    spinUntil([reply] { return reply->isFinished(); });
    RawAnswer answer;
    // The status is 0 when no HTTP answer came, for example after a failed connection; error then
    // says why.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.error = reply->error();
    answer.headers = reply->rawHeaderPairs();
    delete reply;
    return answer;
}

// Opens an authorize address as the browser would and gives where it redirects.
inline QUrl followAuthorize(const QUrl &url)
{
    const RawAnswer answer = rawRequest("GET", url, {});
    // Any status other than 302 gives an empty QUrl.
    return answer.status == 302 ? QUrl::fromEncoded(answer.header("Location")) : QUrl();
}

} // namespace tamlo::test
