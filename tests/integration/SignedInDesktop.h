#pragma once

// The real program on a private desktop against the backend double, and a person
// who signs in through the tray menu: the browser is a stand-in that notes the
// address, and the double's authorize page answers the redirect back to the program.
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "ProgramDesktop.h"

#include "platform/Clock.h"
#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tamlo::test {

class SignedInDesktopTest : public ProgramDesktopTest
{
protected:
    // The person the double signs in, with the table of their focus sessions.
    void setPerson(const QUuid &id, const QString &email)
    {
        backend.setSignInUser({id, email});
        BackendDouble::TableSpec sessions;
        sessions.columns = FocusSessionDTO::codingKeys();
        backend.addTable(FocusSessionDTO::kTable, sessions);
        backend.setOwnerScoped(FocusSessionDTO::kTable);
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

    // Signs in through the tray menu's "Sign in with Google" and the browser's
    // callback, handed over by a second start as the desktop does.
    void signIn()
    {
        ASSERT_TRUE(desktop.clickTrayIcon());
        ASSERT_TRUE(reader->waitFor(showing("push button", "Sign in with Google"), 20000))
            << reader->dump().toStdString();
        ASSERT_TRUE(reader->doAction(showing("push button", "Sign in with Google")))
            << reader->lastError().toStdString();
        ASSERT_TRUE(spinUntil([&] { return !openedAddress().isEmpty(); }, 20000));
        const QString callback = callbackFor(openedAddress());
        ASSERT_TRUE(callback.startsWith("tamlo://auth-callback")) << callback.toStdString();
        RunningProgram second(environment(), {callback});
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitForExit(), 0);
    }

    BackendDouble backend{Clock::system()};
};

} // namespace tamlo::test
