// The popover of the real program, end to end: a person signs in through the menu
// against the backend double (the browser is a stand-in that notes the address),
// works for a minute, opens the popover from the tray and reads the live card with
// a screen reader; when the computer announces a power-off the session ends and its
// banner shows in the open popover.
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "ProgramDesktop.h"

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

#include <QElapsedTimer>

#include <csignal>
#include <unistd.h>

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
        QDir().mkpath(root + "/bundle");
        QFile info(root + "/bundle/Info.json");
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(QJsonDocument(QJsonObject{{"CFBundleIdentifier", "com.quellhaven.tamlo"},
                                             {"CFBundleName", "Tamlo"},
                                             {"CFBundleShortVersionString", "1.0.0"},
                                             {"CFBundleURLTypes",
                                              QJsonArray{QJsonObject{{"CFBundleURLName", "com.quellhaven.tamlo"},
                                                                     {"CFBundleURLSchemes", QJsonArray{"tamlo"}}}}},
                                             {"SUPABASE_URL", backend.url().toString()},
                                             {"SUPABASE_ANON_KEY", backend.anonKey()}})
                       .toJson());
        info.close();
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

    // Signed out, the menu offers the sign-in; pressing it opens the browser, which
    // hands the callback to a second start, which passes it on.
    void signIn(RunningProgram &tamlo)
    {
        ASSERT_TRUE(desktop.clickTrayIcon());
        ASSERT_TRUE(reader->waitFor(showing("push button", "Sign in with Google"), 20000))
            << reader->dump().toStdString();
        ASSERT_TRUE(reader->doAction(showing("push button", "Sign in with Google")))
            << reader->lastError().toStdString();
        ASSERT_TRUE(spinUntil([&] { return !openedAddress().isEmpty(); }, 20000)) << tamlo.output().toStdString();
        const QString callback = callbackFor(openedAddress());
        ASSERT_TRUE(callback.startsWith("tamlo://auth-callback")) << callback.toStdString();
        RunningProgram second(environment(), {callback});
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitForExit(), 0);
    }

    // The program's processor time in seconds so far; nothing when it cannot be read.
    static std::optional<double> cpuSeconds(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QString line = QString::fromLatin1(stat.readAll());
        // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
        const QStringList fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return std::nullopt;
        return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }

    // The share of one core the program used over the next seconds, in percent.
    double cpuPercentOver(qint64 pid, int seconds)
    {
        const std::optional<double> before = cpuSeconds(pid);
        QElapsedTimer wall;
        wall.start();
        spinUntil([] { return false; }, seconds * 1000);
        const std::optional<double> after = cpuSeconds(pid);
        if (!before || !after)
            return -1;
        return 100.0 * (*after - *before) / (double(wall.elapsed()) / 1000.0);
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

    ASSERT_NO_FATAL_FAILURE(signIn(tamlo));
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

TEST_F(PopoverTest, DashboardFollowsTheRunningSession)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(signIn(tamlo));
    desktop.pressKey("Escape");

    // The window opened at launch shows the first-run face; past it, the dashboard.
    ASSERT_TRUE(reader->waitFor(showing("push button", "Continue"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Continue"))) << reader->lastError().toStdString();
    const std::optional<AccessibleNode> progress = reader->waitFor(showing("label", "Getting Started progress"), 20000);
    ASSERT_TRUE(progress) << reader->dump().toStdString();
    EXPECT_EQ(progress->description, "0 of 4 done");

    // A minute of work in a writing application: the current-session card follows.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);
    ASSERT_TRUE(reader->waitFor(showing("label", "Current Session"), 20000)) << reader->dump().toStdString();
    const auto elapsedClock = [&]() -> std::optional<AccessibleNode> {
        for (const AccessibleNode &node : reader->find({"label", {}, {}, true}))
            if (node.description == "Elapsed time")
                return node;
        return std::nullopt;
    };
    const auto seconds = [](const QString &clock) {
        const QStringList parts = clock.split(':');
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    };
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    const std::optional<AccessibleNode> flame = reader->findFirst(showing("filler", "Focus level"));
    ASSERT_TRUE(flame) << reader->dump().toStdString();
    EXPECT_EQ(flame->description, "Warming up");
    const std::optional<AccessibleNode> first = elapsedClock();
    ASSERT_TRUE(first) << reader->dump().toStdString();
    EXPECT_GE(seconds(first->name), 60) << first->name.toStdString();
    // A few seconds later the card shows a later time.
    work(4);
    const std::optional<AccessibleNode> later = elapsedClock();
    ASSERT_TRUE(later);
    EXPECT_GT(seconds(later->name), seconds(first->name)) << later->name.toStdString();

    // The dashboard's share of a core with the flame pulsing, then with the window
    // minimised; printed for the record (README), not asserted.
    const double open = cpuPercentOver(tamlo.pid(), 20);
    desktop.x11().run("xdotool", {"search", "--name", "^Tamlo$", "windowminimize", "%@"});
    spinUntil([] { return false; }, 1000);
    const double minimised = cpuPercentOver(tamlo.pid(), 20);
    std::printf("Dashboard CPU: %.2f %% of a core open, %.2f %% minimised\n", open, minimised);

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
