// The kit's plain buttons and the update banner slot's motion.
#include "ui/components/Motion.h"
#include "ui/components/PlainButton.h"
#include "ui/components/UpdateBannerSlot.h"

#include "FakeUpdateBannerSource.h"
#include "ViewTest.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tamlo;

namespace {

// Adds nothing to test::ViewTest; it only gives these tests their name.
class KitControls : public test::ViewTest
{};

} // namespace

TEST_F(KitControls, APlainButtonShowsItsFocusRingOnlyForTheKeyboardAndEnterPressesIt)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Two stops, so Tab from the first has a second to move to.
    auto *first = new SymbolButton(QStringLiteral("xmark"), 12, Qt::white, QSize(24, 24), &window);
    auto *second = new SymbolButton(QStringLiteral("gearshape"), 12, Qt::white, QSize(24, 24), &window);
    column->addWidget(first);
    column->addWidget(second);
    window.show();
    window.activateWindow();
    // Focus and key events need the window active, so the test stops here if it never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(first, Qt::LeftButton);
    // Focus given with a mouse reason, as after a click, shows no ring.
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(first->showsFocusRing());
    // Tab moves focus to the second button with a keyboard reason, which turns its ring on.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->showsFocusRing());

    QSignalSpy clicked(second, &QAbstractButton::clicked);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(second, key);
    // One click for each of Return, Enter and Space.
    EXPECT_EQ(clicked.count(), 3);
}

// The window's one stop: Tab leaves the focus where it is, and shows the ring there.
TEST_F(KitControls, TabOnTheOnlyStopShowsItsRing)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *only = new SymbolButton(QStringLiteral("xmark"), 12, Qt::white, QSize(24, 24), &window);
    column->addWidget(only);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    only->setFocus(Qt::OtherFocusReason);
    // A focus reason other than the keyboard's shows no ring.
    ASSERT_FALSE(only->showsFocusRing());
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // Each pass starts from mouse focus, so the ring can come only from the key.
        only->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(only, key);
        EXPECT_TRUE(only->hasFocus());
        EXPECT_TRUE(only->showsFocusRing()) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        only->clearFocus();
    }
}

TEST_F(KitControls, TheBannerSpringsInAndOutAndIsGoneAfterwards)
{
    // The animation switch is global, so it is set here and turned off again at the end for the
    // tests that follow.
    Motion::setAnimationsEnabled(true);
    test::FakeUpdateBannerSource source;
    QWidget host;
    host.resize(400, 200);
    auto *slot = new UpdateBannerSlot(&source, QMargins(0, 8, 0, 8), &host);
    slot->setGeometry(0, 0, 400, 0);
    host.show();

    source.setHasAvailableUpdate(true);
    ASSERT_TRUE(slot->banner());
    EXPECT_LT(slot->height(), 52) << "it starts out of view";
    // 52 is the banner's 36 plus the slot's margin of 8 above and 8 below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slot->height() == 52; }, 3000)) << slot->height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return slot->banner()->graphicsEffect() == nullptr; }, 3000))
        << "no fading effect is left once it is in place";
    EXPECT_EQ(slot->banner()->geometry(), QRect(0, 8, 400, 36));

    // A QPointer turns null when the banner is deleted, which shows that the banner is removed
    // after it slides out.
    QPointer<QWidget> banner = slot->banner();
    source.setBannerDismissedThisSession(true);
    EXPECT_FALSE(slot->isBannerShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.isNull(); }, 3000));
    EXPECT_EQ(slot->height(), 0);
    Motion::setAnimationsEnabled(false);
}
