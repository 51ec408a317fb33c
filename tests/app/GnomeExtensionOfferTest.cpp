// The offer of the GNOME Shell extension: asked once, nothing installed without a
// yes, a yes installs and switches it on and says what follows.
#include "app/GnomeExtensionOffer.h"

#include "platform/UserDefaults.h"

#include "ViewTest.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class GnomeExtensionOfferTest : public ViewTest
{
protected:
    GnomeExtensionOffer::Services services()
    {
        return {defaults,
                [this]() -> std::optional<QString> {
                    ++installs;
                    return installError;
                },
                [this] {
                    ++enables;
                    return runsAtOnce;
                }};
    }

    UserDefaults defaults{makeMemoryDefaultsStorage()};
    int installs = 0;
    int enables = 0;
    std::optional<QString> installError;
    bool runsAtOnce = false;
};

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
    notNow->click();
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(enables, 0);
    EXPECT_FALSE(GnomeExtensionOffer(services()).shouldOffer(true));
}

TEST_F(GnomeExtensionOfferTest, AYesInstallsSwitchesOnAndSaysWhatFollows)
{
    GnomeExtensionOffer offer(services());
    EXPECT_EQ(offer.accept(), "The extension is installed. Log out and back in to start it.");
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(enables, 1);
    EXPECT_FALSE(offer.shouldOffer(true));

    runsAtOnce = true;
    EXPECT_TRUE(offer.accept().startsWith("The extension is on."));

    // A failed installation says why and switches nothing on.
    installError = QStringLiteral("disk full");
    EXPECT_EQ(offer.accept(), "The extension could not be installed: disk full");
    EXPECT_EQ(enables, 2);
}
