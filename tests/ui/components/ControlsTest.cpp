// The kit's controls: buttons, the owner-held switch, text fields, elided labels,
// the focus ring's rule and the card's own stroke.
#include "ViewTest.h"
#include "ui/components/ControlButton.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextField.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/Typography.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace tamlo;

namespace {

using Controls = test::ViewTest;

// Mouse click, Space and Return each emit clicked once. After the button is disabled, neither the
// mouse nor Return adds to the count.
TEST_F(Controls, AButtonIsPressedByClickSpaceAndReturnButNotWhileDisabled)
{
    ControlButton button(QStringLiteral("Accept"), ControlButton::Style::borderedProminent, ControlButton::Size::small);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::keyClick(&button, Qt::Key_Return);
    // Waits until the spy holds three clicks. If they never arrive, qWaitFor returns false after
    // its default timeout and the test stops here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() == 3; }));
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    QTest::keyClick(&button, Qt::Key_Return);
    // A fixed wait gives any late click from the disabled button time to arrive before the count
    // is checked again.
    QTest::qWait(50);
    EXPECT_EQ(clicks.size(), 3);
    // Only the keyboard moves focus onto a button.
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
    // A wider title makes a wider button.
    const int narrow = button.sizeHint().width();
    button.setText(QStringLiteral("Accept all requests"));
    EXPECT_GT(button.sizeHint().width(), narrow);
}

// The switch only asks for a change. A click emits toggleRequested with the opposite of isOn, and
// isOn itself changes only through setOn, which the owner calls.
TEST_F(Controls, TheSwitchAsksForTheOtherValueAndShowsOnlyWhatItIsGiven)
{
    ToggleSwitch toggle(QStringLiteral("Share location with friends"));
    toggle.show();
    QSignalSpy requests(&toggle, &ToggleSwitch::toggleRequested);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toBool(), true);
    EXPECT_FALSE(toggle.isOn());
    // Once the owner has set it on, Space requests false, yet the switch keeps showing on because
    // nobody has answered the request.
    toggle.setOn(true);
    QTest::keyClick(&toggle, Qt::Key_Space);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1][0].toBool(), false);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_TRUE(toggle.isCheckable());

    // A screen reader's toggle action asks the same way.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The accessible toggle action uses the same request path. It asks for false, the other value
    // of the current on state, and leaves isOn true.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2][0].toBool(), false);
    EXPECT_TRUE(toggle.isOn());
}

// Elision changes only shownText, while text keeps the full string. At 120 pixels wide the shown
// text ends in an ellipsis (U+2026). The minimum hint stays under 30 so layouts may shrink the
// label, and the size hint measures the whole text, so resizing to it shows the name unshortened.
TEST_F(Controls, AnElidedLabelKeepsItsWholeText)
{
    const QString name = QStringLiteral("Maximiliane ").repeated(20);
    TextLabel label(name, systemFont(14));
    label.setElided();
    label.resize(120, label.sizeHint().height());
    EXPECT_EQ(label.text(), name);
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026)));
    EXPECT_LT(label.minimumSizeHint().width(), 30);
    EXPECT_GT(label.sizeHint().width(), 120);
    label.resize(label.sizeHint());
    EXPECT_EQ(label.shownText(), name);
}

// showsFocusRing takes the reason focus arrived and whether the ring was showing before. Tab,
// backtab and shortcut turn it on; mouse and other reasons turn it off. Window activation and
// popups keep the previous state.
TEST_F(Controls, TheFocusRingShowsForKeyboardFocusOnly)
{
    const struct
    {
        Qt::FocusReason reason;
        bool before;
        bool after;
    } cases[]{
        {Qt::TabFocusReason, false, true},           {Qt::BacktabFocusReason, false, true},
        {Qt::ShortcutFocusReason, false, true},      {Qt::MouseFocusReason, true, false},
        {Qt::OtherFocusReason, true, false},         {Qt::ActiveWindowFocusReason, true, true},
        {Qt::ActiveWindowFocusReason, false, false}, {Qt::PopupFocusReason, true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(showsFocusRing(c.reason, c.before), c.after) << int(c.reason) << c.before;
}

// The field's placeholder doubles as its accessible name and is painted in the muted text colour.
TEST_F(Controls, TextFieldsAndCardsTakeTheirColours)
{
    TextField field(QStringLiteral("Enter code"), systemFont(12, FontWeight::regular, FontDesign::monospaced));
    EXPECT_EQ(field.placeholderText(), "Enter code");
    EXPECT_EQ(field.accessibleName(), "Enter code");
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), Theme::textMuted());

    TamloCard card;
    EXPECT_EQ(card.currentAppearance().strokeColor, Theme::borderSubtle());
    card.setStrokeColor(withOpacity(Theme::accent(), 0.12));
    EXPECT_EQ(card.currentAppearance().strokeColor, withOpacity(Theme::accent(), 0.12));
    // An invalid QColor clears the override, so the card's stroke falls back to the subtle border
    // colour.
    card.setStrokeColor(QColor());
    EXPECT_EQ(card.currentAppearance().strokeColor, Theme::borderSubtle());
}

} // namespace
