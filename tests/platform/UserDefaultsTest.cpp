/*
 * Checks UserDefaults over its two DefaultsStorage kinds, an INI file and memory, with one shared
 * round trip that writes every value type, flushes with synchronize, and reads back through a
 * second UserDefaults built from the same factory. The INI test also checks that the file and its
 * folder get owner-only permissions on the first write and on a rewrite, and that a file left
 * wider by an older build keeps its values while being tightened.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

using namespace tamlo;

namespace {

// Writes a value of every type, then reads them back through a fresh instance, so
// the INI file is really re-read.
void roundTrip(const std::function<std::unique_ptr<DefaultsStorage>()> &makeStorage)
{
    // Milliseconds and an explicit UTC zone make the date check that neither the fraction of a
    // second nor the zone is lost on the way through storage.
    const QDateTime when(QDate(2026, 3, 10), QTime(9, 30, 15, 250), QTimeZone::utc());
    // The explicit length keeps every byte of the literal, including zero bytes at which a plain
    // C-string constructor would stop.
    const QByteArray blob("\x00\x01\xff{\"a\":1}", 11);
    {
        // The first instance lives in its own scope, so it is destroyed before the second one
        // reads.
        UserDefaults defaults(makeStorage());
        defaults.setBool(QStringLiteral("flag"), true);
        defaults.setInteger(QStringLiteral("count"), 42);
        defaults.setDouble(QStringLiteral("ratio"), 0.25);
        defaults.setString(QStringLiteral("name"), QStringLiteral("@at sign, comma"));
        defaults.setDate(QStringLiteral("when"), when);
        defaults.setData(QStringLiteral("blob"), blob);
        // Lists of one element, of none, and with an element holding a comma must come back
        // unchanged, neither merged nor split.
        defaults.setStringList(QStringLiteral("one"), {QStringLiteral("only")});
        defaults.setStringList(QStringLiteral("none"), {});
        defaults.setStringList(QStringLiteral("two"), {QStringLiteral("a,b"), QStringLiteral("c")});
        defaults.synchronize();
    }
    UserDefaults defaults(makeStorage());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(defaults.integer(QStringLiteral("count")), 42);
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(defaults.string(QStringLiteral("name")), QStringLiteral("@at sign, comma"));
    EXPECT_EQ(defaults.date(QStringLiteral("when")), when);
    EXPECT_EQ(defaults.data(QStringLiteral("blob")), blob);
    EXPECT_EQ(defaults.stringList(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_EQ(defaults.stringList(QStringLiteral("none")), QStringList{});
    EXPECT_EQ(defaults.stringList(QStringLiteral("two")), (QStringList{QStringLiteral("a,b"), QStringLiteral("c")}));

    // A date is not data and data is not a date.
    EXPECT_FALSE(defaults.data(QStringLiteral("when")));
    EXPECT_FALSE(defaults.date(QStringLiteral("blob")));

    // Absent keys give empty values.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("absent")));
    EXPECT_EQ(defaults.integer(QStringLiteral("absent")), 0);
    EXPECT_FALSE(defaults.string(QStringLiteral("absent")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("absent")));

    // After this removal only the eight other written keys remain, as allKeys shows below.
    defaults.removeObject(QStringLiteral("flag"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));

    QStringList keys = defaults.allKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("blob"), QStringLiteral("count"), QStringLiteral("name"),
                                 QStringLiteral("none"), QStringLiteral("one"), QStringLiteral("ratio"),
                                 QStringLiteral("two"), QStringLiteral("when")}));
}

} // namespace

TEST(UserDefaults, IniFileKeepsTypes)
{
    QTemporaryDir dir;
    // The Tamlo subfolder does not exist in the new temporary folder, so the storage must create
    // it before writing.
    const QString path = dir.path() + QStringLiteral("/Tamlo/Tamlo.conf");
    roundTrip([&] { return makeIniDefaultsStorage(path); });
}

// The settings hold what the account holds (insight texts, analytics identifiers):
// the file and its folder are the owner's alone, from the first write on, also
// when an older build left them open to others.
TEST(UserDefaults, IniFileAndItsFolderAreOwnerOnly)
{
    // Gives the permission bits of path, or -1 when stat fails, so a missing file or folder never
    // matches an expected mode.
    const auto modeOf = [](const QString &path) {
        struct stat status
        {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
    };
    for (const bool leftOpen : {false, true}) {
        SCOPED_TRACE(leftOpen ? "left open by an older build" : "new");
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Tamlo");
        const QString path = folder + QStringLiteral("/Tamlo.conf");
        // Builds what an older build left: an existing folder and file holding old=1, opened to
        // group and others with 0755 and 0644.
        if (leftOpen) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\nold=1\n");
            file.close();
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            ::chmod(QFile::encodeName(path).constData(), 0644);
        }
        {
            UserDefaults defaults(makeIniDefaultsStorage(path));
            defaults.setString(QStringLiteral("insight"), QStringLiteral("You focus best in the morning"));
            defaults.synchronize();
        }
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(modeOf(folder), 0700);
        UserDefaults again(makeIniDefaultsStorage(path));
        again.setBool(QStringLiteral("flag"), true);
        again.synchronize();
        EXPECT_EQ(modeOf(path), 0600) << "a rewrite keeps it";
        // The value written before the tightening survives it, and reads 0 in the fresh case where
        // it was never written.
        EXPECT_EQ(again.integer(QStringLiteral("old")), leftOpen ? 1 : 0);
    }
}

TEST(UserDefaults, MemoryKeepsTypes)
{
    // One storage shared by both instances stands for the file.
    std::shared_ptr<DefaultsStorage> shared = makeMemoryDefaultsStorage();
    // Forward passes every DefaultsStorage call on to the shared storage, so each UserDefaults
    // owns its own unique_ptr while both see the same values.
    struct Forward final : DefaultsStorage
    {
        std::shared_ptr<DefaultsStorage> inner;
        QVariant value(const QString &k) const override { return inner->value(k); }
        bool contains(const QString &k) const override { return inner->contains(k); }
        void setValue(const QString &k, const QVariant &v) override { inner->setValue(k, v); }
        void remove(const QString &k) override { inner->remove(k); }
        QStringList keys() const override { return inner->keys(); }
    };
    roundTrip([&] {
        auto f = std::make_unique<Forward>();
        f->inner = shared;
        return f;
    });
}
