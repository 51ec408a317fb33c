/*
 * Helpers for end-to-end tests that run the real program signed in against the backend double.
 * SetUp registers the sign-in user and an owner-scoped sessions table, and seedSessions and
 * answerInsights fill that double before a start. environment writes the bundle and a shell script
 * named xdg-open that appends each address it gets to $HOME/opened-addresses, and keeps the
 * resulting environment for later starts. signIn clicks through the tray menu, then completeSignIn
 * reads the noted address, fetches its redirect, hands the callback to a second start and waits
 * for the first program's sync log line, so environment must run before either.
 */
#include "SignedInDesktop.h"

#include "AsyncWait.h"
#include "TestBundle.h"

#include "sync/FocusSessionDTO.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tamlo::test {

void SignedInDesktopTest::SetUp()
{
    ProgramDesktopTest::SetUp();
    // When the base setup skips the test or fails fatally, the double is left unconfigured and the
    // test body does not run.
    if (IsSkipped() || HasFatalFailure())
        return;
    backend.setSignInUser({kJane, QStringLiteral("jane@example.com")});
    BackendDouble::TableSpec sessions;
    // The columns are the DTO's coding keys, so rows that seedSessions builds with toJson line up
    // with them.
    sessions.columns = FocusSessionDTO::codingKeys();
    backend.addTable(FocusSessionDTO::kTable, sessions);
    backend.setOwnerScoped(FocusSessionDTO::kTable);
}

void SignedInDesktopTest::skipOnboarding()
{
    const QString folder = desktop.home() + "/config/Tamlo";
    QDir().mkpath(folder);
    QFile settings(folder + "/Tamlo.conf");
    // Append keeps whatever the file already holds; the program reads it only at start, so this
    // has to run before RunningProgram is made.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Append));
    settings.write("[General]\nonboarding_completed_v2=true\n");
}

void SignedInDesktopTest::seedSessions(int days, int seconds)
{
    QJsonArray rows;
    // One row per day, counting back from now: seedSessions(3) gives starts 1, 2 and 3 days ago at
    // the current time of day, each ending 1800 seconds later with all 1800 counted as deep focus.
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

void SignedInDesktopTest::answerInsights(std::function<QJsonObject(const QString &type)> reply)
{
    backend.addFunction(QStringLiteral("ai-insights"),
                        [this, reply = std::move(reply)](const BackendDouble::Call &call) {
                            // A payload without insightType counts as "none". The type is noted
                            // before the reply is built, so insightTypesAsked keeps arrival order,
                            // repeats included.
                            const QString type = call.payload.toObject().value("insightType").toString("none");
                            insightTypesAsked << type;
                            return HttpResponse::json(200, reply(type));
                        });
}

QString SignedInDesktopTest::insightHeadline(const QString &type)
{
    return QStringLiteral("About %1 \U0001F525").arg(type);
}

QJsonObject SignedInDesktopTest::insightReply(const QString &type, const QString &what, const QString &how)
{
    // For type "streak" the action reads "Keep 9:00 free for streak." and the fingerprint carries
    // "streak" as patternType with a fixed metric and scope; the insight is wrapped under
    // "insight" with ok set to true.
    const QJsonObject insight{
        {"header", insightHeadline(type)},
        {"what", what},
        {"how", how},
        {"action", QStringLiteral("Keep 9:00 free for %1.").arg(type)},
        {"fingerprint", QJsonObject{{"patternType", type}, {"primaryMetric", "deep_minutes"}, {"timeScope", "week"}}},
    };
    return QJsonObject{{"ok", true}, {"insight", insight}};
}

QProcessEnvironment SignedInDesktopTest::environment(const QJsonObject &extraInfo)
{
    const QString root = desktop.home();
    QJsonObject info{{"CFBundleIdentifier", "com.quellhaven.tamlo"},
                     {"CFBundleName", "Tamlo"},
                     {"CFBundleShortVersionString", "1.0.0"},
                     {"CFBundleURLTypes", QJsonArray{QJsonObject{{"CFBundleURLName", "com.quellhaven.tamlo"},
                                                                 {"CFBundleURLSchemes", QJsonArray{"tamlo"}}}}},
                     {"SUPABASE_URL", backend.url().toString()},
                     {"SUPABASE_ANON_KEY", backend.anonKey()}};
    // insert replaces existing keys, so extraInfo can override a default such as
    // CFBundleShortVersionString as well as add new keys.
    for (auto it = extraInfo.begin(); it != extraInfo.end(); ++it)
        info.insert(it.key(), it.value());
    test::writeBundle(root + "/bundle", info);
    QDir().mkpath(root + "/browser");
    QFile browser(root + "/browser/xdg-open");
    EXPECT_TRUE(browser.open(QIODevice::WriteOnly));
    browser.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-addresses\"\n");
    browser.close();
    // Owner-execute permission is needed for a PATH lookup to run the script.
    browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = desktop.programEnvironment();
    environment.insert("TAMLO_BUNDLE_DIR", root + "/bundle");
    // Prepending the script's folder makes the program's xdg-open lookup find it before any other
    // on the PATH.
    environment.insert("PATH", root + "/browser:" + environment.value("PATH"));
    environment.remove("XDG_CURRENT_DESKTOP");
    // Kept for completeSignIn's second start, which must see the same bundle and PATH; until this
    // runs, m_environment is empty.
    m_environment = environment;
    return environment;
}

QStringList SignedInDesktopTest::openedAddresses() const
{
    QFile file(desktop.home() + "/opened-addresses");
    // No file means nothing has been opened yet, so the list is empty; SkipEmptyParts drops the
    // empty piece after the final newline.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString SignedInDesktopTest::callbackFor(const QString &authorize)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(authorize)};
    // With manual redirects the reply stops at the authorize page's redirect instead of following
    // it, so its Location header holds the callback address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    spinUntil([reply] { return reply->isFinished(); }, 20000);
    QString location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

QString SignedInDesktopTest::signInAtStart(RunningProgram &tamlo)
{
    if (!tamlo.started())
        return QStringLiteral("the program did not start: ") + tamlo.output();
    if (!desktop.trayIcon())
        return QStringLiteral("the program's icon never reached the tray: ") + tamlo.output();
    return signIn(tamlo);
}

QString SignedInDesktopTest::signIn(RunningProgram &tamlo)
{
    // Signed out, the menu offers the sign-in; pressing it opens the browser. The
    // icon docks before the program has finished starting: a popover opened that
    // early closes when the window opened at launch takes the focus, and the
    // person clicks again.
    std::optional<AccessibleNode> button;
    // Up to three clicks, each waiting 10 seconds for the button; the loop ends as soon as the
    // button shows.
    for (int click = 0; click < 3 && !button; ++click) {
        if (!desktop.clickTrayIcon())
            return QStringLiteral("no tray icon to click; ") + tamlo.state();
        button = reader->waitFor(showing("push button", "Sign in with Google"), 10000);
    }
    if (!button)
        return QStringLiteral("no sign-in button: ") + reader->dump() + u'\n' + tamlo.state() +
               QStringLiteral("\nits output:\n") + tamlo.output();
    if (!reader->doAction(showing("push button", "Sign in with Google")))
        return reader->lastError();
    if (QString failed = completeSignIn(tamlo); !failed.isEmpty())
        return failed;
    desktop.pressKey("Escape");
    return {};
}

QString SignedInDesktopTest::completeSignIn(RunningProgram &tamlo)
{
    // Waits up to 20 seconds for the script's first note; the oldest address is taken as the
    // authorize page.
    if (!spinUntil([&] { return !openedAddresses().isEmpty(); }, 20000))
        return QStringLiteral("no browser opened: ") + tamlo.output();
    const QString callback = callbackFor(openedAddresses().constFirst());
    if (!callback.startsWith("tamlo://auth-callback"))
        return QStringLiteral("no callback: ") + callback;

    // The browser hands the callback to a second start, which passes it on.
    RunningProgram second(m_environment, {callback});
    // The second start has to exit with 0; a failed start or any other exit code ends the sign-in
    // with that start's output.
    if (!second.started() || second.waitForExit() != 0)
        return QStringLiteral("the second start failed: ") + second.output();
    if (!tamlo.waitFor("[Sync] Updated FocusViewModel with"))
        return QStringLiteral("no launch sync: ") + tamlo.output();
    return {};
}

} // namespace tamlo::test
