#pragma once

// The popover's end-to-end fixture: the real program on a private desktop with a
// tray and the AT-SPI bus, built against the backend double, and a person who signs
// in through the tray menu (the browser is a stand-in that notes the address).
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

#include <csignal>

namespace tamlo::test {

inline const QUuid kJane = QUuid::fromString(QStringLiteral("{6c9d1c0e-5b8a-4b8e-9a57-3c1f0e2d4a11}"));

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
    void seedShortSessions() { seedSessions(5, 30); }

    // One session of that many seconds on each of the last days, at this time of day.
    void seedSessions(int days, int seconds)
    {
        QJsonArray rows;
        for (int day = 1; day <= days; ++day) {
            FocusSessionDTO row;
            row.id = QUuid::createUuid();
            row.userId = kJane;
            row.startTime = Clock::system().now().addDays(-day);
            row.endTime = row.startTime.addSecs(seconds);
            row.totalDuration = seconds;
            row.deepFocusDuration = seconds;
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

    // Signs in through the tray menu: the sign-in button opens the browser, whose
    // callback a second start hands to the running program.
    void signInThroughTheMenu(RunningProgram &tamlo)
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

    BackendDouble backend{Clock::system()};
};

} // namespace tamlo::test
