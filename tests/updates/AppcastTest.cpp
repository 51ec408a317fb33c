/*
 * Checks update versions and the appcast reader. Version::parse turns dotted numbers into
 * comparable values, and isNewerVersion says whether one text is strictly newer; text that does
 * not parse is never newer. The feed helpers build RSS 2.0 in the tamlo namespace with one valid
 * linux-x86_64 item by default. parseAppcast returns either the items or an error text, which
 * items() and refusal() pull apart. newestUpdate then picks the newest item for a platform above
 * the running version.
 */
#include "updates/Appcast.h"
#include "updates/Version.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// --- Versions -----------------------------------------------------------------------

TEST(VersionTest, ComparesSegmentBySegment)
{
    // Missing segments count as zero, segments compare as numbers so 10 beats 9, leading zeros and
    // surrounding spaces are ignored, and nine-digit segments still parse.
    struct Case
    {
        const char *a;
        const char *b;
        int order; // -1: a older, 0: same, 1: a newer
    };
    const Case cases[] = {
        {"1.0.0", "1.0.0", 0}, {"1.0", "1.0.0", 0},   {"1", "1.0.0.0", 0},     {"1.0.1", "1.0.0", 1},
        {"1.10", "1.9", 1},    {"1.9.9", "1.10", -1}, {"2", "1.99.99", 1},     {"0.9", "1.0", -1},
        {"01.2", "1.2", 0},    {" 1.2 ", "1.2", 0},   {"1.2.3.4", "1.2.3", 1}, {"999999999.0", "999999998.9", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = Version::parse(QString::fromUtf8(c.a));
        const auto b = Version::parse(QString::fromUtf8(c.b));
        ASSERT_TRUE(a && b);
        // Folds the three-way comparison into -1, 0 or 1 to match the table; isNewerVersion must
        // be true only for strictly newer.
        EXPECT_EQ((*a <=> *b) < 0 ? -1 : ((*a <=> *b) > 0 ? 1 : 0), c.order);
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order > 0);
    }
}

TEST(VersionTest, RefusesWhatIsNotAVersion)
{
    // Refused: empty or blank text, empty segments, any suffix or prefix, an inner space, a
    // ten-digit segment, nine segments, signs and non-ASCII text. Whichever side fails to parse,
    // isNewerVersion says no.
    for (const char *text : {"", " ", "1..2", ".1", "1.", "1.2-beta", "v1.2", "1.a", "1.2 3", "1234567890",
                             "1.2.3.4.5.6.7.8.9", "-1", "+1", "١.٢"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Version::parse(QString::fromUtf8(text)));
        EXPECT_FALSE(isNewerVersion(QString::fromUtf8(text), QStringLiteral("0.1")));
        EXPECT_FALSE(isNewerVersion(QStringLiteral("99"), QString::fromUtf8(text)));
    }
}

// --- The feed ------------------------------------------------------------------------

const QByteArray kSignature = QByteArray(64, 's').toBase64();

// The defaults give a valid item: a version, a platform, an https archive of 100 bytes and the
// base64 of 64 bytes as signature. Each argument replaces one field to break it.
QByteArray item(const QByteArray &version, const QByteArray &platform = "linux-x86_64",
                const QByteArray &url = "https://example.org/Tamlo.tar.gz", const QByteArray &length = "100",
                const QByteArray &signature = kSignature)
{
    return "<item><title>Tamlo " + version + "</title><tamlo:version>" + version + "</tamlo:version>" +
           "<tamlo:platform>" + platform + "</tamlo:platform><enclosure url=\"" + url + "\" length=\"" + length +
           "\" type=\"application/gzip\" tamlo:signature=\"" + signature + "\"/></item>";
}

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:tamlo=\"urn:tamlo:update:1\">"
           "<channel><title>Tamlo</title>" +
           items + "</channel></rss>";
}

// Turns a parse error into a test failure carrying its text plus an empty list, so callers can
// compare sizes directly.
QList<AppcastItem> items(const QByteArray &xml)
{
    auto parsed = parseAppcast(xml);
    if (auto *error = std::get_if<QString>(&parsed)) {
        ADD_FAILURE() << error->toStdString();
        return {};
    }
    return std::get<QList<AppcastItem>>(parsed);
}

// Empty when the feed parsed, so a later contains() on a reason fails.
QString refusal(const QByteArray &xml)
{
    auto parsed = parseAppcast(xml);
    auto *error = std::get_if<QString>(&parsed);
    return error ? *error : QString();
}

TEST(AppcastTest, ReadsEveryItemAndPicksTheNewestForThisPlatform)
{
    const QList<AppcastItem> all = items(
        feed(item("1.2.0") + item("1.10.0", "linux-arm64") + item("1.4.2") + item("1.3") +
             item("9.0", "windows-x86_64") + item("1.4.1", "linux-x86_64", "https://example.org/a.tar.gz", "4812733")));
    // All six items are kept whatever their platform, in feed order; the signature comes back
    // decoded to its 64 raw bytes.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[2].title, QStringLiteral("Tamlo 1.4.2"));
    EXPECT_EQ(all[2].archiveUrl, QUrl(QStringLiteral("https://example.org/Tamlo.tar.gz")));
    EXPECT_EQ(all[5].length, 4812733);
    EXPECT_EQ(all[0].signature, QByteArray(64, 's'));

    // For linux-x86_64 the candidates are 1.2.0, 1.4.2, 1.3 and 1.4.1, and 1.4.2 wins by its
    // numbers, not by its place in the feed; for arm64 the only candidate is 1.10.0.
    const auto newest = newestUpdate(all, QStringLiteral("linux-x86_64"), QStringLiteral("1.0"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("1.4.2"));
    EXPECT_EQ(newestUpdate(all, QStringLiteral("linux-arm64"), QStringLiteral("1.0"))->version,
              QStringLiteral("1.10.0"));
    // Nothing newer than the running version, and nothing for an unknown platform.
    EXPECT_FALSE(newestUpdate(all, QStringLiteral("linux-x86_64"), QStringLiteral("1.4.2")));
    EXPECT_FALSE(newestUpdate(all, QStringLiteral("linux-riscv64"), QStringLiteral("1.0")));
    // Expects a Linux platform name for the running build.
    EXPECT_TRUE(currentAppcastPlatform().startsWith(QLatin1String("linux-")));
}

TEST(AppcastTest, LeavesOutIncompleteOrUnsafeItems)
{
    const QByteArray bad[] = {
        item("1.5-beta"),
        item(""),
        item("1.5", ""),
        item("1.5", "linux-x86_64", "http://example.org/Tamlo.tar.gz"), // plain HTTP
        item("1.5", "linux-x86_64", "file:///tmp/Tamlo.tar.gz"),
        item("1.5", "linux-x86_64", "https:///Tamlo.tar.gz"),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "0"),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "-5"),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "ten"),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "99999999999"), // beyond 512 MiB
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "100", QByteArray(63, 's').toBase64()),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "100", "not base64!"),
        item("1.5", "linux-x86_64", "https://example.org/Tamlo.tar.gz", "100", ""),
        // Our elements outside our namespace are not ours.
        "<item><version>1.5</version><platform>linux-x86_64</platform><enclosure url=\"https://e.org/a\" "
        "length=\"1\" signature=\"" +
            kSignature + "\"/></item>",
    };
    // Each bad item goes before a valid 1.1, so exactly one item means the bad one dropped only
    // itself and the feed was not refused.
    for (const QByteArray &entry : bad) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_TRUE(items(feed(entry + item("1.1"))).size() == 1);
    }
}

TEST(AppcastTest, RefusesMalformedFeedsAndEntities)
{
    // Both DOCTYPE feeds, the nested-entity one and the one naming a file through SYSTEM, must
    // fail with the document type as the reason.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY a \"aaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n<rss version=\"2.0\" "
        "xmlns:tamlo=\"urn:tamlo:update:1\"><channel><item><title>&d;</title></item></channel></rss>";
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<rss><channel><title>&x;</title></channel></rss>";
    struct Case
    {
        const char *name;
        QByteArray xml;
        const char *reason;
    };
    // Truncation chops the last seven bytes: the closing rss tag and the channel tag's last
    // bracket. The too-large case pads kMaxAppcastBytes spaces inside the wrapper, which pushes it
    // over the limit. Only a substring of each reason is checked.
    const Case cases[] = {
        {"entity bomb", bomb, "document type"},
        {"external entity", external, "document type"},
        {"undeclared entity", feed("<item><title>&x;</title></item>"), "not well-formed"},
        {"unclosed", feed(item("1.2")).chopped(7), "not well-formed"},
        {"mismatched tags", "<rss><channel></item></channel></rss>", "not well-formed"},
        {"text", "Service Unavailable", "not well-formed"},
        {"empty", "", "not well-formed"},
        {"another root", "<feed xmlns=\"http://www.w3.org/2005/Atom\"></feed>", "not an RSS"},
        {"too large", feed(QByteArray(kMaxAppcastBytes, ' ')), "too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusal(c.xml).contains(QString::fromUtf8(c.reason))) << refusal(c.xml).toStdString();
    }
    // A feed without items is fine: nothing to update to.
    EXPECT_TRUE(items(feed("")).isEmpty());
}

} // namespace
