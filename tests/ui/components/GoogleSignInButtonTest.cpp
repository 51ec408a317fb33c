/*
 * Checks the Google sign-in button in two ways: through the free function
 * signInButtonPresentation, which maps the loading flag to what the button shows, and through a
 * live GoogleSignInButton driven by mouse, keys and grabs of its pixels. Loading must disable the
 * button, change its text and show its ActivitySpinner. The label limit sets the widget's maximum
 * width, and keyboard focus draws a ring at least 3 to 1 against the white face.
 */
#include "ui/components/GoogleSignInButton.h"

#include "ViewTest.h"
#include "ui/components/ActivitySpinner.h"
#include "ui/components/FocusRing.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tamlo;

namespace {

class SignInButton : public test::ViewTest
{};

} // namespace

TEST_F(SignInButton, LoadingSwapsTheBadgeForASpinner)
{
    // The two flags always differ, so for either state exactly one of badge and spinner is shown.
    EXPECT_EQ(signInButtonPresentation(false),
              (SignInButtonPresentation{true, false, QStringLiteral("Sign in with Google")}));
    EXPECT_EQ(signInButtonPresentation(true), (SignInButtonPresentation{false, true, QStringLiteral("Signing in...")}));
}

TEST_F(SignInButton, IgnoresClicksWhileLoading)
{
    GoogleSignInButton button;
    // A real size before showing, so the click at the centre of rect() lands on the button.
    button.resize(296, button.sizeHint().height());
    button.show();
    QSignalSpy clicks(&button, &GoogleSignInButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);

    button.setLoading(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("Signing in..."));
    EXPECT_TRUE(button.findChild<ActivitySpinner *>()->isVisible());
    // Still 1: setLoading(true) disabled the button, and a disabled widget takes no mouse click.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);

    button.setLoading(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.findChild<ActivitySpinner *>()->isVisible());
}

TEST_F(SignInButton, KeepsToItsWidthCap)
{
    GoogleSignInButton button(8);
    button.setMaximumLabelWidth(280);
    EXPECT_EQ(button.maximumWidth(), 280);
    button.setMaximumLabelWidth(0);
    // A limit of 0 lifts the cap rather than making the button zero wide.
    EXPECT_EQ(button.maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(SignInButton, EnterAndSpacePressItAndTheKeyboardsFocusShowsARing)
{
    QWidget window;
    auto *button = new GoogleSignInButton(8, &window);
    button->setGeometry(10, 10, 280, button->sizeHint().height());
    window.resize(300, 80);
    window.show();
    QApplication::setActiveWindow(&window);
    QSignalSpy clicks(button, &GoogleSignInButton::clicked);
    button->clearFocus();
    // Focus is cleared first so that this call really hands it over, with the Tab reason the
    // keyboard would give.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::qWait(200); // the pressed look of a key press is animated
    EXPECT_EQ(clicks.count(), 3);

    // A ring inside the white button's edge, at least 3 to 1 against the white.
    EXPECT_GE(contrastRatio(GoogleColors::focusRing(), Qt::white), 3.0);
    const QImage ringed = button->grab().toImage();
    button->clearFocus();
    const QImage plain = button->grab().toImage();
    // Two pixels below the top edge, halfway across, is white without focus, so any other colour
    // there in the focused grab is the ring.
    const QPoint onRing(button->width() / 2, 2);
    EXPECT_EQ(plain.pixelColor(onRing), QColor(Qt::white));
    EXPECT_GE(contrastRatio(ringed.pixelColor(onRing), Qt::white), 3.0)
        << ringed.pixelColor(onRing).name().toStdString();
}
