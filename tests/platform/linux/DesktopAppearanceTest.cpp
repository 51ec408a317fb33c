// The desktop's light or dark look from a stand-in of the desktop portal's settings
// on a private session bus.
#include "platform/linux/PortalDesktopAppearance.h"

#include "AsyncWait.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

using namespace tamlo;
using namespace tamlo::test;
using Scheme = DesktopAppearance::ColorScheme;

namespace {

// The portal's Settings as far as the program uses it: Read answers a variant
// within a variant, as the portal does, and an error for a setting it does not know.
class PortalSettingsStandIn final : public QDBusVirtualObject
{
public:
    // Keys are a group and a key joined by a slash; 1u is the portal's value for dark, as the
    // scheme table below shows.
    QVariantMap settings{{"org.freedesktop.appearance/color-scheme", 1u}};
    // Every key asked for, in order, including those answered with an error.
    QStringList reads;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Only a two-argument Read on the Settings interface is answered; returning false leaves
        // every other message to the connection.
        if (message.interface() != "org.freedesktop.portal.Settings" || message.member() != "Read" ||
            message.arguments().size() != 2)
            return false;
        const QString key = message.arguments()[0].toString() + '/' + message.arguments()[1].toString();
        reads << key;
        const QVariant value = settings.value(key);
        if (!value.isValid()) {
            connection.send(
                message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
        } else {
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        }
        return true;
    }
};

class DesktopAppearanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a private bus the test is skipped rather than failed, and the problem text says
        // why.
        if (const std::optional<QString> problem = bus.start())
            GTEST_SKIP() << problem->toStdString();
        // The named portal connection serves the settings; the program gets a separate connection,
        // so its calls travel over the bus.
        services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "portal"));
        ASSERT_TRUE(services->isConnected());
    }

    void TearDown() override
    {
        // The appearance is destroyed before the connections, and both named connections are
        // disconnected, so the next test's connectToBus with the same names opens new connections
        // to its own bus instead of returning these.
        appearance.reset();
        services.reset();
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("program");
    }

    // Tests that expect answers call this before makeAppearance, whose reads start without
    // waiting.
    void offerPortal()
    {
        ASSERT_TRUE(services->registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
        ASSERT_TRUE(services->registerService("org.freedesktop.portal.Desktop"));
    }

    void makeAppearance()
    {
        appearance = std::make_unique<PortalDesktopAppearance>(QDBusConnection::connectToBus(bus.address(), "program"));
        QObject::connect(appearance.get(), &DesktopAppearance::colorSchemeChanged, [this] { ++changes; });
    }

    void settingChanged(const QString &group, const QString &key, const QVariant &value)
    {
        QDBusMessage message = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                          "org.freedesktop.portal.Settings", "SettingChanged");
        // The new value travels in a single variant, unlike the doubly wrapped Read reply.
        message << group << key << QVariant::fromValue(QDBusVariant(value));
        services->send(message);
    }

    PrivateBus bus;
    std::unique_ptr<QDBusConnection> services;
    PortalSettingsStandIn portal;
    std::unique_ptr<PortalDesktopAppearance> appearance;
    int changes = 0;
};

} // namespace

TEST_F(DesktopAppearanceTest, TheSchemeIsReadWithoutWaitingAndFollowed)
{
    offerPortal();
    makeAppearance();
    // Construction does not block on the portal, so right afterwards the scheme is still the
    // default.
    EXPECT_EQ(appearance->colorScheme(), Scheme::noPreference); // the answer comes later
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::dark; }));
    // Three reads in all: the colour scheme and the two motion settings of the next test, which
    // this map lacks and so answers with NotFound.
    ASSERT_TRUE(spinUntil([&] { return portal.reads.size() == 3; }));
    EXPECT_TRUE(portal.reads.contains("org.freedesktop.appearance/color-scheme"));
    // changes counts colorSchemeChanged: one for the move from no preference to dark.
    EXPECT_EQ(changes, 1);

    // The person switches their desktop to light; other settings change nothing.
    settingChanged("org.freedesktop.appearance", "accent-color", 2u);
    settingChanged("org.gnome.desktop.interface", "color-scheme", 2u);
    settingChanged("org.freedesktop.appearance", "color-scheme", 2u);
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::light; }));
    // Neither the accent colour nor GNOME's own color-scheme key emitted a change; only the
    // portal's color-scheme did, 2u being light.
    EXPECT_EQ(changes, 2);
    settingChanged("org.freedesktop.appearance", "color-scheme", 0u);
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::noPreference; }));
    EXPECT_EQ(changes, 3);
}

// GNOME's switch for animations (passed on by the portal) and the portal's own
// reduced-motion setting: either asks for less motion.
TEST_F(DesktopAppearanceTest, AnimationsOffOrReducedMotionAreReadAndFollowed)
{
    // Set before the portal is offered, so the first read already finds animations off;
    // reduced-motion stays absent and gets NotFound.
    portal.settings["org.gnome.desktop.interface/enable-animations"] = false;
    offerPortal();
    int motionChanges = 0;
    makeAppearance();
    QObject::connect(appearance.get(), &DesktopAppearance::reducedMotionChanged, [&] { ++motionChanges; });
    EXPECT_FALSE(appearance->reducesMotion()); // the answer comes later
    ASSERT_TRUE(spinUntil([&] { return appearance->reducesMotion(); }));
    EXPECT_TRUE(portal.reads.contains("org.gnome.desktop.interface/enable-animations"));
    EXPECT_TRUE(portal.reads.contains("org.freedesktop.appearance/reduced-motion"));
    EXPECT_EQ(motionChanges, 1);

    settingChanged("org.gnome.desktop.interface", "enable-animations", true);
    ASSERT_TRUE(spinUntil([&] { return !appearance->reducesMotion(); }));
    settingChanged("org.freedesktop.appearance", "reduced-motion", 1u);
    ASSERT_TRUE(spinUntil([&] { return appearance->reducesMotion(); }));
    settingChanged("org.freedesktop.appearance", "reduced-motion", 0u);
    ASSERT_TRUE(spinUntil([&] { return !appearance->reducesMotion(); }));
    // Four motion changes: the first read, then each of the three settings that flipped the value.
    EXPECT_EQ(motionChanges, 4);
    EXPECT_EQ(changes, 1); // the colour scheme only from its own read
}

TEST_F(DesktopAppearanceTest, WithoutAPortalThereIsNoPreference)
{
    makeAppearance();
    // The condition never holds, so this just runs the event loop for 500 ms to give any late
    // reply time to arrive.
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(appearance->colorScheme(), Scheme::noPreference);
    EXPECT_FALSE(appearance->reducesMotion());
    // No reply ever came, so nothing was signalled.
    EXPECT_EQ(changes, 0);
}

TEST(DesktopAppearance, ThePortalsValuesAsSchemes)
{
    // Wraps a value in a D-Bus variant; applied twice it gives the Read reply's shape.
    const auto nested = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    const struct
    {
        const char *label;
        QVariant value;
        Scheme scheme;
    } rows[] = {
        {"no preference", QVariant(0u), Scheme::noPreference},
        {"dark", QVariant(1u), Scheme::dark},
        {"light", QVariant(2u), Scheme::light},
        {"a value of a later version", QVariant(3u), Scheme::noPreference},
        {"in two variants", nested(nested(QVariant(1u))), Scheme::dark},
        {"not a number", QVariant(QStringLiteral("dark")), Scheme::noPreference},
        {"nothing", QVariant(), Scheme::noPreference},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PortalDesktopAppearance::schemeOf(row.value), row.scheme) << row.label;
}
