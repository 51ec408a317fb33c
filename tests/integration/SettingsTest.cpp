// The settings of the real program, end to end: Jane signs in through the menu,
// sees the update banner a former run found in the main window, opens the settings
// from the popover's gear, turns Launch at Login off and on (the autostart entry
// goes and comes back) and exports her data from the backend double into her
// Downloads folder, whose folder the desktop then opens.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class SettingsTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        backend.addFunction(QStringLiteral("export-user-data"), [](const BackendDouble::Call &call) {
            return HttpResponse::json(
                200, QJsonObject{{QStringLiteral("user"), call.subject}, {QStringLiteral("sessions"), QJsonArray{}}});
        });
    }

    QString autostartEntry() const { return desktop.home() + "/config/autostart/com.quellhaven.tamlo.desktop"; }
    QString downloads() const { return desktop.home() + "/Downloads"; }

    // The screen reader's view of the launch-at-login switch.
    std::optional<AccessibleNode> launchAtLogin()
    {
        return reader->findFirst({QString(), "Launch at Login", {}, true});
    }
};

} // namespace

TEST_F(SettingsTest, TheGearOpensTheSettingsWhereLaunchAtLoginAndTheExportWork)
{
    // A former run found 9.9.9 and the first run is behind Jane.
    {
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("HasAvailableUpdate", true);
        settings.setValue("AvailableUpdateVersion", "9.9.9");
        settings.setValue("onboarding_completed_v2", true);
    }
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    // The first launch registers the login item.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(autostartEntry()); }, 20000)) << tamlo.output().toStdString();

    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // The main window, open since the launch, shows the banner of the found update.
    EXPECT_TRUE(reader->waitFor({QString(), "Tamlo 9.9.9 is available", {}, true}, 20000))
        << reader->dump().toStdString();

    // The popover's gear opens the settings window.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(showing("push button", "Settings"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Settings"))) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("push button", "Check for Updates"), 20000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("push button", "Update to version 9.9.9")) ||
                reader->findFirst({QString(), QString(), "updates come with the source", true}))
        << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst({QString(), QString(), "jane@example.com", true})) << reader->dump().toStdString();

    // Launch at Login: on from the first launch; off removes the autostart entry, on
    // writes it again.
    std::optional<AccessibleNode> toggle = launchAtLogin();
    ASSERT_TRUE(toggle) << reader->dump().toStdString();
    EXPECT_TRUE(toggle->checked);
    ASSERT_TRUE(reader->doAction({QString(), "Launch at Login", {}, true})) << reader->lastError().toStdString();
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(autostartEntry()); }, 10000));
    EXPECT_TRUE(reader->waitFor({QString(), "Launch at Login", {}, true}, 10000,
                                [](const AccessibleNode &node) { return !node.checked; }));
    ASSERT_TRUE(reader->doAction({QString(), "Launch at Login", {}, true})) << reader->lastError().toStdString();
    EXPECT_TRUE(spinUntil([&] { return QFile::exists(autostartEntry()); }, 10000));
    EXPECT_TRUE(reader->waitFor({QString(), "Launch at Login", {}, true}, 10000,
                                [](const AccessibleNode &node) { return node.checked; }));

    // Export My Data: the backend's answer lands in the Downloads folder, which the
    // desktop opens (no file manager answers on this session bus).
    ASSERT_TRUE(reader->doAction(showing("push button", "Export My Data"))) << reader->lastError().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !QDir(downloads()).entryList({"tamlo-data-export-*.json"}).isEmpty(); }, 20000))
        << tamlo.output().toStdString();
    const QString exported = downloads() + "/" + QDir(downloads()).entryList({"tamlo-data-export-*.json"}).first();
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("user").toString(),
              kJane.toString(QUuid::WithoutBraces));
    EXPECT_TRUE(reader->waitFor({QString(), QString(), "tamlo-data-export-", true}, 10000))
        << reader->dump().toStdString();
    EXPECT_TRUE(
        spinUntil([&] { return openedAddresses().contains(QUrl::fromLocalFile(downloads()).toString()); }, 10000))
        << openedAddresses().join('\n').toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
