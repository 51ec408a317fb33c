/*
 * Tests AccountDeletionManager's deletion request and data export against a backend double. The
 * fixture registers both backend functions to answer with its reply member, so a test sets reply
 * and then calls through awaitResult, which waits for the completion. The cases cover how replies
 * turn into a scheduled time or an error text, and how an export is written to Downloads: a name
 * taken from the clock's seconds, owner-only permissions, and no partial file. They also cover
 * what happens without configuration, client or session, and the local export of sessions stored
 * on this computer.
 */
#include "account/AccountFixture.h"

#include "platform/Locations.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"
#include "store/SessionPersistenceManager.h"
#include "sync/AccountDeletionManager.h"

#include "FileSizeLimit.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

class AccountDeletion : public AccountFixture
{
protected:
    void SetUp() override
    {
        // The lambdas read reply through this when a call arrives, so a test can change reply
        // between calls without registering the functions again.
        backend.addFunction(AccountDeletionManager::kDeleteFunction,
                            [this](const BackendDouble::Call &) { return reply; });
        backend.addFunction(AccountDeletionManager::kExportFunction,
                            [this](const BackendDouble::Call &) { return reply; });
        storeSession(jane);
        // The auth manager is handed in; none is installed as the program's.
        makeManager();
    }

    AccountDeletionResult<QDateTime> requestDeletion()
    {
        // If the completion never runs, the expectation records a failure and the helper returns a
        // failure built from a default AccountDeletionError, so callers always get a value.
        const auto result = awaitResult<AccountDeletionResult<QDateTime>>(
            [this](QObject *context, auto done) { AccountDeletionManager::requestDeletion(*auth, context, done); });
        EXPECT_TRUE(result.has_value()) << "the completion never ran";
        return result.value_or(AccountDeletionFailure(AccountDeletionError{}));
    }

    AccountDeletionResult<QString> exportUserData()
    {
        const auto result = awaitResult<AccountDeletionResult<QString>>([this](QObject *context, auto done) {
            AccountDeletionManager::exportUserData(*auth, context, done, clock, Locations::current());
        });
        EXPECT_TRUE(result.has_value()) << "the completion never ran";
        return result.value_or(AccountDeletionFailure(AccountDeletionError{}));
    }

    // A successful result gives "<success>", so a comparison with an expected error text fails and
    // shows that the call succeeded.
    template <typename T> static QString failureText(const AccountDeletionResult<T> &result)
    {
        const auto *failure = std::get_if<AccountDeletionFailure>(&result);
        return failure ? description(*failure) : QStringLiteral("<success>");
    }

    QList<HttpRequest> calls(const QString &name) const
    {
        QList<HttpRequest> out;
        for (const HttpRequest &request : backend.requests()) {
            // Backend functions are reached at /functions/v1/<name>. Requests to any other path
            // are left out.
            if (request.path == "/functions/v1/" + name.toLatin1())
                out << request;
        }
        return out;
    }

    // The default reply is 200 with an empty object. Tests replace it before each call they
    // examine.
    HttpResponse reply = HttpResponse::json(200, QJsonObject{});
};

} // namespace

TEST_F(AccountDeletion, DeletionRepliesAndWhatTheyGive)
{
    const QDateTime scheduled(QDate(2026, 4, 9), QTime(9, 0), QTimeZone::utc());
    const auto object = [](std::initializer_list<std::pair<const char *, const char *>> members) {
        QJsonObject o;
        for (const auto &[key, value] : members)
            o.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        return o;
    };
    struct Case
    {
        HttpResponse reply;
        std::optional<QDateTime> date;
        QString failure;
    };
    // The first two replies are the same instant: 11:00 at +02:00 is 09:00 UTC. The form with
    // milliseconds is not accepted. A reply with an unusable time and an "error" text gives that
    // text. A non-JSON body gives the generic message, and so does an "error" that is not a
    // string.
    const Case cases[] = {
        {HttpResponse::json(200, object({{"deletion_scheduled_for", "2026-04-09T09:00:00Z"}})), scheduled, {}},
        {HttpResponse::json(200, object({{"deletion_scheduled_for", "2026-04-09T11:00:00+02:00"}})), scheduled, {}},
        {HttpResponse::json(200, object({{"deletion_scheduled_for", "2026-04-09T09:00:00.000Z"}})),
         {},
         QStringLiteral("An unknown error occurred")},
        {HttpResponse::json(200,
                            object({{"deletion_scheduled_for", "2026-04-09T09:00:00.000Z"}, {"error", "Try later"}})),
         {},
         QStringLiteral("Try later")},
        {HttpResponse::json(200, QJsonObject{}), {}, QStringLiteral("An unknown error occurred")},
        {HttpResponse::json(404, object({{"error", "User not found"}})), {}, QStringLiteral("User not found")},
        {HttpResponse::text(500, "oops"), {}, QStringLiteral("An unknown error occurred")},
        {HttpResponse::json(500, QJsonObject{{QStringLiteral("error"), 7}}),
         {},
         QStringLiteral("An unknown error occurred")},
    };
    for (const Case &c : cases) {
        // Each case sets the reply before its own call, so every request meets that case's answer.
        reply = c.reply;
        const auto result = requestDeletion();
        if (c.date) {
            ASSERT_TRUE(std::holds_alternative<QDateTime>(result)) << failureText(result).toStdString();
            EXPECT_EQ(std::get<QDateTime>(result), *c.date);
        } else {
            EXPECT_EQ(failureText(result), c.failure) << c.reply.body.toStdString();
        }
    }
    // The last request comes from the final case. The method and headers are checked on it, and
    // they hold whatever the reply was.
    const HttpRequest sent = calls(AccountDeletionManager::kDeleteFunction).last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + auth->supabaseClient()->session()->accessToken.toLatin1());
    EXPECT_EQ(sent.body, "{}") << "a function that parses its body must be able to";
}

TEST_F(AccountDeletion, ExportSavesTheReplyBodyInDownloads)
{
    // The clock stands at 1773133200999 ms. The file name below uses 1773133200, the whole seconds
    // with the 999 ms dropped.
    clock.set(QDateTime::fromMSecsSinceEpoch(1773133200999, QTimeZone::utc()));
    // The body as the backend sent it: its spacing, its key order, an "error" member.
    const QByteArray body = "{\"sessions\":[{\"id\":1}],  \"error\" : \"kept as data\"}\n";
    // A text body with a JSON content type is saved exactly as it arrived, not parsed and written
    // again.
    reply = HttpResponse::text(200, body).withHeader("Content-Type", "application/json");
    const auto first = exportUserData();
    ASSERT_TRUE(std::holds_alternative<QString>(first)) << failureText(first).toStdString();
    const QString path = std::get<QString>(first);
    EXPECT_EQ(path, Locations::current().downloadsFolder() + QStringLiteral("/tamlo-data-export-1773133200.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte, and the person's alone.
    EXPECT_EQ(file.readAll(), body);
    // The owner's read and write bits are masked out. Any bit left over, for group or others,
    // makes the result non-empty and the check fail.
    EXPECT_EQ(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    file.close();

    // Within the same second the same name: the second export replaces the first.
    reply = HttpResponse::text(200, "second");
    const auto second = exportUserData();
    ASSERT_TRUE(std::holds_alternative<QString>(second)) << failureText(second).toStdString();
    EXPECT_EQ(std::get<QString>(second), path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));

    const HttpRequest sent = calls(AccountDeletionManager::kExportFunction).last();
    EXPECT_EQ(sent.method, "GET");
    // The export request carries no body, so it sends no Content-Type.
    EXPECT_FALSE(sent.hasHeader("Content-Type"));
}

// Whatever the reply body holds is the export, saved as it came; only a body with no
// bytes at all is said and writes nothing.
TEST_F(AccountDeletion, OnlyAnEmptyExportIsAnError)
{
    const QString downloads = Locations::current().downloadsFolder();
    // Whitespace-only text, empty JSON containers and a null member all count as data. Only the
    // zero-byte QByteArray() is rejected.
    for (const QByteArray &body : {QByteArray("{}"), QByteArray("[]"), QByteArray(" \n"),
                                   QByteArray(R"({"sessions":[],"profile":{},"places":null})"), QByteArray()}) {
        SCOPED_TRACE(body.toStdString());
        // Downloads is cleared each round, so the emptiness check sees only what this round wrote.
        QDir(downloads).removeRecursively();
        reply = HttpResponse::text(200, body);
        const auto result = exportUserData();
        if (body.isEmpty()) {
            EXPECT_EQ(failureText(result), QStringLiteral("The export holds no data"));
            // Hidden files are listed too, so a leftover temporary dot-file would also be caught.
            EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<QString>(result)) << failureText(result).toStdString();
        QFile file(std::get<QString>(result));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
    }
}

// A write that fails half-way leaves nothing behind: no short file, no temporary one.
TEST_F(AccountDeletion, AnExportThatCannotBeWrittenLeavesNoPartialFile)
{
    // 64 KiB of 'x' inside a JSON object is well over the 4096-byte limit set below.
    reply = HttpResponse::json(200, QJsonObject{{QStringLiteral("sessions"), QString(64 * 1024, u'x')}});
    const QString downloads = Locations::current().downloadsFolder();
    ASSERT_TRUE(QDir().mkpath(downloads));
    AccountDeletionResult<QString> result;
    {
        const FileSizeLimit full(4096); // the disk fills during the write
        result = exportUserData();
    }
    ASSERT_TRUE(std::holds_alternative<AccountDeletionFailure>(result));
    EXPECT_TRUE(std::holds_alternative<ExportFileError>(std::get<AccountDeletionFailure>(result)));
    // On failure, the message lists whatever files remain.
    EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(downloads).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

TEST_F(AccountDeletion, ExportFailures)
{
    reply = HttpResponse::json(403, QJsonObject{{QStringLiteral("error"), QStringLiteral("Forbidden")}});
    EXPECT_EQ(failureText(exportUserData()), QStringLiteral("Forbidden"));
    // A non-JSON error body gives the generic message rather than any of its text.
    reply = HttpResponse::text(500, "<html>");
    EXPECT_EQ(failureText(exportUserData()), QStringLiteral("An unknown error occurred"));

    // A Downloads path that is a file: the write's own error.
    reply = HttpResponse::text(200, "data");
    // An empty file at the Downloads path means the folder cannot be used. The failure is then
    // ExportFileError, not a backend error.
    QFile blocker(Locations::current().downloadsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto result = exportUserData();
    ASSERT_TRUE(std::holds_alternative<AccountDeletionFailure>(result));
    EXPECT_TRUE(std::holds_alternative<ExportFileError>(std::get<AccountDeletionFailure>(result)));
}

TEST_F(AccountDeletion, WithoutConfigurationClientOrSession)
{
    // No backend address: at once, on the caller's thread, without a request.
    writeBundle({{QStringLiteral("SUPABASE_URL"), 5}}); // not a text
    std::optional<QString> immediate;
    QObject context;
    // The completion has already run when the call returns, with no event loop in between, which
    // proves the answer comes at once.
    AccountDeletionManager::requestDeletion(
        *auth, &context, [&](const AccountDeletionResult<QDateTime> &result) { immediate = failureText(result); });
    EXPECT_EQ(immediate, QStringLiteral("Invalid app configuration"));
    EXPECT_EQ(failureText(exportUserData()), QStringLiteral("Invalid app configuration"));
    EXPECT_TRUE(calls(AccountDeletionManager::kDeleteFunction).isEmpty());
    writeBundle({});

    // A client without a session: the client's own error, not "Not authenticated".
    auth->supabaseClient()->setSession(std::nullopt);
    const auto signedOut = requestDeletion();
    ASSERT_TRUE(std::holds_alternative<AccountDeletionFailure>(signedOut));
    const auto *backendError = std::get_if<BackendError>(&std::get<AccountDeletionFailure>(signedOut));
    ASSERT_NE(backendError, nullptr);
    EXPECT_EQ(backendError->kind, BackendError::Kind::NotSignedIn);

    // No client at all: an auth manager made while no backend was named.
    writeBundle({{QStringLiteral("SUPABASE_URL"), QString()}});
    makeManager();
    ASSERT_FALSE(auth->supabaseClient());
    writeBundle({});
    // After the bundle is reset, both calls fail as "Not authenticated", because it is the missing
    // client that decides the result.
    EXPECT_EQ(failureText(requestDeletion()), QStringLiteral("Not authenticated"));
    EXPECT_EQ(failureText(exportUserData()), QStringLiteral("Not authenticated"));
}

// In local mode "Export My Data" writes the sessions kept on this computer, named and
// written as the account's export is; while they cannot be read (the keyring does not
// give their key) it says so and writes nothing that would pass for all of them.
TEST(LocalDataExport, WritesTheSessionsKeptOnThisComputerOrSaysWhyNot)
{
    // Each round builds its own TestEnvironment, so Downloads, defaults and Locations start fresh
    // for both keyring states.
    for (const bool keyringLocked : {false, true}) {
        SCOPED_TRACE(keyringLocked ? "the keyring locked" : "the keyring open");
        TestEnvironment env;
        MemorySecretStore secrets;
        FakeClock clock(QDateTime::fromMSecsSinceEpoch(1773133200999, QTimeZone::utc()));
        NotificationCenter notifications;
        const auto makeStore = [&] {
            return std::make_unique<SessionPersistenceManager>(
                SessionPersistenceManager::Services{secrets, clock, env.defaults(), notifications},
                Locations::current().productFolderPath());
        };
        auto store = makeStore();
        std::vector<FocusSession> sessions;
        // Two sessions start 30 and 3 hours before the clock. Each lasts 1800 s, 1500 s of it
        // active.
        for (const int hoursAgo : {30, 3}) {
            FocusSession session;
            session.id = newUuid();
            session.startTime = clock.now().addSecs(-hoursAgo * 3600);
            session.endTime = session.startTime.addSecs(1800);
            session.activeDuration = 1500;
            session.primaryApp = QStringLiteral("Alpha Notes");
            store->appendSession(session);
            sessions.push_back(session);
        }
        // The sessions must be on disk before a new store is made to read them.
        ASSERT_TRUE(store->flush());
        if (keyringLocked) {
            // The secret store now answers Locked, and the store made after it meets that state
            // when it starts.
            secrets.failWith(SecretStore::Status::Locked);
            store = makeStore(); // the next start
        }

        const auto result = awaitResult<AccountDeletionResult<QString>>([&](QObject *context, auto done) {
            AccountDeletionManager::exportLocalData(*store, context, done, clock, Locations::current());
        });
        ASSERT_TRUE(result.has_value()) << "the completion never ran";
        const QString downloads = Locations::current().downloadsFolder();
        if (keyringLocked) {
            ASSERT_TRUE(std::holds_alternative<AccountDeletionFailure>(*result));
            // Only the opening of the message is fixed. What follows it is not checked.
            EXPECT_TRUE(description(std::get<AccountDeletionFailure>(*result))
                            .startsWith("The sessions on this computer cannot be read now (the keyring did not give"))
                << description(std::get<AccountDeletionFailure>(*result)).toStdString();
            EXPECT_TRUE(QDir(downloads).entryList(QDir::Files | QDir::Hidden).isEmpty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<QString>(*result));
        const QString path = std::get<QString>(*result);
        // The local export uses the same naming as the account export: whole seconds of the clock.
        EXPECT_EQ(path, downloads + QStringLiteral("/tamlo-data-export-1773133200.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject exported = QJsonDocument::fromJson(file.readAll()).object();
        QJsonArray expected;
        for (const FocusSession &session : sessions)
            expected.append(session.toJson());
        // The file holds exactly one member, focus_sessions, with the sessions in the order they
        // were appended.
        EXPECT_EQ(exported, QJsonObject({{QStringLiteral("focus_sessions"), expected}}));
        EXPECT_EQ(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                  QFileDevice::Permissions());
        // Only the export itself is in Downloads, with no temporary file beside it.
        EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }
}
