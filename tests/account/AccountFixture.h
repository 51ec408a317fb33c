#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeAccountAnalytics.h"
#include "FakeClock.h"
#include "FakeNetworkMonitor.h"
#include "FakeReauthenticationAlert.h"
#include "FakeUrlOpener.h"
#include "ManualScheduler.h"
#include "MemorySecretStore.h"
#include "TestBundle.h"
#include "TestEnvironment.h"
#include "backend/BackendFixture.h"

#include "account/AccountSyncInterface.h"
#include "account/AuthManager.h"
#include "account/BackendSessionStore.h"
#include "backend/BackendClient.h"
#include "platform/BundleInfo.h"
#include "platform/Locations.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Uuid.h"
#include "store/SessionPersistenceManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace tamlo::test {

// The sync manager's side of a change of person: records each cancellation with the
// session store's active user at that moment.
class RecordingSync final : public AccountSyncInterface
{
public:
    void cancelAllSyncTasks() override
    {
        const auto active = store ? store->activeUserId() : std::nullopt;
        trace->append(QStringLiteral("cancelAllSyncTasks store=") + active.value_or(QStringLiteral("-")));
    }

    SessionPersistenceManager *store = nullptr;
    QStringList *trace = nullptr;
};

// What one notification carried, and what observers saw of the manager and the
// store while it was delivered.
struct PostedNotification
{
    QString name;
    QVariantMap userInfo;
    bool isAuthenticated = false;
    bool isLoading = false;
    std::optional<QString> currentUserId;
    std::optional<QString> storeUser;
};

// The auth manager against the backend double, with the real session store, on a
// fake clock and a manual scheduler. The bundle names the double as backend.
class AccountFixture : public ::testing::Test
{
protected:
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane.doe@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};
    const QString janeId = QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14");
    const QString omarId = QStringLiteral("0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E");

    AccountFixture()
    {
        writeBundle({});
        backend.addFunction(AuthManager::kSessionEventFunction,
                            [](const BackendDouble::Call &) { return HttpResponse::json(200, QJsonObject{}); });
        store = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{secrets, clock, env.defaults(), notifications},
            Locations::current().productFolderPath());
        sync.store = store.get();
        sync.trace = &trace;
        analytics.onCall = [this](const QString &line) { trace.append(line); };
        for (const QString &name : {notifications::kEffectiveUserDidChange, notifications::kDidSignIn}) {
            notifications.addObserver(name, nullptr, [this](const Notification &n) {
                posted.push_back({n.name, n.userInfo, auth->isAuthenticated(), auth->isLoading(), auth->currentUserId(),
                                  store->activeUserId()});
                trace.append(n.name);
            });
        }
    }

    ~AccountFixture() override
    {
        auth.reset();
        store.reset();
    }

    // The bundle: the double as backend, version 2.4.1, the scheme "tamlo"; `changes`
    // replace or (with an undefined value) remove keys.
    void writeBundle(const QJsonObject &changes)
    {
        QJsonObject info{
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.quellhaven.tamlo")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4.1")},
            {QStringLiteral("CFBundleURLTypes"),
             QJsonArray{QJsonObject{{QStringLiteral("CFBundleURLSchemes"), QJsonArray{QStringLiteral("tamlo")}}}}},
            {QStringLiteral("SUPABASE_URL"), backend.url().toString()},
            {QStringLiteral("SUPABASE_ANON_KEY"), backend.anonKey()},
        };
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isUndefined())
                info.remove(it.key());
            else
                info.insert(it.key(), it.value());
        }
        installMainBundle(env.root() + QStringLiteral("/bundle"), info);
    }

    // Stores a session of the double for user, as an earlier launch would have left it,
    // expiring `lifetime` seconds from now.
    BackendSession storeSession(const BackendDouble::User &user, int lifetime = 3600)
    {
        const int previous = backend.accessTokenLifetime();
        backend.setAccessTokenLifetime(lifetime);
        BackendSession session = BackendSession::fromReply(backend.issueSession(user), clock.now());
        backend.setAccessTokenLifetime(previous);
        secrets.write(BackendSessionStore::kService, BackendSessionStore::accountFor(backend.url()), session.encode());
        return session;
    }

    std::optional<BackendSession> storedSession()
    {
        const auto read = secrets.read(BackendSessionStore::kService, BackendSessionStore::accountFor(backend.url()));
        if (read.status != SecretStore::Status::Ok)
            return std::nullopt;
        return BackendSession::decode(read.secret);
    }

    // Makes the manager and waits for its restore (when it has a client).
    void makeManager()
    {
        auth = std::make_unique<AuthManager>(AuthManager::Services{secrets, clock, scheduler, env.defaults(), browser,
                                                                   notifications, &network, store.get()});
        auth->setSyncService(&sync);
        auth->setAnalytics(&analytics);
        auth->setReauthenticationAlert(&alert);
        if (auth->supabaseClient()) {
            bool restored = false;
            QObject::connect(auth.get(), &AuthManager::sessionRestoreFinished, auth.get(),
                             [&restored] { restored = true; });
            EXPECT_TRUE(spinUntil([&] { return restored; })) << "the restore never finished";
        }
        settle();
    }

    // Runs what the event loop has queued (completions, first network reports).
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Presses the button and waits for the browser to be asked.
    QUrl startSignIn()
    {
        const qsizetype before = browser.opened.size();
        auth->signInWithGoogle();
        EXPECT_TRUE(spinUntil([&] { return browser.opened.size() > before; })) << "the browser was never opened";
        return browser.opened.isEmpty() ? QUrl() : browser.opened.last();
    }

    // The browser's side: the double's authorize page redirects to the callback.
    QUrl callbackFor(const QUrl &authorizeUrl, const BackendDouble::User &user)
    {
        backend.setSignInUser(user);
        return followAuthorize(authorizeUrl);
    }

    // A whole sign-in through the browser and the delivered callback, up to its
    // "sign_in" event at the double.
    void signIn(const BackendDouble::User &user)
    {
        const qsizetype events = sessionEvents().size();
        const QUrl callback = callbackFor(startSignIn(), user);
        auth->handleOpenURL(callback);
        EXPECT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
        EXPECT_TRUE(spinUntil([&] { return sessionEvents().size() > events; })) << "no sign_in event";
        settle();
    }

    void signOutAndWait(SignOutReason reason = SignOutReason::userInitiated)
    {
        const size_t before = posted.size();
        auth->signOut(reason);
        EXPECT_TRUE(spinUntil([&] { return posted.size() > before; })) << "no user change was posted";
    }

    QList<HttpRequest> sessionEvents() const
    {
        return backend.http().requestsTo("POST", "/functions/v1/" + AuthManager::kSessionEventFunction.toLatin1());
    }
    // Waits for the nth session event (1-based) to reach the double.
    bool awaitSessionEvents(int count)
    {
        return spinUntil([&] { return sessionEvents().size() >= count; });
    }
    static QString eventType(const HttpRequest &request)
    {
        return request.json().toObject().value(QStringLiteral("eventType")).toString();
    }
    QList<HttpRequest> tokenRequests(const QByteArray &grant) const
    {
        QList<HttpRequest> out;
        for (const HttpRequest &r : backend.http().requestsTo("POST", "/auth/v1/token")) {
            if (r.rawQuery == "grant_type=" + grant)
                out.append(r);
        }
        return out;
    }

    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    mutable BackendDouble backend{clock};
    MemorySecretStore secrets;
    FakeUrlOpener browser;
    FakeNetworkMonitor network;
    FakeAccountAnalytics analytics;
    FakeReauthenticationAlert alert;
    QStringList trace;
    NotificationCenter notifications; // the manager's and the store's, injected
    RecordingSync sync;
    std::vector<PostedNotification> posted;
    std::unique_ptr<SessionPersistenceManager> store;
    std::unique_ptr<AuthManager> auth;
};

} // namespace tamlo::test
