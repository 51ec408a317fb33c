/*
 * Checks the update banner at two levels: the plain functions that turn an update status, a
 * download or install progress and a refusal into banner text, an install offer and a warning
 * flag, and the UpdateBannerView widget bound to an UpdateNotificationManager. The fixture runs
 * the manager on a fake clock, a manually run scheduler, in-memory defaults and a fake updater
 * controller attached in SetUp. Each test reports an updater event to the manager and runs the
 * event loop before reading the banner. The last test reaches the banner through
 * UpdateStateBannerSource and UpdateBannerSlot.
 */
#include "ui/updates/UpdateBannerView.h"

#include "platform/UserDefaults.h"
#include "ui/components/Theme.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/updates/UpdateStateBannerSource.h"
#include "updates/UpdateNotificationManager.h"

#include "FakeClock.h"
#include "FakeUpdaterController.h"
#include "ManualScheduler.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace tamlo;
using namespace tamlo::test;

namespace {

TEST(UpdateBannerTextTest, NamesTheVersionOnlyWhenOneWasFound)
{
    // Only a found update names its version; every other status, unknown included, falls back to
    // the generic sentence.
    const std::pair<UpdateStatus, const char *> cases[] = {
        {UpdateStatus::updateAvailable(QStringLiteral("1.4.2")), "Tamlo 1.4.2 is available"},
        {UpdateStatus::unknown(), "A new update is available"}, // a restored flag without a version
        {UpdateStatus::checking(), "A new update is available"},
        {UpdateStatus::error(QStringLiteral("offline")), "A new update is available"},
        {UpdateStatus::upToDate(), "A new update is available"},
    };
    for (const auto &[status, text] : cases)
        EXPECT_EQ(updateBannerText(status), QString::fromUtf8(text));
    // With false as the second argument the content offers no install, whatever the status.
    EXPECT_EQ(updateBannerContent(UpdateStatus::checking(), false),
              (UpdateBannerContent{QStringLiteral("A new update is available"), false}));
}

// While an update comes in, and after one was refused, the banner says so and offers
// no "Restart to update" (which would fetch a refused archive again).
TEST(UpdateBannerTextTest, SaysWhatAnUpdateOnItsWayInOrARefusedOneIsDoing)
{
    const UpdateStatus found = UpdateStatus::updateAvailable(QStringLiteral("1.4.2"));
    using Step = UpdateProgress::Step;
    // Every case feeds a found 1.4.2 with install allowed. The percent comes from the two byte
    // counts, so 187 of 500 shows 37%, and with both zero no percent appears. Install is offered
    // only with neither progress nor refusal, and only the refusal sets the warning.
    const struct
    {
        std::optional<UpdateProgress> progress;
        std::optional<UpdateRefusal> refusal;
        const char *text;
        bool offersInstall;
        bool warning = false;
    } cases[] = {
        {{}, {}, "Tamlo 1.4.2 is available", true},
        {UpdateProgress{Step::downloading, "1.4.2", 0, 0}, {}, "Downloading Tamlo 1.4.2…", false},
        {UpdateProgress{Step::downloading, "1.4.2", 187, 500}, {}, "Downloading Tamlo 1.4.2… 37%", false},
        {UpdateProgress{Step::installing, "1.4.2", 500, 500}, {}, "Checking and installing Tamlo 1.4.2…", false},
        {UpdateProgress{Step::restarting, "1.4.2", 0, 0},
         {},
         "Tamlo 1.4.2 is installed. Tamlo restarts in a moment.",
         false},
        {{},
         UpdateRefusal{"1.4.2", "The update's signature is not valid."},
         "Tamlo 1.4.2 was not installed: The update's signature is not valid.",
         false,
         true},
    };
    for (const auto &c : cases) {
        const UpdateBannerContent content = updateBannerContent(found, true, c.progress, c.refusal);
        EXPECT_EQ(content.text, QString::fromUtf8(c.text));
        EXPECT_EQ(content.offersInstall, c.offersInstall) << c.text;
        EXPECT_EQ(content.warning, c.warning) << c.text;
    }
}

// Members are built in declaration order, so the clock exists before the scheduler that takes it,
// and defaults, clock and scheduler exist before the manager.
class UpdateBannerTest : public ViewTest
{
protected:
    // The manager reads the fake controller from here on; tests that change canInstall call this
    // again afterwards.
    void SetUp() override { manager.setUpdaterController(&updater); }

    void found(const QString &version)
    {
        manager.updaterDidFindUpdate(version);
        // Runs pending events so that views connected to the manager have caught up before the
        // test reads them.
        QCoreApplication::processEvents();
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    UpdateNotificationManager manager{{defaults, clock, scheduler}, QStringLiteral("1.0")};
    FakeUpdaterController updater;
};

TEST_F(UpdateBannerTest, FollowsTheStatusAndRunsItsTwoActions)
{
    found(QStringLiteral("1.4.2"));
    QStringList actions;
    // The two callbacks only record which button ran, so the clicks below can be checked in order.
    UpdateBannerView banner(
        &manager, [&] { actions << QStringLiteral("install"); }, [&] { actions << QStringLiteral("dismiss"); });
    banner.resize(360, banner.sizeHint().height());
    banner.show();
    EXPECT_EQ(banner.content().text, QStringLiteral("Tamlo 1.4.2 is available"));
    EXPECT_TRUE(banner.installButton()->isVisible());
    EXPECT_EQ(banner.installButton()->accessibleName(), QStringLiteral("Restart to update"));
    EXPECT_EQ(banner.closeButton()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(banner.textWidget()->accessibleName(), QStringLiteral("Tamlo 1.4.2 is available"));

    // A check under way keeps the banner and its generic text.
    manager.checkForUpdates();
    // No processEvents runs after checkForUpdates, so the banner switches to the generic text
    // within that call.
    EXPECT_EQ(banner.content().text, QStringLiteral("A new update is available"));
    EXPECT_EQ(banner.textWidget()->accessibleName(), QStringLiteral("A new update is available"));

    QTest::mouseClick(banner.installButton(), Qt::LeftButton);
    QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("install"), QStringLiteral("dismiss")}));

    // From the keyboard: Tab reaches the two buttons in reading order, Enter and
    // Space press them.
    EXPECT_EQ(banner.installButton()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(banner.closeButton()->focusPolicy(), Qt::StrongFocus);
    // Install comes before close in the focus chain, matching reading order.
    EXPECT_EQ(banner.installButton()->nextInFocusChain(), banner.closeButton());
    QTest::keyClick(banner.installButton(), Qt::Key_Return);
    QTest::keyClick(banner.closeButton(), Qt::Key_Space);
    // mid(2) skips the two entries left by the mouse clicks.
    EXPECT_EQ(actions.mid(2), (QStringList{QStringLiteral("install"), QStringLiteral("dismiss")}));
}

TEST_F(UpdateBannerTest, OffersNoInstallWhereTamloCannotInstall)
{
    // canInstall is flipped before setUpdaterController is called again; the second flip shows the
    // install button on the banner already on screen, with no new banner built.
    updater.canInstall = false;
    manager.setUpdaterController(&updater);
    found(QStringLiteral("2.0"));
    UpdateBannerView banner(
        &manager, [] {}, [] {});
    banner.show();
    EXPECT_FALSE(banner.installButton()->isVisible());
    EXPECT_TRUE(banner.closeButton()->isVisible());

    updater.canInstall = true;
    manager.setUpdaterController(&updater);
    EXPECT_TRUE(banner.installButton()->isVisible());
}

TEST_F(UpdateBannerTest, ALongVersionWrapsWithoutOverlapping)
{
    const QString version = QStringLiteral("123456789.123456789.123456789.123456789.123456789.123456789");
    found(version);
    UpdateBannerView banner(
        &manager, [] {}, [] {});
    // The label wraps, so the banner reports height-for-width; a second banner over the same
    // manager needs less height at 2000 pixels than this one at 360.
    ASSERT_TRUE(banner.hasHeightForWidth());
    banner.resize(360, banner.heightForWidth(360));
    banner.show();
    QWidget *label = banner.textWidget();
    EXPECT_TRUE(label->accessibleName().contains(version));
    EXPECT_GT(banner.height(), UpdateBannerView(
                                   &manager, [] {}, [] {})
                                   .heightForWidth(2000));
    // After wrapping, the label stays left of the install button, the close button stays inside
    // the outer padding and the label stays within the banner's height.
    EXPECT_LE(label->geometry().right(), banner.installButton()->geometry().left());
    EXPECT_LE(banner.closeButton()->geometry().right(), 360 - UpdateBannerView::kOuterPadding);
    EXPECT_LE(label->geometry().bottom(), banner.height());
}

// The main window's slot over the update state: the banner comes with a found
// update, "Restart to update" installs it and the close button sends it away for
// the run.
TEST_F(UpdateBannerTest, TheSlotFollowsTheUpdateStateThroughItsSource)
{
    // The slot starts empty and shows a banner only once the manager has a found update.
    UpdateStateBannerSource source(&manager);
    UpdateBannerSlot slot(&source, QMargins(0, 8, 0, 8));
    slot.resize(600, 80);
    slot.show();
    EXPECT_FALSE(slot.isBannerShown());

    found(QStringLiteral("1.4.2"));
    ASSERT_TRUE(slot.isBannerShown());
    auto *banner = qobject_cast<UpdateBannerView *>(slot.banner());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->content().text, QStringLiteral("Tamlo 1.4.2 is available"));
    EXPECT_EQ(banner->dotColor(), SystemColors::green());
    // This banner's install reaches the fake updater, counted once, with no callback of the test's
    // own.
    banner->installButton()->click();
    EXPECT_EQ(updater.installs, 1);

    banner->closeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.bannerDismissedThisSession());
    EXPECT_FALSE(slot.isBannerShown());

    // The updater refuses it: the banner comes back to say so, without the install button.
    manager.updaterDidRefuseUpdate(QStringLiteral("1.4.2"), QStringLiteral("The update's signature is not valid."));
    QCoreApplication::processEvents();
    ASSERT_TRUE(slot.isBannerShown());
    // The slot is asked again for its banner instead of reusing the pointer from before the
    // dismissal.
    banner = qobject_cast<UpdateBannerView *>(slot.banner());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->content().text,
              QStringLiteral("Tamlo 1.4.2 was not installed: The update's signature is not valid."));
    EXPECT_TRUE(banner->installButton()->isHidden());
    // A warning, not the green of good news.
    EXPECT_EQ(banner->dotColor(), SystemColors::orange());
}

} // namespace
