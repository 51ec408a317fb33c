// The first start on a fresh home, as a person with a screen reader meets it: the
// main window opens on the welcome step, the flow is walked through AT-SPI, the
// sign-in goes through the browser (a recorder standing in for it) and the backend
// double, the location step is skipped, a browser extension connects on
// 127.0.0.1 while the extension step waits, and "Get Started" ends the flow.
// A second start goes straight to the dashboard.
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "ProgramDesktop.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebSocket>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class OnboardingFirstRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(programPath()))
            return desktopMissing(QStringLiteral("the program is not built: ") + programPath());
        if (const std::optional<QString> problem = desktop.start({false, true}))
            return desktopMissing(*problem);
        reader = desktop.accessibility();
        if (!reader)
            return desktopMissing(desktop.lastError());
        writeBundle();
        writeBrowser();
    }

    // The program's configuration: the backend double, the sign-in scheme and a store
    // page that nothing serves.
    void writeBundle()
    {
        bundle = desktop.home() + QStringLiteral("/bundle");
        QDir().mkpath(bundle);
        const QJsonObject info{
            {"CFBundleIdentifier", "com.quellhaven.tamlo"},
            {"CFBundleShortVersionString", "1.0.0"},
            {"CFBundleURLTypes", QJsonArray{QJsonObject{{"CFBundleURLSchemes", QJsonArray{"tamlo"}}}}},
            {"SUPABASE_URL", backend.url().toString()},
            {"SUPABASE_ANON_KEY", backend.anonKey()},
            {"EXTENSION_STORE_URL", "http://127.0.0.1:9/extension"},
        };
        QFile file(bundle + QStringLiteral("/Info.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(info).toJson());
    }

    // The person's browser: it notes every address it is asked to open.
    void writeBrowser()
    {
        const QString bin = desktop.home() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        opened = desktop.home() + QStringLiteral("/opened.txt");
        for (const QString &name : {QStringLiteral("browser"), QStringLiteral("xdg-open")}) {
            QFile script(bin + u'/' + name);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        browser = bin + QStringLiteral("/browser");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = desktop.programEnvironment();
        environment.insert("TAMLO_BUNDLE_DIR", bundle);
        environment.insert("BROWSER", browser);
        environment.insert("PATH", desktop.home() + QStringLiteral("/bin:") + environment.value("PATH"));
        return environment;
    }

    QStringList openedAddresses() const
    {
        QFile file(opened);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The browser's side of the sign-in: the double's authorize page redirects to the
    // program's callback address.
    QUrl followAuthorize(const QUrl &address)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        spinUntil([&] { return reply->isFinished(); }, 20000);
        return QUrl::fromEncoded(reply->rawHeader("Location"));
    }

    bool showing(const QString &role, const QString &name, int timeoutMs = 20000)
    {
        return reader->waitFor({role, name, {}, true}, timeoutMs).has_value();
    }

    bool press(const QString &name)
    {
        return showing(QStringLiteral("push button"), name) &&
               reader->doAction({QStringLiteral("push button"), name, {}, true});
    }

    BackendDouble backend{Clock::system()};
    ProgramDesktop desktop;
    AtSpiClient *reader = nullptr;
    QString bundle;
    QString browser;
    QString opened;
};

} // namespace

TEST_F(OnboardingFirstRunTest, AFirstStartWalksTheFlowAndTheNextStartShowsTheDashboard)
{
    {
        RunningProgram tamlo(environment());
        ASSERT_TRUE(tamlo.started());

        // The main window opens on the welcome step, the first of seven dots lit.
        ASSERT_TRUE(showing("label", "Welcome to Tamlo", 60000))
            << reader->dump().toStdString() << tamlo.output().toStdString() << tamlo.state().toStdString();
        const std::optional<AccessibleNode> dots = reader->findFirst({{}, "Onboarding progress", {}, true});
        ASSERT_TRUE(dots) << reader->dump().toStdString();
        EXPECT_EQ(dots->description, "Step 1 of 7");

        ASSERT_TRUE(press("Continue"));
        ASSERT_TRUE(showing("label", "Your Focus, Visualized")) << reader->dump().toStdString();
        ASSERT_TRUE(press("Continue"));
        ASSERT_TRUE(showing("label", "Everything You Need")) << reader->dump().toStdString();
        ASSERT_TRUE(press("Continue"));
        ASSERT_TRUE(showing("label", "Create Your Account")) << reader->dump().toStdString();

        // Sign-in through the browser: the authorize page sends the browser back to
        // the program's scheme, which a second start hands to the running program.
        const BackendDouble::User person{QUuid::createUuid(), QStringLiteral("ada@example.com")};
        backend.setSignInUser(person);
        ASSERT_TRUE(press("Sign in with Google"));
        ASSERT_TRUE(spinUntil([&] { return !openedAddresses().isEmpty(); }, 20000)) << tamlo.output().toStdString();
        const QUrl callback = followAuthorize(QUrl(openedAddresses().constFirst()));
        ASSERT_EQ(callback.scheme(), "tamlo") << openedAddresses().constFirst().toStdString();
        RunningProgram handOver(environment(), {callback.toString(QUrl::FullyEncoded)});
        ASSERT_TRUE(handOver.started());
        EXPECT_EQ(handOver.waitForExit(), 0);

        // Signed in, the flow moves on by itself; the location step is skipped.
        ASSERT_TRUE(showing("label", "Discover Your Best Places", 30000))
            << reader->dump().toStdString() << tamlo.output().toStdString();
        ASSERT_TRUE(press("Skip"));

        // The extension step waits once the store page is open, and a connecting
        // extension moves it on.
        ASSERT_TRUE(showing("label", "Track What You Actually Browse")) << reader->dump().toStdString();
        ASSERT_TRUE(press("Add to Browser"));
        ASSERT_TRUE(showing("label", "Waiting for extension to connect...")) << reader->dump().toStdString();
        EXPECT_TRUE(spinUntil([&] { return openedAddresses().contains("http://127.0.0.1:9/extension"); }, 10000));
        QWebSocket extension(QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop"));
        extension.open(extensionUrl());
        ASSERT_TRUE(spinUntil([&] { return extension.state() == QAbstractSocket::ConnectedState; }, 20000));
        extension.sendTextMessage(R"({"type":"ping","browser":"Chrome"})");
        // The button says so for a moment before the flow moves on by itself; a
        // reader on a busy machine may first see the next step.
        ASSERT_TRUE(spinUntil(
            [&] {
                return reader->findFirst({"push button", "Extension Connected", {}, true}) ||
                       reader->findFirst({"label", "You're All Set", {}, true});
            },
            20000))
            << reader->dump().toStdString();

        ASSERT_TRUE(showing("label", "You're All Set")) << reader->dump().toStdString();
        ASSERT_TRUE(press("Get Started"));
        EXPECT_TRUE(reader->waitForNone({"label", "You're All Set", {}, true})) << reader->dump().toStdString();
        EXPECT_TRUE(showing("page tab", "Dashboard")) << reader->dump().toStdString();
        EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    }

    // Onboarding is done for good: the next start shows the dashboard.
    RunningProgram again(environment());
    ASSERT_TRUE(again.started());
    EXPECT_TRUE(showing("page tab", "Dashboard", 60000))
        << reader->dump().toStdString() << again.output().toStdString() << again.state().toStdString();
    EXPECT_FALSE(reader->findFirst({"label", "Welcome to Tamlo", {}, true}));
    EXPECT_EQ(again.stop(SIGTERM), 0) << again.state().toStdString();
}
