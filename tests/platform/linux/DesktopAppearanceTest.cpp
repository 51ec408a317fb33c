// The desktop's light or dark look from a stand-in of the desktop portal's settings
// on a private session bus.
#include "platform/linux/PortalDesktopAppearance.h"

#include "AsyncWait.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace tamlo;
using namespace tamlo::test;
using Scheme = DesktopAppearance::ColorScheme;

namespace {

// The portal's Settings as far as the program uses it: Read answers a variant
// within a variant, as the portal does.
class PortalSettingsStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;
    QStringList reads;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        reads << group + '/' + key;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

class DesktopAppearanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> problem = bus.start())
            GTEST_SKIP() << problem->toStdString();
        services = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "portal"));
        ASSERT_TRUE(services->isConnected());
    }

    void TearDown() override
    {
        appearance.reset();
        services.reset();
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("program");
    }

    void offerPortal()
    {
        ASSERT_TRUE(
            services->registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services->registerService("org.freedesktop.portal.Desktop"));
    }

    void makeAppearance()
    {
        appearance = std::make_unique<PortalDesktopAppearance>(QDBusConnection::connectToBus(bus.address(), "program"));
        QObject::connect(appearance.get(), &DesktopAppearance::colorSchemeChanged, [this] { ++changes; });
    }

    void settingChanged(const QString &group, const QString &key, uint value)
    {
        QDBusMessage message = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                          "org.freedesktop.portal.Settings", "SettingChanged");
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
    EXPECT_EQ(appearance->colorScheme(), Scheme::noPreference); // the answer comes later
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::dark; }));
    EXPECT_EQ(portal.reads, QStringList{"org.freedesktop.appearance/color-scheme"});
    EXPECT_EQ(changes, 1);

    // The person switches their desktop to light; other settings change nothing.
    settingChanged("org.freedesktop.appearance", "accent-color", 2);
    settingChanged("org.gnome.desktop.interface", "color-scheme", 2);
    settingChanged("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::light; }));
    EXPECT_EQ(changes, 2);
    settingChanged("org.freedesktop.appearance", "color-scheme", 0);
    ASSERT_TRUE(spinUntil([&] { return appearance->colorScheme() == Scheme::noPreference; }));
    EXPECT_EQ(changes, 3);
}

TEST_F(DesktopAppearanceTest, WithoutAPortalThereIsNoPreference)
{
    makeAppearance();
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(appearance->colorScheme(), Scheme::noPreference);
    EXPECT_EQ(changes, 0);
}

TEST(DesktopAppearance, ThePortalsValuesAsSchemes)
{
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

#include "DesktopAppearanceTest.moc"
