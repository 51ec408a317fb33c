// The backend of bench/footprint.py's signed-in start: the backend double on
// 127.0.0.1 with Jane's sessions, and Jane signed in on the private desktop it runs
// in, as an earlier run of Tamlo would have left her.
//
//   tamlo_footprint_backend --bundle <folder> [--cloud 1000] [--local 1000]
//
// Writes <folder>/Info.json naming the double, stores Jane's sign-in in the desktop's
// keyring, seals --local sessions into her session file (older ones, already synced)
// and puts --cloud newer ones in the double's "focus_sessions" table, so that the
// launch sync fetches the cloud ones and merges them with the local ones. Prints
// "ready <address>" when all that is done and serves until its standard input closes.
#include "ActivityBackend.h"
#include "BackendDouble.h"
#include "BenchSessions.h"
#include "GroupBackend.h"
#include "SocialBackend.h"
#include "TestBundle.h"

#include "account/AuthManager.h"
#include "account/BackendSessionStore.h"
#include "backend/BackendSession.h"
#include "platform/Clock.h"
#include "platform/Locations.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "store/SessionPersistenceManager.h"
#include "sync/FocusSessionDTO.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

using namespace tamlo;

namespace {

const test::BackendDouble::User kJane{QUuid::fromString(QStringLiteral("{6c9d1c0e-5b8a-4b8e-9a57-3c1f0e2d4a11}")),
                                      QStringLiteral("jane@example.com")};
// Sessions 45 minutes apart, newest first: 2,000 of them span 62.5 days.
constexpr qint64 kSpacing = 2700;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("bundle"), QStringLiteral("Bundle folder to write."), QStringLiteral("folder")},
                       {QStringLiteral("cloud"), QStringLiteral("Sessions on the backend."), QStringLiteral("n"),
                        QStringLiteral("1000")},
                       {QStringLiteral("local"), QStringLiteral("Sessions in the local file."), QStringLiteral("n"),
                        QStringLiteral("1000")}});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("bundle"))) {
        std::fprintf(stderr, "--bundle is required\n");
        return 2;
    }
    const int cloudCount = parser.value(QStringLiteral("cloud")).toInt();
    const int localCount = parser.value(QStringLiteral("local")).toInt();
    const Clock &clock = Clock::system();
    const QDateTime now = clock.now();

    test::BackendDouble backend(clock);
    backend.setSignInUser(kJane);
    test::BackendDouble::TableSpec sessions;
    sessions.columns = FocusSessionDTO::codingKeys();
    backend.addTable(FocusSessionDTO::kTable, sessions);
    backend.setOwnerScoped(FocusSessionDTO::kTable);
    backend.addFunction(AuthManager::kSessionEventFunction,
                        [](const test::BackendDouble::Call &) { return test::HttpResponse::json(200, QJsonObject{}); });
    const test::SocialBackend social = test::installSocialBackend(backend);
    test::installActivityBackend(backend);
    test::installGroupBackend(backend, social);
    test::addProfile(backend, kJane.id, QStringLiteral("Jane"));

    QJsonArray rows;
    for (int i = 0; i < cloudCount; ++i) {
        const FocusSession session = bench::heavySession(now.addSecs(-(i + 1) * kSpacing), i);
        rows.append(FocusSessionDTO::fromFocusSession(session, kJane.id, QStringLiteral("footprint"), clock)
                        .toJson(DateCoding::backend));
    }
    backend.putRows(FocusSessionDTO::kTable, rows);

    test::writeBundle(parser.value(QStringLiteral("bundle")),
                      QJsonObject{{"CFBundleIdentifier", "com.quellhaven.tamlo"},
                                  {"CFBundleName", "Tamlo"},
                                  {"CFBundleShortVersionString", "1.0.0"},
                                  {"SUPABASE_URL", backend.url().toString()},
                                  {"SUPABASE_ANON_KEY", backend.anonKey()}});

    QtKeychainSecretStore secrets;
    const BackendSession session = BackendSession::fromReply(backend.issueSession(kJane), now);
    if (secrets.write(BackendSessionStore::kService, BackendSessionStore::accountFor(backend.url()), session.encode())
            .status != SecretStore::Status::Ok) {
        std::fprintf(stderr, "the keyring did not take the sign-in\n");
        return 1;
    }
    {
        NotificationCenter notifications;
        SessionPersistenceManager store({secrets, clock, UserDefaults::standard(), notifications},
                                        Locations::current().productFolderPath());
        store.setActiveUser(kJane.id.toString(QUuid::WithoutBraces));
        std::vector<FocusSession> local;
        for (int i = 0; i < localCount; ++i)
            local.push_back(bench::heavySession(now.addSecs(-(cloudCount + i + 1) * kSpacing), cloudCount + i));
        if (!store.mergeSessions(local, MergePolicy::newerSyncWins, store.authEpoch()) || !store.flush()) {
            std::fprintf(stderr, "the local sessions were not written\n");
            return 1;
        }
    }

    std::printf("ready %s\n", qPrintable(backend.url().toString()));
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
