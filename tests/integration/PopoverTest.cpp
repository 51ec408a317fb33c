// The popover of the real program, end to end: a person signs in through the menu
// against the backend double (the browser is a stand-in that notes the address),
// works for a minute, opens the popover from the tray and reads the live card with
// a screen reader; when the computer announces a power-off the session ends and its
// banner shows in the open popover.
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "ProgramDesktop.h"
#include "TestBundle.h"

#include "platform/Clock.h"
#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QUuid kJane = QUuid::fromString(QStringLiteral("{6c9d1c0e-5b8a-4b8e-9a57-3c1f0e2d4a11}"));

class PopoverTest : public ProgramDesktopTest
{
protected:
    void SetUp() override
    {
        ProgramDesktopTest::SetUp();
        if (IsSkipped())
            return;
        if (const std::optional<QString> problem = desktop.startLogind())
            GTEST_SKIP() << problem->toStdString();
        desktop.addApplication("alpha", "Alpha Notes");

        backend.setSignInUser({kJane, QStringLiteral("jane@example.com")});
        BackendDouble::TableSpec sessions;
        sessions.columns = FocusSessionDTO::codingKeys();
        backend.addTable(FocusSessionDTO::kTable, sessions);
        backend.setOwnerScoped(FocusSessionDTO::kTable);
    }

    // Five half-minute sessions in the last days: a session of a minute is long for Jane.
    void seedShortSessions()
    {
        QJsonArray rows;
        for (int day = 1; day <= 5; ++day) {
            FocusSessionDTO row;
            row.id = QUuid::createUuid();
            row.userId = kJane;
            row.startTime = Clock::system().now().addDays(-day);
            row.endTime = row.startTime.addSecs(30);
            row.totalDuration = 30;
            row.deepFocusDuration = 30;
            row.createdAt = row.endTime;
            row.updatedAt = row.endTime;
            rows.append(row.toJson(DateCoding::backend));
        }
        backend.putRows(FocusSessionDTO::kTable, rows);
    }

    // The program built against the double, with a browser that only notes addresses.
    QProcessEnvironment environment()
    {
        const QString root = desktop.home();
        test::writeBundle(
            root + "/bundle",
            QJsonObject{{"CFBundleIdentifier", "com.quellhaven.tamlo"},
                        {"CFBundleName", "Tamlo"},
                        {"CFBundleShortVersionString", "1.0.0"},
                        {"CFBundleURLTypes", QJsonArray{QJsonObject{{"CFBundleURLName", "com.quellhaven.tamlo"},
                                                                    {"CFBundleURLSchemes", QJsonArray{"tamlo"}}}}},
                        {"SUPABASE_URL", backend.url().toString()},
                        {"SUPABASE_ANON_KEY", backend.anonKey()}});
        QDir().mkpath(root + "/browser");
        QFile browser(root + "/browser/xdg-open");
        EXPECT_TRUE(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-addresses\"\n");
        browser.close();
        browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = desktop.programEnvironment();
        environment.insert("TAMLO_BUNDLE_DIR", root + "/bundle");
        environment.insert("PATH", root + "/browser:" + environment.value("PATH"));
        environment.remove("XDG_CURRENT_DESKTOP");
        return environment;
    }

    // The address the program opened in the browser; empty until there is one.
    QString openedAddress() const
    {
        QFile file(desktop.home() + "/opened-addresses");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).value(0);
    }

    // What the backend's authorize page answers: the redirect back to the program.
    QString callbackFor(const QString &authorize)
    {
        QNetworkAccessManager network;
        QNetworkRequest request{QUrl(authorize)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        spinUntil([reply] { return reply->isFinished(); }, 20000);
        const QString location = QString::fromUtf8(reply->rawHeader("Location"));
        reply->deleteLater();
        return location;
    }

    // A person at work: the pointer moves every few seconds for that long.
    void work(int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        int step = 0;
        while (!until.hasExpired()) {
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
            ++step;
            spinUntil([] { return false; }, 3000);
        }
    }

    BackendDouble backend{Clock::system()};
};

} // namespace

TEST_F(PopoverTest, SignInOpenTheLiveCardAndSeeTheSessionBannerWhenTheSessionEnds)
{
    seedShortSessions();
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();

    // Signed out, the menu offers the sign-in; pressing it opens the browser.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(showing("push button", "Sign in with Google"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Sign in with Google"))) << reader->lastError().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !openedAddress().isEmpty(); }, 20000)) << tamlo.output().toStdString();
    const QString callback = callbackFor(openedAddress());
    ASSERT_TRUE(callback.startsWith("tamlo://auth-callback")) << callback.toStdString();

    // The browser hands the callback to a second start, which passes it on.
    RunningProgram second(environment(), {callback});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(), 0);
    ASSERT_TRUE(tamlo.waitFor("[Sync] Updated FocusViewModel with 5 sessions")) << tamlo.output().toStdString();
    desktop.pressKey("Escape");

    // A minute of work in a writing application.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);

    // The popover, opened from the tray, shows the running session.
    ASSERT_TRUE(desktop.clickTrayIcon());
    const std::optional<AccessibleNode> focusTab = reader->waitFor(showing("page tab", "Focus tab"), 20000);
    ASSERT_TRUE(focusTab) << reader->dump().toStdString();
    EXPECT_TRUE(focusTab->selected);
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "No blocking. No pressure. Just awareness.")));
    const std::optional<AccessibleNode> flame = reader->findFirst(showing("filler", "Focus level"));
    ASSERT_TRUE(flame) << reader->dump().toStdString();
    EXPECT_EQ(flame->description, "Warming up");
    const std::optional<AccessibleNode> score = reader->findFirst(showing("filler", "Focus score"));
    ASSERT_TRUE(score);
    // Yesterday's half-minute session: tracked time, a score of 0.
    EXPECT_EQ(score->description, "Yesterday, 0");
    EXPECT_TRUE(reader->findFirst(showing("push button", "Open Dashboard")));
    EXPECT_TRUE(reader->findFirst(showing("push button", "Settings")));

    // The computer announces a power-off: the session ends and is saved, and its
    // banner shows in the open popover.
    ASSERT_TRUE(desktop.sendLogind("shutdown"));
    ASSERT_TRUE(tamlo.waitFor("Session qualifies for save")) << tamlo.output().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("label", "Session insight"), 10000)) << reader->dump().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
