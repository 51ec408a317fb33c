/*
 * Tests that BundleInfo reads an Info.json in a given folder: string values by key, the bundle
 * identifier, URL schemes, and resource paths limited to files inside that folder. A missing or
 * malformed Info.json leaves every lookup empty.
 */
#include "platform/BundleInfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tamlo;

TEST(BundleInfo, ReadsStringsSchemesAndResources)
{
    QTemporaryDir dir;
    QFile info(dir.path() + QStringLiteral("/Info.json"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // Holds a number, an empty string and a scheme list with a non-string item, to check how each
    // type is treated.
    info.write(R"({"SUPABASE_URL": "http://127.0.0.1:1", "NUMBER": 5, "EMPTY": "",
                   "CFBundleIdentifier": "com.quellhaven.tamlo",
                   "CFBundleURLTypes": [{"CFBundleURLSchemes": ["tamlo", 7, "tamlo-alt"]}]})");
    info.close();
    QFile secrets(dir.path() + QStringLiteral("/Secrets.xcconfig"));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    // An empty file: only its presence matters to resourcePath.
    secrets.close();

    const BundleInfo bundle(dir.path());
    EXPECT_EQ(bundle.string(QStringLiteral("SUPABASE_URL")), QStringLiteral("http://127.0.0.1:1"));
    // An empty string is present, unlike a missing or non-string key.
    EXPECT_EQ(bundle.string(QStringLiteral("EMPTY")), QString());
    EXPECT_FALSE(bundle.string(QStringLiteral("NUMBER"))); // not a string: absent
    EXPECT_FALSE(bundle.string(QStringLiteral("MISSING")));
    EXPECT_EQ(bundle.bundleIdentifier(), QStringLiteral("com.quellhaven.tamlo"));
    // The number 7 in the scheme list is skipped.
    EXPECT_EQ(bundle.urlSchemes(), (QStringList{QStringLiteral("tamlo"), QStringLiteral("tamlo-alt")}));
    EXPECT_TRUE(bundle.resourcePath(QStringLiteral("Secrets.xcconfig")));
    EXPECT_FALSE(bundle.resourcePath(QStringLiteral("missing.txt")));
    // A relative path leading out of the folder is refused even though the file exists.
    EXPECT_FALSE(bundle.resourcePath(QStringLiteral("../Info.json")));
}

TEST(BundleInfo, MissingOrBrokenFileIsAnEmptyBundle)
{
    QTemporaryDir dir;
    EXPECT_FALSE(BundleInfo(dir.path()).string(QStringLiteral("SUPABASE_URL")));
    QFile info(dir.path() + QStringLiteral("/Info.json"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("{not json");
    info.close();
    EXPECT_TRUE(BundleInfo(dir.path()).urlSchemes().isEmpty());
}
