#include "ui/components/GoogleSignInButton.h"

#include "ViewTest.h"
#include "ui/components/ActivitySpinner.h"

#include <QSignalSpy>
#include <QTest>

using namespace tamlo;

namespace {

class SignInButton : public test::ViewTest
{};

} // namespace

TEST_F(SignInButton, LoadingSwapsTheBadgeForASpinner)
{
    EXPECT_EQ(signInButtonPresentation(false),
              (SignInButtonPresentation{true, false, QStringLiteral("Sign in with Google")}));
    EXPECT_EQ(signInButtonPresentation(true), (SignInButtonPresentation{false, true, QStringLiteral("Signing in...")}));
}

TEST_F(SignInButton, IgnoresClicksWhileLoading)
{
    GoogleSignInButton button;
    button.resize(296, button.sizeHint().height());
    button.show();
    QSignalSpy clicks(&button, &GoogleSignInButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks.count(), 1);

    button.setLoading(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("Signing in..."));
    EXPECT_TRUE(button.findChild<ActivitySpinner *>()->isVisible());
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
    EXPECT_EQ(button.maximumWidth(), QWIDGETSIZE_MAX);
}
