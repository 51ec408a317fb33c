/*
 * Tests the sign-in view against a fake auth manager. A table checks the pure mapping from a
 * loading flag and an optional error to what the view presents. The widget tests click the real
 * button or call the fake's setters, then read the button, the spinner inside it and the error
 * label. The fixture holds the fake and the view built on it and shows the view before each test.
 */
#include "ui/popover/LoginView.h"

#include "FakeAuthManager.h"
#include "ViewTest.h"
#include "ui/components/ActivitySpinner.h"
#include "ui/components/GoogleSignInButton.h"
#include "ui/components/TextLabel.h"

#include <QTest>
#include <QTextDocument>

using namespace tamlo;

namespace {

// Declares auth before view, so the fake is built first and destroyed last, and the view never
// holds a dangling pointer to it.
class Login : public test::ViewTest
{
protected:
    // Showing the view lets the layout give its widgets real geometry, which the layout test
    // compares.
    void SetUp() override { view.show(); }

    // Sends a real press and release at the button's centre; a disabled button does not react to
    // it, which the repeat click in ClickStartsTheSignInOnce relies on.
    void click() { QTest::mouseClick(view.signInButton(), Qt::LeftButton, {}, view.signInButton()->rect().center()); }
    bool errorShown() const
    {
        // The label can sit in a container that is hidden as a whole, so both the label and its
        // parent must be visible relative to the view.
        return view.errorLabel()->isVisibleTo(&view) && view.errorLabel()->parentWidget()->isVisibleTo(&view);
    }
    bool spinnerShown() const { return view.signInButton()->findChild<ActivitySpinner *>()->isVisibleTo(&view); }
    // What the error's tooltip shows: Qt takes a tooltip that looks like markup for
    // markup, so this is the text as the tooltip renders it.
    QString shownToolTip() const
    {
        QString tip = view.errorLabel()->toolTip();
        // Plain text renders as it is; anything Qt takes for markup is parsed, so a tooltip of "a
        // &amp; b" reads back as "a & b".
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    }

    test::FakeAuthManager auth;
    LoginView view{&auth};
};

} // namespace

TEST_F(Login, MapsTheSignInStateToWhatItShows)
{
    const QString signIn = QStringLiteral("Sign in with Google");
    const QString signingIn = QStringLiteral("Signing in...");
    const QString failed = QStringLiteral("Sign-in was cancelled");
    struct Case
    {
        bool loading;
        std::optional<QString> error;
        LoginPresentation expected;
    };
    // Loading decides the state even when an error is present. An empty error string is still a
    // present optional, so it counts as failed: presence, not content, picks the row.
    const Case cases[] = {
        {false, std::nullopt, {LoginState::idle, true, false, signIn, std::nullopt}},
        {true, std::nullopt, {LoginState::signingIn, false, true, signingIn, std::nullopt}},
        {false, failed, {LoginState::failed, true, false, signIn, failed}},
        // An error left over while a new sign-in runs still shows; the manager clears it.
        {true, failed, {LoginState::signingIn, false, true, signingIn, failed}},
        {false, QString(), {LoginState::failed, true, false, signIn, QString()}},
    };
    // Streaming the loading flag into the failure message tells apart the rows that share an
    // error.
    for (const Case &c : cases)
        EXPECT_EQ(loginPresentation(c.loading, c.error), c.expected) << c.loading;
}

TEST_F(Login, KeepsItsFrameWhateverTheHost)
{
    EXPECT_EQ(view.size(), QSize(LoginView::kWidth, LoginView::kHeight));
    // Equal minimum and maximum sizes leave a host layout nothing to stretch.
    EXPECT_EQ(view.minimumSize(), view.maximumSize());
}

TEST_F(Login, IdleShowsTheButtonAndNoError)
{
    EXPECT_TRUE(view.signInButton()->isEnabled());
    EXPECT_EQ(view.signInButton()->text(), QStringLiteral("Sign in with Google"));
    EXPECT_FALSE(spinnerShown());
    EXPECT_FALSE(errorShown());
}

TEST_F(Login, ClickStartsTheSignInOnce)
{
    click();
    EXPECT_EQ(auth.signInCalls, 1);
    EXPECT_FALSE(view.signInButton()->isEnabled());
    EXPECT_TRUE(spinnerShown());
    EXPECT_EQ(view.signInButton()->text(), QStringLiteral("Signing in..."));
    // While signing in the button is disabled, so this click must leave the count at 1.
    click();
    EXPECT_EQ(auth.signInCalls, 1);
}

TEST_F(Login, FailureShowsTheErrorAndASecondClickClearsIt)
{
    click();
    auth.setLoading(false);
    auth.setErrorMessage(QStringLiteral("Sign-in was cancelled"));
    EXPECT_TRUE(view.signInButton()->isEnabled());
    EXPECT_FALSE(spinnerShown());
    ASSERT_TRUE(errorShown());
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Sign-in was cancelled"));

    // A new attempt counts as call 2, and its spinner replaces the error.
    click();
    EXPECT_EQ(auth.signInCalls, 2);
    EXPECT_FALSE(errorShown());
    EXPECT_TRUE(spinnerShown());
}

TEST_F(Login, LongErrorWrapsBelowWithoutMovingAnythingAbove)
{
    const QRect buttonBefore = view.signInButton()->geometry();
    auth.setErrorMessage(QStringLiteral("Failed to start Google sign in: The network connection was lost before "
                                        "the sign-in page could open, and then it was lost again."));
    // Lets Qt run the layout that the new text queues before any geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.signInButton()->geometry(), buttonBefore);
    EXPECT_TRUE(view.errorLabel()->wordWrap());
    EXPECT_TRUE(view.errorLabel()->alignment() & Qt::AlignHCenter);
    // More lines than fit above the bottom padding: cut with an ellipsis, whole in
    // the tooltip and for screen readers.
    EXPECT_GE(view.errorLabel()->text().count(u'\n'), 1);
    EXPECT_TRUE(view.errorLabel()->text().endsWith(QChar(0x2026)));
    // The label's bottom edge in view coordinates must stay at least 32 above the view's bottom,
    // which is the bottom padding.
    EXPECT_LE(view.errorLabel()->mapTo(&view, QPoint(0, view.errorLabel()->height())).y(), view.height() - 32);
    EXPECT_TRUE(shownToolTip().endsWith("lost again."));
    // The accessible name carries the whole message, not the cut text.
    EXPECT_EQ(view.errorLabel()->accessibleName(), shownToolTip());
    // The error starts 32 below the button: the stack's spacing and its own padding.
    const QPoint errorTop = view.errorLabel()->mapTo(&view, QPoint(0, 0));
    // QRect::bottom() is top + height - 1, so the + 1 gives the first row below the button. With a
    // bottom of 199 the gap is measured from 200.
    EXPECT_EQ(errorTop.y() - (buttonBefore.bottom() + 1), 32);
}

TEST_F(Login, ErrorTextIsNeverMarkup)
{
    const QString outside = QStringLiteral("<b>bold</b> <img src=\"x\"> & co");
    auth.setErrorMessage(outside);
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.errorLabel()->text(), outside);
    // The tooltip shows the text as it came, tags and all, and readers get it plain.
    EXPECT_EQ(shownToolTip(), outside);
    EXPECT_EQ(view.errorLabel()->accessibleName(), outside);
    EXPECT_EQ(view.errorLabel()->accessibleDescription(), outside);
}
