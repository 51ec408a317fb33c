// The backend's address and key as the bundle gives them, and which address a client
// can talk to.
#include "backend/BackendSettings.h"

#include "TestBundle.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tamlo;

namespace {

class BackendSettingsTest : public ::testing::Test
{
protected:
    void install(const QJsonObject &info) { test::installMainBundle(dir.path(), info); }
    void TearDown() override { BundleInfo::setMain(BundleInfo(QString())); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(BackendSettingsTest, AddressAndKeyAreTextValuesOfTheBundle)
{
    install({{"SUPABASE_URL", "https://backend.example"}, {"SUPABASE_ANON_KEY", "anon"}});
    EXPECT_EQ(BackendSettings::address(), QStringLiteral("https://backend.example"));
    EXPECT_EQ(BackendSettings::anonKey(), QStringLiteral("anon"));
    EXPECT_EQ(BackendSettings::hostAddress(), QUrl(QStringLiteral("https://backend.example")));

    install({{"SUPABASE_URL", 42}});
    EXPECT_EQ(BackendSettings::address(), std::nullopt);
    EXPECT_EQ(BackendSettings::anonKey(), std::nullopt);
    EXPECT_EQ(BackendSettings::hostAddress(), std::nullopt);
}

TEST_F(BackendSettingsTest, OnlyAnAddressWithAHostIsOneToTalkTo)
{
    const struct
    {
        const char *address;
        bool usable;
    } rows[] = {
        {"http://127.0.0.1:54321", true},
        {"https://backend.example/base", true},
        {"", false},
        {"localhost", false},          // a path, no host
        {"http://", false},            // no host
        {"http://a b.example", false}, // not a strict address
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        install({{"SUPABASE_URL", row.address}});
        EXPECT_EQ(BackendSettings::hostAddress().has_value(), row.usable);
    }
}

// A backend is named by an address a client can talk to and a key; without one the
// program runs in local mode.
TEST_F(BackendSettingsTest, ABackendIsConfiguredByAnAddressToTalkToAndAKey)
{
    const struct
    {
        const char *label;
        QJsonObject info;
        bool configured;
    } rows[] = {
        {"both", {{"SUPABASE_URL", "https://backend.example"}, {"SUPABASE_ANON_KEY", "anon"}}, true},
        {"an empty key", {{"SUPABASE_URL", "https://backend.example"}, {"SUPABASE_ANON_KEY", ""}}, true},
        {"no key (the default build)", {{"SUPABASE_URL", "https://backend.example"}}, false},
        {"no address", {{"SUPABASE_ANON_KEY", "anon"}}, false},
        {"an empty address", {{"SUPABASE_URL", ""}, {"SUPABASE_ANON_KEY", "anon"}}, false},
        {"an address without a host", {{"SUPABASE_URL", "localhost"}, {"SUPABASE_ANON_KEY", "anon"}}, false},
        {"nothing", {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        install(row.info);
        EXPECT_EQ(BackendSettings::isConfigured(), row.configured);
    }
}
