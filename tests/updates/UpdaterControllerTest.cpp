/*
 * Tests for UpdaterController, run against a local TLS HTTP server that serves an appcast feed and
 * a signed tar.gz archive, with time driven by a fake clock and a manual scheduler. SetUp starts
 * the server, points the delegate at the feed and publishes version 1.1. Each test then builds a
 * controller through make() and drives it through checks, installs and scheduler advances. Results
 * are read from the delegate's recorded reports, the installation's files and links, the server's
 * request log and the relaunchRequested signal. The last two tests cover AppUpdater: how it
 * derives the feed address from bundle and defaults, and how it carries update state into an
 * UpdateNotificationManager.
 */
#include "updates/UpdaterController.h"
#include "updates/AppUpdater.h"
#include "updates/UpdateNotificationManager.h"

#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "HttpTestServer.h"
#include "ManualScheduler.h"
#include "TestBundle.h"
#include "TestCrypto.h"
#include "UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The certificates are built once per process by a function-local static and shared by every test.
// SetUp uses them for the server's TLS setup, and configuration() uses them for the trusted
// authority.
const TestCertificates &certificates()
{
    static const TestCertificates made = makeTestCertificates();
    return made;
}

// Every report, in order: "found 1.1", "none", "aborted: …".
class RecordingDelegate final : public UpdaterDelegate
{
public:
    // The feed is a plain field, so tests can change it after the controller exists.
    // ScheduledChecksRunOnlyWithAFeed clears it and expects the next scheduled tick to report
    // nothing.
    QUrl feedUrlForUpdater() const override { return feed; }
    // Tests compare these strings exactly, so the prefixes and spacing here must match the
    // expectations below.
    void updaterDidFindUpdate(const AppcastItem &item) override { outcomes << QStringLiteral("found ") + item.version; }
    void updaterDidNotFindUpdate() override { outcomes << QStringLiteral("none"); }
    void updaterDidAbort(const QString &error) override { outcomes << QStringLiteral("aborted: ") + error; }
    void updaterDidRefuseUpdate(const AppcastItem &item, const QString &reason) override
    {
        outcomes << QStringLiteral("refused ") + item.version + QStringLiteral(": ") + reason;
    }
    // Progress reports are kept in arrival order, and
    // InstallingReportsItsProgressAndAnnouncesTheRestart indexes them from both ends.
    void updaterProgress(const UpdateProgress &p) override { progress << p; }

    QUrl feed;
    QStringList outcomes;
    QList<UpdateProgress> progress;
};

// The fixture's members are destroyed in reverse declaration order, so the controller goes first,
// before the delegate, server, network and scheduler it was given.
class UpdaterControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.setTlsConfiguration(certificates().serverConfiguration());
        // An ASSERT inside SetUp stops the test before its body runs if the server cannot listen.
        ASSERT_TRUE(server.listen());
        delegate.feed = server.baseUrl().resolved(QUrl(QStringLiteral("/appcast.xml")));
        // Every test starts with version 1.1 on offer, which is newer than the running 1.0 set in
        // configuration().
        publish(QStringLiteral("1.1"), makeTarGz(tamloTree(QStringLiteral("1.1"))));
    }

    // The feed offers version with this archive, signed with signer (our key unless given).
    void publish(const QString &version, const QByteArray &archiveBytes, const Ed25519TestKey *signer = nullptr,
                 std::optional<qint64> announcedLength = {})
    {
        // The served archive is replaced here, but a test may reassign archive afterwards. The
        // server then hands out bytes that differ from the ones that were signed.
        archive = archiveBytes;
        // The signer defaults to the fixture key, whose public key configuration() installs. A
        // stranger's key therefore yields a signature that the controller rejects.
        const QByteArray signature = (signer ? signer : &key)->sign(archiveBytes).toBase64();
        const QByteArray url = server.baseUrl().resolved(QUrl(QStringLiteral("/Tamlo.tar.gz"))).toEncoded();
        // The enclosure length is announcedLength when given, otherwise the real size. For
        // example, the "larger than announced" case passes size - 1 so the download overruns it by
        // one byte.
        feed = "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:tamlo=\"urn:tamlo:update:1\"><channel>"
               "<item><title>Tamlo</title><tamlo:version>" +
               version.toUtf8() + "</tamlo:version><tamlo:platform>linux-x86_64</tamlo:platform><enclosure url=\"" +
               url + "\" length=\"" + QByteArray::number(announcedLength.value_or(archiveBytes.size())) +
               "\" tamlo:signature=\"" + signature + "\"/></item></channel></rss>";
    }

    // Builds the settings shared by most tests. The platform must equal the feed item's
    // linux-x86_64, and the running version 1.0 is what makes 1.1 newer.
    UpdaterConfiguration configuration(const QString &program)
    {
        UpdaterConfiguration c;
        c.runningVersion = QStringLiteral("1.0");
        c.platform = QStringLiteral("linux-x86_64");
        c.publicKey = key.publicKey();
        c.installation = UpdateInstallation::locate(program);
        // Without this authority the server's certificate is untrusted;
        // FeedsMustBeHttpsWithAValidCertificate clears it to make the check fail.
        c.extraCaCertificates = {certificates().authority};
        // A zero notice makes the relaunch follow installUpdate at once.
        // InstallsAFoundUpdateAndRestartsOnlyWhenAsked asserts a single relaunch signal right
        // after the call, with no spinning.
        c.restartNotice = Scheduler::Duration(0);
        return c;
    }

    UpdaterController &make(std::optional<UpdaterConfiguration> config = {})
    {
        // Assigning to the unique_ptr destroys any previous controller, but only after the new one
        // has been constructed.
        controller = std::make_unique<UpdaterController>(
            network, scheduler, config ? *config : configuration(installed.program()), delegate);
        // With automatic downloads on, a found update is fetched and installed without being
        // asked.
        controller->setAutomaticallyDownloadsUpdates(true);
        return *controller;
    }

    bool waitForOutcomes(int count)
    {
        // The wait uses >= so that a later extra report does not make it miss its target.
        return spinUntil([&] { return delegate.outcomes.size() >= count; });
    }
    bool waitForPhase(UpdaterController::Phase phase)
    {
        return spinUntil([&] { return controller->phase() == phase; });
    }
    // Counts the archive GETs the server has seen, to prove an archive was or was not fetched
    // again.
    int archiveRequests() const { return int(server.requestsTo("GET", "/Tamlo.tar.gz").size()); }

    // Asserts that nothing changed: the current link still points at versions/1.0, only 1.0 is
    // installed, and no file is left in downloads.
    void expectUntouched()
    {
        EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.0"));
        EXPECT_EQ(installed.versions(), QStringList{QStringLiteral("1.0")});
        EXPECT_EQ(QDir(installed.root() + QStringLiteral("/downloads")).entryList(QDir::Files), QStringList());
    }

    Ed25519TestKey key;
    FakeClock clock;
    // The scheduler fires its tasks only when a test calls advance, which moves the fake clock.
    ManualScheduler scheduler{clock};
    QNetworkAccessManager network;
    // The installation starts with only version 1.0 installed.
    TestInstallation installed{QStringLiteral("1.0")};
    QByteArray feed;
    QByteArray archive;
    // Each request to the handler returns the current values of feed and archive, so a publish()
    // takes effect on the next request without a restart.
    HttpTestServer server{[this](const HttpRequest &request) {
        if (request.path == "/appcast.xml")
            return HttpResponse::text(200, feed).withHeader("Content-Type", "application/rss+xml");
        if (request.path == "/Tamlo.tar.gz")
            return HttpResponse::text(200, archive).withHeader("Content-Type", "application/gzip");
        return HttpResponse::text(404, "not found");
    }};
    RecordingDelegate delegate;
    std::unique_ptr<UpdaterController> controller;
};

TEST_F(UpdaterControllerTest, InstallsAFoundUpdateAndRestartsOnlyWhenAsked)
{
    UpdaterController &updater = make();
    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    updater.checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("found 1.1")});
    // Finding the update is reported first; the download and install finish later, when the phase
    // reaches readyToRelaunch.
    ASSERT_TRUE(waitForPhase(UpdaterController::Phase::readyToRelaunch));
    EXPECT_EQ(updater.readyVersion(), QStringLiteral("1.1"));
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.1"));
    EXPECT_EQ(installed.programText(QStringLiteral("1.1")), QStringLiteral("#!/bin/sh\necho Tamlo 1.1\n"));
    // An empty downloads folder shows the archive was removed after it was unpacked.
    EXPECT_EQ(QDir(installed.root() + QStringLiteral("/downloads")).entryList(QDir::Files), QStringList());
    // Installing alone must not restart the program; only installUpdate does.
    EXPECT_EQ(relaunches.count(), 0);

    // Requests carry our agent and go to the feed and the archive only.
    EXPECT_TRUE(server.requests().first().header("User-Agent").startsWith("Tamlo/1.0"));

    // Another check finds the same version ready: nothing is fetched again.
    updater.checkForUpdates();
    // The second check still reports, but the archive count stays at one because 1.1 is already
    // ready.
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(archiveRequests(), 1);

    // With a zero notice the relaunch signal is emitted before installUpdate returns.
    updater.installUpdate();
    ASSERT_EQ(relaunches.count(), 1);
    // The relaunch path goes through the current link rather than a versioned folder.
    EXPECT_EQ(relaunches.first().first().toString(),
              QDir(installed.root()).canonicalPath() + QStringLiteral("/current/bin/tamlo"));
}

TEST_F(UpdaterControllerTest, InstallAskedFirstChecksDownloadsAndRestarts)
{
    UpdaterController &updater = make();
    // With automatic downloads off, installUpdate on its own has to check, download, install and
    // relaunch.
    updater.setAutomaticallyDownloadsUpdates(false);
    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    updater.installUpdate();
    ASSERT_TRUE(spinUntil([&] { return relaunches.count() == 1; }));
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("found 1.1")});
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.1"));
}

TEST_F(UpdaterControllerTest, NothingNewerIsReportedAsNone)
{
    // When the offered version equals the running 1.0, the check reports "none" and no archive is
    // fetched.
    publish(QStringLiteral("1.0"), makeTarGz(tamloTree(QStringLiteral("1.0"))));
    make().checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("none")});
    EXPECT_EQ(archiveRequests(), 0);
}

TEST_F(UpdaterControllerTest, RefusedUpdatesLeaveTheInstallationUntouched)
{
    const Ed25519TestKey stranger;
    const QByteArray good = makeTarGz(tamloTree(QStringLiteral("1.1")));
    QByteArray tampered = good;
    // Flips the lowest bit of one byte near the end, so the served bytes no longer match the
    // signature made over good.
    tampered[tampered.size() - 20] = char(tampered[tampered.size() - 20] ^ 0x01);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *failure;
    };
    // Each case first reports "found 1.1" and then a failure containing its text. The installation
    // must stay untouched in every case.
    const Case cases[] = {
        {"tampered archive",
         [&] {
             publish(QStringLiteral("1.1"), good);
             archive = tampered; // served instead of what was signed
         },
         "signature is not valid"},
        {"signed with another key", [&] { publish(QStringLiteral("1.1"), good, &stranger); }, "signature is not valid"},
        {"truncated archive",
         [&] {
             publish(QStringLiteral("1.1"), good);
             // Drops the last 50 bytes while the feed still announces the full length, so the
             // download ends short.
             archive = good.chopped(50);
         },
         "incomplete"},
        {"larger than announced", [&] { publish(QStringLiteral("1.1"), good, nullptr, good.size() - 1); },
         "larger than announced"},
        {"an old release under a new number",
         [&] {
             // The archive's contents hold version 0.9 while the feed item says 1.1, so the
             // version check inside the archive refuses it.
             publish(QStringLiteral("1.1"), makeTarGz(tamloTree(QStringLiteral("1.1"), {}, QStringLiteral("0.9"))));
         },
         "holds version 0.9"},
        {"archive missing",
         [&] {
             publish(QStringLiteral("1.1"), good);
             // Only the next archive GET gets the 404; later ones are served normally.
             server.failNext("GET", "/Tamlo.tar.gz", HttpResponse::text(404, "gone"));
         },
         "status 404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate is shared across cases, so its reports are cleared before each one.
        delegate.outcomes.clear();
        c.arrange();
        // make() gives every case a fresh controller.
        make().checkForUpdates();
        ASSERT_TRUE(waitForOutcomes(2));
        EXPECT_EQ(delegate.outcomes.first(), QStringLiteral("found 1.1"));
        // Matches a substring of the failure text and prints the full report when it does not
        // match.
        EXPECT_TRUE(delegate.outcomes.last().contains(QString::fromUtf8(c.failure)))
            << delegate.outcomes.last().toStdString();
        EXPECT_EQ(controller->phase(), UpdaterController::Phase::idle);
        expectUntouched();
    }
}

TEST_F(UpdaterControllerTest, AFailedUpdateIsFetchedAgainOnlyWhenThePersonAsks)
{
    // The first archive GET gets a 503 from the server.
    server.failNext("GET", "/Tamlo.tar.gz", HttpResponse::text(503, "busy"));
    UpdaterController &updater = make();
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setUpdateCheckInterval(300);
    updater.startUpdater();
    // The first scheduled check runs after one 300-second interval; it finds 1.1 and aborts on the
    // 503.
    scheduler.advance(300);
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(archiveRequests(), 1);

    // The next scheduled check reports 1.1 again but does not fetch the failed archive again.
    scheduler.advance(300);
    ASSERT_TRUE(waitForOutcomes(3));
    EXPECT_EQ(delegate.outcomes.last(), QStringLiteral("found 1.1"));
    EXPECT_EQ(archiveRequests(), 1);

    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    // Asking explicitly fetches again, which brings the archive count to two, and installs.
    updater.installUpdate();
    ASSERT_TRUE(spinUntil([&] { return relaunches.count() == 1; }));
    EXPECT_EQ(archiveRequests(), 2);
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.1"));
}

// An archive whose signature fails is refused for good: neither the schedule nor the
// person's "Restart to update" fetches it again, and every check says why, until
// the feed offers something else.
TEST_F(UpdaterControllerTest, ARefusedUpdateIsNotOfferedAgainUntilTheFeedChangesIt)
{
    // Corrupts the archive published by SetUp after it was signed.
    archive[archive.size() - 20] = char(archive[archive.size() - 20] ^ 0x01);
    UpdaterController &updater = make();
    updater.checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(2));
    const QString refused = QStringLiteral("refused 1.1: The update's signature is not valid.");
    EXPECT_EQ(delegate.outcomes, (QStringList{QStringLiteral("found 1.1"), refused}));
    EXPECT_EQ(archiveRequests(), 1);

    updater.checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(3));
    // The repeat check reports the remembered refusal directly, without a new "found" report.
    EXPECT_EQ(delegate.outcomes.last(), refused) << "not found again";
    updater.installUpdate();
    ASSERT_TRUE(waitForOutcomes(4));
    EXPECT_EQ(delegate.outcomes.last(), refused);
    // Neither the check nor installUpdate downloads the refused archive again.
    EXPECT_EQ(archiveRequests(), 1) << "the same archive is not fetched to be refused again";
    expectUntouched();

    // The feed changes the item: offered, fetched and installed.
    publish(QStringLiteral("1.1"), makeTarGz(tamloTree(QStringLiteral("1.1"), QString())));
    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    updater.installUpdate();
    ASSERT_TRUE(spinUntil([&] { return relaunches.count() == 1; }));
    EXPECT_EQ(delegate.outcomes.last(), QStringLiteral("found 1.1"));
    EXPECT_EQ(archiveRequests(), 2);
}

// Installing tells its progress (a large archive takes a while), and the restart is
// announced a moment before it happens.
TEST_F(UpdaterControllerTest, InstallingReportsItsProgressAndAnnouncesTheRestart)
{
    UpdaterConfiguration config = configuration(installed.program());
    // The three-second notice runs on the manual scheduler, so the relaunch waits for advance.
    config.restartNotice = seconds(3);
    UpdaterController &updater = make(config);
    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    updater.installUpdate();
    ASSERT_TRUE(spinUntil([&] {
        return !delegate.progress.isEmpty() && delegate.progress.last().step == UpdateProgress::Step::restarting;
    }));
    const QList<UpdateProgress> &steps = delegate.progress;
    // At minimum the list holds the download start, the download end, installing and restarting.
    ASSERT_GE(steps.size(), 4);
    const qint64 total = archive.size();
    // The first report is 0 of total bytes, and total equals the archive's size.
    EXPECT_EQ(steps.first(), (UpdateProgress{UpdateProgress::Step::downloading, QStringLiteral("1.1"), 0, total}));
    EXPECT_EQ(steps[steps.size() - 3],
              (UpdateProgress{UpdateProgress::Step::downloading, QStringLiteral("1.1"), total, total}));
    EXPECT_EQ(steps[steps.size() - 2].step, UpdateProgress::Step::installing);
    EXPECT_EQ(steps.last(), (UpdateProgress{UpdateProgress::Step::restarting, QStringLiteral("1.1"), 0, 0}));
    // Reporting 0 to 100 percent makes 101 download reports; installing and restarting bring that
    // to 103, inside the bound of 104.
    EXPECT_LE(steps.size(), 104) << "once per percent at most";

    // The restart follows the notice.
    QCoreApplication::processEvents();
    EXPECT_EQ(relaunches.count(), 0);
    scheduler.advance(3);
    EXPECT_EQ(relaunches.count(), 1);
}

TEST_F(UpdaterControllerTest, AnInterruptedDownloadIsAborted)
{
    server.setDelay(50);
    make().checkForUpdates();
    // Connections are dropped only once the archive request has started, so the failure happens
    // during the download.
    ASSERT_TRUE(spinUntil([&] { return server.requestsTo("GET", "/Tamlo.tar.gz").size() == 1; }));
    server.setDropConnections(true);
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_TRUE(delegate.outcomes.last().startsWith(QLatin1String("aborted: The download of the update failed")))
        << delegate.outcomes.last().toStdString();
    expectUntouched();
}

TEST_F(UpdaterControllerTest, AFullDiskIsAborted)
{
    QDir().mkpath(installed.root() + QStringLiteral("/downloads"));
    // Writes to the partial download file go to /dev/full and fail with "no space". Because this
    // link stays in downloads, the test checks versions only instead of calling expectUntouched.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"),
                            installed.root() + QStringLiteral("/downloads/Tamlo-1.1.tar.gz.part")));
    make().checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_TRUE(delegate.outcomes.last().contains(QLatin1String("could not be saved")))
        << delegate.outcomes.last().toStdString();
    EXPECT_EQ(installed.currentTarget(), QStringLiteral("versions/1.0"));
    EXPECT_EQ(installed.versions(), QStringList{QStringLiteral("1.0")});
}

TEST_F(UpdaterControllerTest, FeedsMustBeHttpsWithAValidCertificate)
{
    // Plain HTTP: refused before anything is sent.
    QUrl plain = delegate.feed;
    plain.setScheme(QStringLiteral("http"));
    delegate.feed = plain;
    make().checkForUpdates();
    // The plain HTTP address is refused synchronously, before any request reaches the server.
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("aborted: The update feed must be an HTTPS address.")});
    EXPECT_TRUE(server.requests().isEmpty());

    // A certificate no trusted authority signed.
    delegate.outcomes.clear();
    delegate.feed.setScheme(QStringLiteral("https"));
    UpdaterConfiguration untrusting = configuration(installed.program());
    // Without the extra authority the TLS handshake fails, so the server never records a request.
    untrusting.extraCaCertificates.clear();
    make(untrusting).checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(delegate.outcomes.first().startsWith(QLatin1String("aborted: The update check failed")))
        << delegate.outcomes.first().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());

    // No feed at all.
    delegate.outcomes.clear();
    // An empty feed address is reported as having no feed.
    delegate.feed = QUrl();
    make().checkForUpdates();
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("aborted: This build of Tamlo has no update feed.")});
}

TEST_F(UpdaterControllerTest, ACheckThatNeverAnswersEndsAsAbortedOnce)
{
    // Held requests get no answer until release().
    server.hold();
    UpdaterController &updater = make();
    updater.checkForUpdates();
    updater.checkForUpdates(); // joins the running check
    // A held count of one shows that the second call did not open another request.
    ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
    // 29 seconds is still inside the limit; the abort arrives when the 30th second passes.
    scheduler.advance(29);
    EXPECT_TRUE(delegate.outcomes.isEmpty());
    scheduler.advance(1);
    EXPECT_EQ(delegate.outcomes, QStringList{QStringLiteral("aborted: The update check timed out.")});
    EXPECT_FALSE(updater.isChecking());
    server.release();
    QCoreApplication::processEvents();
    // Waits 100 units so that any late reply to the released request can arrive; it must not add a
    // second report.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(delegate.outcomes.size(), 1);
}

TEST_F(UpdaterControllerTest, MalformedFeedsAreAborted)
{
    // A feed declaring a DTD with an entity is rejected, with a message that mentions the document
    // type.
    feed = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel>&a;</channel></rss>";
    make().checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(delegate.outcomes.first().contains(QLatin1String("document type")));

    delegate.outcomes.clear();
    // The same controller is reused; the 503 from the feed fails this second check.
    server.failNext("GET", "/appcast.xml", HttpResponse::text(503, "busy"));
    controller->checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    EXPECT_TRUE(delegate.outcomes.first().contains(QLatin1String("status 503")));
}

TEST_F(UpdaterControllerTest, ACopyThatCannotInstallOnlyReports)
{
    QTemporaryDir build;
    QDir().mkpath(build.filePath(QStringLiteral("bin")));
    // A CMakeCache.txt beside bin marks the folder as a build folder, from which installing is
    // unavailable.
    QFile(build.filePath(QStringLiteral("CMakeCache.txt"))).open(QIODevice::WriteOnly);
    UpdaterController &updater = make(configuration(build.filePath(QStringLiteral("bin/tamlo"))));
    QSignalSpy relaunches(&updater, &UpdaterController::relaunchRequested);
    EXPECT_FALSE(updater.canInstallUpdates());
    EXPECT_TRUE(updater.installUnavailableReason().contains(QLatin1String("build folder")));
    updater.installUpdate();
    // installUpdate on such a copy sends no request at all.
    EXPECT_TRUE(server.requests().isEmpty());
    updater.checkForUpdates();
    ASSERT_TRUE(waitForOutcomes(1));
    // Waits further so that a download starting late would still be counted.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(archiveRequests(), 0);
    EXPECT_EQ(relaunches.count(), 0);
}

TEST_F(UpdaterControllerTest, ScheduledChecksRunOnlyWithAFeed)
{
    UpdaterController &updater = make();
    updater.setAutomaticallyDownloadsUpdates(false);
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setUpdateCheckInterval(300);
    updater.startUpdater();
    // Nothing is sent before a full 300-second interval has passed.
    scheduler.advance(299);
    EXPECT_TRUE(server.requests().isEmpty());
    scheduler.advance(1);
    ASSERT_TRUE(waitForOutcomes(1));
    // Automatic downloads were turned off in this test, so no archive is fetched.
    EXPECT_EQ(archiveRequests(), 0); // downloads off

    // With the feed cleared, the next scheduled tick produces no report at all, not even an abort.
    delegate.feed = QUrl();
    scheduler.advance(300);
    EXPECT_EQ(delegate.outcomes.size(), 1);
}

// --- The bridge -----------------------------------------------------------------------

TEST(AppUpdaterTest, FeedAddress)
{
    QTemporaryDir bundleDir;
    // Every call rewrites the bundle in the same folder from the given JSON.
    const auto bundleWith = [&](const QByteArray &json) {
        return test::writeBundle(bundleDir.path(), QJsonDocument::fromJson(json).object());
    };
    UserDefaults defaults(makeMemoryDefaultsStorage());
    EXPECT_EQ(AppUpdater::feedUrl(bundleWith("{\"UPDATE_HOST\": \"updates.example.org\"}"), defaults),
              QUrl(QStringLiteral("https://updates.example.org/appcast.xml")));
    EXPECT_EQ(AppUpdater::feedUrl(bundleWith("{}"), defaults), QUrl());
    // A host containing a space or a slash gives no feed address.
    EXPECT_EQ(AppUpdater::feedUrl(bundleWith("{\"UPDATE_HOST\": \"a b/c\"}"), defaults), QUrl());
    // A feed address in the defaults takes precedence over the bundle; the surrounding spaces are
    // dropped.
    defaults.setString(AppUpdater::kFeedUrlDefaultsKey, QStringLiteral(" https://127.0.0.1:8443/feed.xml "));
    EXPECT_EQ(AppUpdater::feedUrl(bundleWith("{\"UPDATE_HOST\": \"updates.example.org\"}"), defaults),
              QUrl(QStringLiteral("https://127.0.0.1:8443/feed.xml")));
}

TEST_F(UpdaterControllerTest, TheBridgeStartsTheUpdaterAndFeedsTheUpdateState)
{
    QTemporaryDir bundleDir;
    const BundleInfo bundle(bundleDir.path());
    UserDefaults defaults(makeMemoryDefaultsStorage());
    // The bridge gets its feed through the defaults key, pointed at the test server.
    defaults.setString(AppUpdater::kFeedUrlDefaultsKey, delegate.feed.toString());
    UpdateNotificationManager manager({defaults, clock, scheduler}, QStringLiteral("1.0"));
    {
        // The inner scope destroys the AppUpdater before the final check on the manager.
        AppUpdater updater({network, scheduler, defaults, bundle, manager}, configuration(installed.program()));
        UpdaterController *bridge = updater.updaterController();
        EXPECT_TRUE(bridge->automaticallyChecksForUpdates());
        // These are the settings the bridge starts with: automatic checks every 300 seconds and
        // automatic downloads.
        EXPECT_EQ(bridge->updateCheckInterval(), 300.0);
        EXPECT_TRUE(bridge->automaticallyDownloadsUpdates());
        EXPECT_TRUE(manager.canInstallUpdates());

        // The schedule and a check by the person end in the same state.
        scheduler.advance(300);
        ASSERT_TRUE(spinUntil([&] { return manager.hasAvailableUpdate(); }));
        EXPECT_EQ(manager.updateStatus(), UpdateStatus::updateAvailable(QStringLiteral("1.1")));
        ASSERT_TRUE(spinUntil([&] { return bridge->phase() == UpdaterController::Phase::readyToRelaunch; }));

        // Republishing the running version makes the person's check end as up to date.
        publish(QStringLiteral("1.0"), makeTarGz(tamloTree(QStringLiteral("1.0"))));
        manager.checkForUpdates();
        // The checking status is set synchronously, before any reply arrives.
        EXPECT_EQ(manager.updateStatus(), UpdateStatus::checking());
        ASSERT_TRUE(spinUntil([&] { return manager.updateStatus() == UpdateStatus::upToDate(); }));
        EXPECT_FALSE(manager.hasAvailableUpdate());
    }
    // Once the AppUpdater is destroyed, the manager no longer reports that it can install.
    EXPECT_FALSE(manager.canInstallUpdates()); // the updater is gone
}

} // namespace
