// The offer of the GNOME Shell extension: asked once, nothing installed without a
// yes, a yes installs and switches it on and says what follows; an installed one is
// kept up to date at every start.
#include "app/GnomeExtensionOffer.h"

#include "platform/UserDefaults.h"

#include "TestEnvironment.h"
#include "ViewTest.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Fixture whose services() hands the offer fakes that count each install and enable call and
// return whatever installError, runsAtOnce and installed hold at the moment of the call, so a test
// can change those fields between calls on the same offer.
class GnomeExtensionOfferTest : public ViewTest
{
protected:
    // The services are given in the order defaults, install, enable, installed; each lambda
    // captures this, so any offer built from them must not outlive the fixture.
    GnomeExtensionOffer::Services services()
    {
        return {defaults,
                [this]() -> std::optional<QString> {
                    // A set installError makes the install report failure, and the offer repeats
                    // its text ("disk full" gives "could not be installed: disk full"); an empty
                    // optional reads as success.
                    ++installs;
                    return installError;
                },
                [this] {
                    // What enable returns picks accept()'s reply: true gives the "The extension is
                    // on." text, false the log-out-and-back-in text.
                    ++enables;
                    return runsAtOnce;
                },
                [this] { return installed; }};
    }

    // Memory-backed storage keeps the kept answer out of other tests, while every offer built from
    // services() in one test shares it.
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    int installs = 0;
    int enables = 0;
    std::optional<QString> installError;
    bool runsAtOnce = false;
    GnomeExtensionOffer::Installed installed = GnomeExtensionOffer::Installed::none;
};

// Matches a button by its exact text; null when none matches, which the ASSERT_TRUE checks catch
// before any click.
QAbstractButton *button(QMessageBox *dialog, const QString &text)
{
    for (QAbstractButton *candidate : dialog->buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

TEST_F(GnomeExtensionOfferTest, AskedOnceAndNothingInstalledWithoutAYes)
{
    GnomeExtensionOffer offer(services());
    EXPECT_FALSE(offer.shouldOffer(false)); // the extension runs already
    ASSERT_TRUE(offer.shouldOffer(true));
    offer.offer();
    ASSERT_TRUE(offer.dialog());
    EXPECT_EQ(offer.dialog()->text(), GnomeExtensionOffer::kTitle);
    EXPECT_TRUE(offer.dialog()->informativeText().contains("never window titles"));
    QAbstractButton *notNow = button(offer.dialog(), "Not Now");
    ASSERT_TRUE(notNow);
    ASSERT_TRUE(button(offer.dialog(), "Install Extension"));
    // "Not Now" must keep the answer yet call neither install nor enable; the fresh offer on the
    // next lines asks nothing, which shows the answer went to defaults and not only into the first
    // object.
    notNow->click();
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(enables, 0);
    EXPECT_FALSE(GnomeExtensionOffer(services()).shouldOffer(true));
}

TEST_F(GnomeExtensionOfferTest, AYesInstallsSwitchesOnAndSaysWhatFollows)
{
    GnomeExtensionOffer offer(services());
    // accept() installs and switches on without a dialog; with enable returning false the reply
    // asks for a new login.
    EXPECT_EQ(offer.accept(), "The extension is installed. Log out and back in to start it.");
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(enables, 1);
    // Once accepted, the offer is not made again.
    EXPECT_FALSE(offer.shouldOffer(true));

    runsAtOnce = true;
    EXPECT_TRUE(offer.accept().startsWith("The extension is on."));

    // A failed installation says why and switches nothing on.
    installError = QStringLiteral("disk full");
    // enables stays at 2, the count from the two earlier accepts, so a failed install does not
    // call enable.
    EXPECT_EQ(offer.accept(), "The extension could not be installed: disk full");
    EXPECT_EQ(enables, 2);
}

// Table of what checkAtStart does for each installed state, running flag and kept answer: how
// often it installs, whether it opens the dialog and which single line it prints.
TEST_F(GnomeExtensionOfferTest, AnInstalledExtensionIsBroughtUpToDateAtEveryStart)
{
    using Installed = GnomeExtensionOffer::Installed;
    struct Row
    {
        const char *label;
        Installed installed;
        bool running;
        bool answered;
        std::optional<QString> installError;
        int installs;
        bool asks;
        QString line; // what standard output says; empty: nothing
    };
    const Row rows[] = {
        {"ours, up to date and running", Installed::current, true, true, {}, 0, false, {}},
        {"ours, from an earlier version of the program, running",
         Installed::outdated,
         true,
         true,
         {},
         1,
         false,
         "[Desktop] The GNOME Shell extension was updated; GNOME Shell runs the new version from the next login"},
        // A GNOME Shell of 45 or later does not load the script form.
        {"ours, of the other kind than the shell takes, not running",
         Installed::outdated,
         false,
         true,
         {},
         1,
         false,
         "[Desktop] The GNOME Shell extension was out of date and is updated for this GNOME Shell; it starts at the "
         "next login (when it is on in GNOME's Extensions app)"},
        {"ours, out of date, installed before any answer was kept",
         Installed::outdated,
         false,
         false,
         {},
         1,
         false,
         "[Desktop] The GNOME Shell extension was out of date and is updated for this GNOME Shell; it starts at the "
         "next login (when it is on in GNOME's Extensions app)"},
        {"ours, out of date, the update fails", Installed::outdated, false, true, QStringLiteral("disk full"), 1, false,
         "[Desktop] The GNOME Shell extension is out of date and could not be updated: disk full"},
        {"ours, up to date, not running",
         Installed::current,
         false,
         true,
         {},
         0,
         false,
         "[Desktop] The GNOME Shell extension is installed but does not run: it starts at the next login, or switch "
         "it on in GNOME's Extensions app"},
        {"missing, never asked", Installed::none, false, false, {}, 0, true, {}},
        {"missing, declined", Installed::none, false, true, {}, 0, false, {}},
        {"GNOME Shell does not say its version, never asked", Installed::unknown, false, false, {}, 0, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Each row gets its own defaults so one row's answered flag cannot reach the next; the
        // shared counters and fake results are reset for the same reason.
        UserDefaults rowDefaults{makeMemoryDefaultsStorage()};
        rowDefaults.setBool(GnomeExtensionOffer::kAnsweredKey, row.answered);
        installs = 0;
        enables = 0;
        installError = row.installError;
        installed = row.installed;
        LogCapture log;
        GnomeExtensionOffer::Services rowServices = services();
        // Built from rowDefaults in place of the fixture's defaults, reusing the three fake
        // callbacks.
        GnomeExtensionOffer offer({rowDefaults, rowServices.install, rowServices.enable, rowServices.installed});

        offer.checkAtStart(row.running);

        EXPECT_EQ(installs, row.installs);
        // No row calls enable, even after an update.
        EXPECT_EQ(enables, 0); // the person's own switch is left as it is
        // Only rows with no extension found (none or unknown) and no kept answer open the dialog;
        // an outdated one installed before any answer is updated, not offered.
        EXPECT_EQ(offer.dialog() != nullptr, row.asks);
        EXPECT_EQ(log.printed(), row.line.isEmpty() ? QStringList() : QStringList{row.line});
        // The dialog is closed and the event loop settled so one row's window does not stay open
        // into the next.
        if (offer.dialog())
            offer.dialog()->close();
        settle();
    }
}
