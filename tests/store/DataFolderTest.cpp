// The data folder holds only what the store wrote there. A link in the place of one
// of its files is never followed: what it points to is neither read nor changed, and
// the link is set aside. No file is read past what it can hold: a larger one is set
// aside unread, said, and not met again at the next start.
#include "StoreTestSupport.h"

#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class DataFolderTest : public StoreTest
{
protected:
    // The next launch, for the same person, with what it reads first: the history and
    // the checkpoint an earlier run left.
    void restart()
    {
        store = makeStore();
        store->setActiveUser(kUserA);
        store->loadSessions();
        store->recoverSessionFromCheckpoint();
    }

    static QString userFolder() { return productFolder() + QStringLiteral("/Users/") + kUserA; }
    static QString fileOf(const QString &name) { return userFolder() + u'/' + name; }

    // The files set aside for name.
    static QStringList asideOf(const QString &name)
    {
        return QDir(userFolder())
            .entryList({name + QStringLiteral(".damaged-*")}, QDir::Files | QDir::System | QDir::Hidden);
    }

    static mode_t modeOf(const QString &path)
    {
        struct stat st
        {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static bool isLink(const QString &path)
    {
        struct stat st
        {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }
};

const QString kFileNames[] = {QStringLiteral("sessions.json"), QStringLiteral("sessions.pending"),
                              QStringLiteral("session_checkpoint.json"), QStringLiteral("session_checkpoint.pending")};

} // namespace

TEST_F(DataFolderTest, ALinkInPlaceOfAFileIsSetAsideAndNeverFollowed)
{
    for (const QString &name : kFileNames) {
        SCOPED_TRACE(name.toStdString());
        TestEnvironment caseEnv;
        store = makeStore();
        establishedHome();
        store.reset();
        // The person's own file elsewhere, readable by others.
        const QString target = caseEnv.root() + QStringLiteral("/elsewhere/notes.txt");
        writeFile(target, "the person's own notes");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        QFile::remove(fileOf(name));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(fileOf(name)).constData()), 0);

        logs.clear();
        restart();
        const FocusSession later = makeSession(clock.now().addSecs(-600));
        store->appendSession(later);
        EXPECT_TRUE(store->flush());

        EXPECT_EQ(modeOf(target), 0644u);
        EXPECT_EQ(readFile(target), "the person's own notes");
        EXPECT_FALSE(isLink(fileOf(name)));
        const QStringList aside = asideOf(name);
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_TRUE(isLink(userFolder() + u'/' + aside.front()));
        EXPECT_TRUE(logs.contains(name + QStringLiteral(" is a link, which is not followed; kept as ")))
            << logs.printed().join(u'\n').toStdString();
        const std::vector<FocusSession> history = store->loadSessions();
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const auto &s) { return s.id == later.id; }));
    }
}

TEST_F(DataFolderTest, AFileLargerThanItCanHoldIsSetAsideUnread)
{
    constexpr qint64 kSize = qint64(200) << 20;
    struct Case
    {
        QString name;
        QString line;
        bool keyringLocked; // a session ends meanwhile and waits in the pending file
    };
    const Case cases[] = {
        {QStringLiteral("sessions.json"), QStringLiteral("sessions.json is 200 MB, more than the 64 MB it may hold"),
         false},
        {QStringLiteral("sessions.pending"),
         QStringLiteral("sessions.pending is 200 MB, more than the 64 MB it may hold"), false},
        {QStringLiteral("sessions.pending"),
         QStringLiteral("sessions.pending is 200 MB, more than the 64 MB it may hold"), true},
        {QStringLiteral("session_checkpoint.json"),
         QStringLiteral("session_checkpoint.json is 200 MB, more than the 4 MB it may hold"), false},
        {QStringLiteral("session_checkpoint.pending"),
         QStringLiteral("session_checkpoint.pending is 200 MB, more than the 4 MB it may hold"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.keyringLocked ? ", keyring locked" : ""));
        TestEnvironment caseEnv;
        secrets.failWith(std::nullopt);
        store = makeStore();
        establishedHome();
        store.reset();
        // Takes no room on disk; read whole, it would take 200 MB of memory.
        {
            QFile file(fileOf(c.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(file.resize(kSize));
        }

        if (c.keyringLocked)
            secrets.failWith(SecretStore::Status::Locked);
        logs.clear();
        restart();
        const FocusSession later = makeSession(clock.now().addSecs(-600));
        std::optional<SessionPersistenceManager::SaveResult> outcome;
        store->saveAndSyncSession(
            later, false, [&](SessionPersistenceManager::SaveResult result, const QString &) { outcome = result; });
        store->flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(outcome, c.keyringLocked ? SessionPersistenceManager::SaveResult::keptSealed
                                           : SessionPersistenceManager::SaveResult::saved);

        const QString printed = logs.printed().join(u'\n');
        EXPECT_TRUE(printed.contains(QStringLiteral("⚠️ [Persistence] ") + c.line + QStringLiteral("; kept as ") +
                                     c.name + QStringLiteral(".damaged-")))
            << printed.toStdString();
        const QStringList aside = asideOf(c.name);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(userFolder() + u'/' + aside.front()).size(), kSize);
        EXPECT_LT(QFileInfo(fileOf(c.name)).size(), kSize);

        // Not met again at the next start.
        secrets.failWith(std::nullopt);
        logs.clear();
        restart();
        EXPECT_FALSE(logs.contains(QStringLiteral("more than"))) << logs.printed().join(u'\n').toStdString();
        const std::vector<FocusSession> history = store->loadSessions();
        EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const auto &s) { return s.id == later.id; }));
    }
}
