/*
 * Helpers for the view tests that start the real program against the backend double. SetUp
 * registers the sign-in user and an owner-scoped sessions table, and environment writes the
 * bundle's Info.json plus a shell script named xdg-open before returning the program's
 * environment. signInThroughTheMenu drives the tray menu, reads the first noted address through
 * openedAddress, takes the redirect from callbackFor and hands it to a second start, recording
 * each failed step with ADD_FAILURE. work moves the pointer in steps for a given time.
 */
#include "SignedInProgram.h"

#include "AsyncWait.h"

#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tamlo::test {

const QUuid SignedInProgramTest::kJane = QUuid::fromString(QStringLiteral("{6c9d1c0e-5b8a-4b8e-9a57-3c1f0e2d4a11}"));

void SignedInProgramTest::SetUp()
{
    ProgramDesktopTest::SetUp();
    if (IsSkipped())
        return;
    backend.setSignInUser({kJane, QStringLiteral("jane@example.com")});
    BackendDouble::TableSpec sessions;
    sessions.columns = FocusSessionDTO::codingKeys();
    backend.addTable(FocusSessionDTO::kTable, sessions);
    backend.setOwnerScoped(FocusSessionDTO::kTable);
}

QProcessEnvironment SignedInProgramTest::environment()
{
    const QString root = desktop.home();
    // Info.json is rewritten whole on each call, so repeated calls point every start at the same
    // freshly written bundle.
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
    // The script appends its first argument and a newline to $HOME/opened-addresses; putting its
    // folder first on the PATH makes the program run it.
    browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-addresses\"\n");
    browser.close();
    browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert("TAMLO_BUNDLE_DIR", root + "/bundle");
    environment.insert("PATH", root + "/browser:" + environment.value("PATH"));
    environment.remove("XDG_CURRENT_DESKTOP");
    return environment;
}

QString SignedInProgramTest::openedAddress() const
{
    QFile file(desktop.home() + "/opened-addresses");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // value(0) gives an empty string when the file is missing or holds no lines, which is what the
    // sign-in waits on.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts).value(0);
}

QString SignedInProgramTest::callbackFor(const QString &authorize)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(authorize)};
    // Manual redirects keep the reply at the authorize page's answer, so its Location header
    // carries the callback; a reply without one gives an empty string, which the prefix check
    // rejects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    spinUntil([reply] { return reply->isFinished(); }, 20000);
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

bool SignedInProgramTest::signInThroughTheMenu(RunningProgram &tamlo)
{
    // Signed out, the menu offers the sign-in; pressing it opens the browser.
    if (!desktop.clickTrayIcon()) {
        // ADD_FAILURE records a nonfatal failure, so the caller gets false and decides whether to
        // go on.
        ADD_FAILURE() << "no tray icon to click";
        return false;
    }
    if (!reader->waitFor(showing("push button", "Sign in with Google"), 20000)) {
        ADD_FAILURE() << "no sign-in button in the menu\n" << reader->dump().toStdString();
        return false;
    }
    if (!reader->doAction(showing("push button", "Sign in with Google"))) {
        ADD_FAILURE() << reader->lastError().toStdString();
        return false;
    }
    if (!spinUntil([&] { return !openedAddress().isEmpty(); }, 20000)) {
        ADD_FAILURE() << "the browser was not opened\n" << tamlo.output().toStdString();
        return false;
    }
    const QString callback = callbackFor(openedAddress());
    if (!callback.startsWith("tamlo://auth-callback")) {
        ADD_FAILURE() << "the authorize page answered " << callback.toStdString();
        return false;
    }
    // The browser hands the callback to a second start, which passes it on.
    RunningProgram second(environment(), {callback});
    // environment() is called again here, rewriting the bundle and script with the same contents,
    // so the second start sees what the first one did.
    if (!second.started() || second.waitForExit() != 0) {
        ADD_FAILURE() << "the second start did not hand the callback over\n" << second.output().toStdString();
        return false;
    }
    // Seeing the sync log line in the first program's output shows that the callback reached it.
    if (!tamlo.waitFor("[Sync] Updated FocusViewModel with")) {
        ADD_FAILURE() << "no sync after the sign-in\n" << tamlo.output().toStdString();
        return false;
    }
    // Escape closes the menu that the sign-in opened.
    desktop.pressKey("Escape");
    return true;
}

void SignedInProgramTest::skipOnboarding()
{
    const QString folder = desktop.home() + "/config/Tamlo";
    QDir().mkpath(folder);
    QFile settings(folder + "/Tamlo.conf");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Append));
    settings.write("[General]\nonboarding_completed_v2=true\n");
}

void SignedInProgramTest::work(int seconds)
{
    // The deadline counts from here: for work(10) the pointer moves at about 0, 3, 6 and 9
    // seconds, and the loop ends once the check after the fourth pause finds it expired.
    QDeadlineTimer until(seconds * 1000);
    int step = 0;
    while (!until.hasExpired()) {
        // The x coordinate steps through 100, 120 and on up to 280, then starts again at 100 every
        // ten steps, with y fixed at 300.
        desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
        ++step;
        // The predicate never holds, so each call acts as a 3-second pause between moves.
        spinUntil([] { return false; }, 3000);
    }
}

} // namespace tamlo::test
