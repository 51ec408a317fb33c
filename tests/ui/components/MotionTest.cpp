#include "ui/components/Motion.h"

#include "ui/components/CrossFade.h"

#include "FakeDesktopAppearance.h"
#include "MotionClock.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

using namespace tamlo;

TEST(Spring, StartsWhereItIsAndSettlesOnTheTarget)
{
    const Spring springs[] = {{0.8, 0.75}, {1.0, 0.7}, {0.45, 0.88}, {0.55, 1.0}, {0.5, 1.6}};
    for (const Spring &spring : springs) {
        SCOPED_TRACE(testing::Message() << spring.response() << " / " << spring.dampingFraction());
        EXPECT_NEAR(spring.displacement(0, 35, 0), 35, 1e-9);
        EXPECT_NEAR(spring.velocity(0, 35, 12), 12, 1e-9);
        const double settle = spring.settlingTime(35, 0, 0.035);
        EXPECT_GT(settle, 0);
        EXPECT_LT(settle, 5);
        for (double t = settle; t < settle + 2; t += 0.05)
            EXPECT_LE(std::fabs(spring.displacement(t, 35, 0)), 0.035) << t;
    }
}

TEST(Spring, UnderdampedOvershootsAndCriticalDoesNot)
{
    const auto lowest = [](const Spring &spring) {
        double low = 1.0;
        for (double t = 0; t < 3; t += 0.005)
            low = std::min(low, spring.displacement(t, 1.0, 0));
        return low;
    };
    EXPECT_LT(lowest(Spring(0.8, 0.75)), -0.005);
    EXPECT_GE(lowest(Spring(0.55, 1.0)), -1e-9);
    EXPECT_GE(lowest(Spring(0.5, 1.6)), -1e-9);
}

TEST(Spring, VelocityMatchesTheMotion)
{
    const Spring spring(0.8, 0.75);
    for (double t : {0.05, 0.2, 0.6}) {
        const double h = 1e-5;
        const double slope = (spring.displacement(t + h, 40, -10) - spring.displacement(t - h, 40, -10)) / (2 * h);
        EXPECT_NEAR(spring.velocity(t, 40, -10), slope, 1e-3) << t;
    }
}

TEST(Motion, WithoutAnimationsValuesJumpToTheirTargets)
{
    Motion::setAnimationsEnabled(false);
    SpringValue spring(0);
    int springSignals = 0;
    QObject::connect(&spring, &SpringValue::valueChanged, [&] { ++springSignals; });
    spring.animateTo(75, Spring(1.0, 0.7));
    EXPECT_EQ(spring.value(), 75);
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(springSignals, 1);

    TweenValue tween(0);
    tween.animateTo(1, Motion::quickMs, Motion::easeOut());
    EXPECT_EQ(tween.value(), 1);
    EXPECT_FALSE(tween.isMoving());
    Motion::setAnimationsEnabled(true);
}

TEST(Motion, AnimatedValuesStartFromWhereTheyAre)
{
    Motion::setAnimationsEnabled(true);
    SpringValue spring(10);
    spring.animateTo(80, Spring(0.8, 0.75));
    EXPECT_TRUE(spring.isMoving());
    EXPECT_EQ(spring.target(), 80);
    EXPECT_NEAR(spring.value(), 10, 1e-9);
    spring.setValue(5);
    EXPECT_FALSE(spring.isMoving());
    EXPECT_EQ(spring.value(), 5);
}

TEST(Motion, CurvesEaseAsNamed)
{
    const QEasingCurve inOut = Motion::easeInOut();
    EXPECT_NEAR(inOut.valueForProgress(0.5), 0.5, 1e-3);
    EXPECT_LT(inOut.valueForProgress(0.2), 0.2);
    const QEasingCurve out = Motion::easeOut();
    EXPECT_GT(out.valueForProgress(0.2), 0.2);
    EXPECT_NEAR(out.valueForProgress(1.0), 1.0, 1e-9);
}

// A fold takes its state at once while its column is not on screen; on screen it
// moves from where it is, the block kept in the layout until it is closed all the way.
TEST(Motion, AFoldMovesOnlyOnScreenAndAClosedBlockLeavesTheLayout)
{
    Motion::setAnimationsEnabled(true);
    const auto restore = qScopeGuard([] { Motion::setAnimationsEnabled(false); });
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *block = new QLabel(QStringLiteral("Details"), &column);
    block->setMinimumHeight(0);
    layout->addWidget(block);
    FoldReveal fold(block, Spring(0.45, 0.88));
    EXPECT_FALSE(block->isVisibleTo(&column));

    fold.setOpen(true); // the view is still being made
    EXPECT_FALSE(fold.isMoving());
    EXPECT_EQ(fold.fraction(), 1);
    EXPECT_TRUE(block->isVisibleTo(&column));
    EXPECT_EQ(block->maximumHeight(), QWIDGETSIZE_MAX);

    column.show();
    fold.setOpen(false);
    EXPECT_TRUE(fold.isMoving());
    EXPECT_FALSE(fold.isOpen());
    EXPECT_EQ(fold.fraction(), 1); // it folds away from where it was
    EXPECT_TRUE(block->isVisibleTo(&column));

    // Without animations a change on screen is immediate, and closed is out of the layout.
    Motion::setAnimationsEnabled(false);
    fold.setOpen(true);
    fold.setOpen(false);
    EXPECT_EQ(fold.fraction(), 0);
    EXPECT_FALSE(block->isVisibleTo(&column));
    fold.setOpen(true);
    EXPECT_TRUE(block->isVisibleTo(&column));
    EXPECT_EQ(block->maximumHeight(), QWIDGETSIZE_MAX);
}

// Frames come from the injected clock: a motion goes its way as time passes, lands
// exactly on its target, and no frame runs once nothing moves.
TEST(Motion, ValuesMoveOnTheInjectedClockAndStopWhenThere)
{
    test::MotionClock motion;
    TweenValue tween(0);
    tween.animateTo(100, 300, QEasingCurve(QEasingCurve::Linear));
    EXPECT_TRUE(tween.isMoving());
    EXPECT_EQ(Motion::movingCount(), 1);
    EXPECT_EQ(motion.pendingFrames(), 1);
    motion.advance(0.15);
    EXPECT_NEAR(tween.value(), 50, 4);
    motion.advance(0.2);
    EXPECT_EQ(tween.value(), 100);
    EXPECT_FALSE(tween.isMoving());

    SpringValue spring(0);
    spring.animateTo(10, Spring(0.4, 0.8));
    motion.advance(0.1);
    EXPECT_GT(spring.value(), 0);
    EXPECT_LT(spring.value(), 10);
    motion.advance(3);
    EXPECT_EQ(spring.value(), 10);
    EXPECT_EQ(Motion::movingCount(), 0);
    EXPECT_EQ(motion.pendingFrames(), 0);
}

// A motion belongs to its view's screen time: started while the view is hidden it
// takes its end at once; running when the view leaves the screen, it ends there.
TEST(Motion, AValueMovesOnlyWhileItsViewIsOnScreen)
{
    test::MotionClock motion;
    QWidget view;
    TweenValue tween(0, &view);
    tween.animateTo(1, 300, Motion::easeOut());
    EXPECT_FALSE(tween.isMoving());
    EXPECT_EQ(tween.value(), 1);

    view.show();
    tween.animateTo(0, 300, Motion::easeOut());
    EXPECT_TRUE(tween.isMoving());
    motion.advance(0.1);
    EXPECT_GT(tween.value(), 0);
    view.hide();
    EXPECT_FALSE(tween.isMoving());
    EXPECT_EQ(tween.value(), 0);
    EXPECT_EQ(motion.pendingFrames(), 0);

    // A view given in place of the parent.
    QWidget other;
    other.show();
    SpringValue spring(0);
    spring.setView(&other);
    spring.animateTo(5, Spring(0.4, 0.8));
    EXPECT_TRUE(spring.isMoving());
    other.hide();
    EXPECT_EQ(spring.value(), 5);
}

// The desktop turning animations off ends what runs and makes every later change
// immediate; turning them on again brings motion back.
TEST(Motion, TheDesktopsReducedMotionTurnsAnimationsOff)
{
    test::MotionClock motion;
    test::FakeDesktopAppearance desktop;
    Motion::followDesktop(desktop);
    EXPECT_TRUE(Motion::animationsEnabled());
    TweenValue tween(0);
    tween.animateTo(1, 300, Motion::easeOut());
    EXPECT_TRUE(tween.isMoving());

    desktop.setReducesMotion(true);
    EXPECT_FALSE(Motion::animationsEnabled());
    EXPECT_FALSE(tween.isMoving());
    EXPECT_EQ(tween.value(), 1);
    tween.animateTo(0, 300, Motion::easeOut());
    EXPECT_EQ(tween.value(), 0);
    EXPECT_EQ(motion.pendingFrames(), 0);

    desktop.setReducesMotion(false);
    EXPECT_TRUE(Motion::animationsEnabled());
    tween.animateTo(1, 300, Motion::easeOut());
    EXPECT_TRUE(tween.isMoving());
}

namespace {

QWidget *solidBlock(const QColor &colour, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setAutoFillBackground(true);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, colour);
    block->setPalette(palette);
    block->setGeometry(0, 0, 80, 60);
    return block;
}

} // namespace

// A cross-fade shows pictures: what left fades out as a picture of what came fades
// in. The new content is live all along (it takes the focus, the screen reader sees
// it); a change of it during the fade shows once the fade ends, when it is drawn
// itself again. The focus coming into it, a hidden surface and animations turned
// off all end the fade at once.
TEST(CrossFade, FadesPicturesOverTheLiveNewContentAndEndsOnIt)
{
    test::MotionClock motion;
    QWidget surface;
    surface.resize(80, 60);
    QPalette black = surface.palette();
    black.setColor(QPalette::Window, Qt::black);
    surface.setPalette(black);
    surface.setAutoFillBackground(true);
    QWidget *leaving = solidBlock(Qt::red, &surface);
    QWidget *entering = solidBlock(Qt::blue, &surface);
    auto *field = new QLineEdit(entering);
    field->setGeometry(0, 0, 40, 20);
    entering->hide();
    auto *fade = new CrossFade(&surface, 300, Motion::easeInOut());
    surface.show();
    surface.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&surface));
    const auto shown = [&] { return surface.grab().toImage().pixelColor(60, 45); };
    EXPECT_EQ(shown(), QColor(Qt::red));

    const auto change = [&](QWidget *from, QWidget *to) {
        if (!fade->capture(from))
            return false;
        from->hide();
        to->show();
        fade->start(to);
        return true;
    };
    ASSERT_TRUE(change(leaving, entering));
    EXPECT_TRUE(fade->isFading());
    EXPECT_TRUE(fade->drawsPictureOf(entering));
    EXPECT_FALSE(fade->drawsPictureOf(leaving));
    EXPECT_EQ(shown(), QColor(Qt::red)); // nothing of the new content yet
    EXPECT_TRUE(field->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->state().invisible);

    motion.advance(0.15);
    const QColor halfway = shown();
    EXPECT_GT(halfway.red(), 30);
    EXPECT_GT(halfway.blue(), 60);
    EXPECT_EQ(halfway.green(), 0);
    // The content changes mid-way: the picture taken at the first frame stays.
    QPalette green = entering->palette();
    green.setColor(QPalette::Window, Qt::green);
    entering->setPalette(green);
    motion.advance(0.05);
    EXPECT_EQ(shown().green(), 0);
    EXPECT_GT(shown().blue(), halfway.blue());
    motion.advance(0.2);
    EXPECT_FALSE(fade->isFading());
    EXPECT_FALSE(fade->drawsPictureOf(entering));
    EXPECT_FALSE(entering->graphicsEffect());
    EXPECT_EQ(shown(), QColor(Qt::green));
    EXPECT_EQ(motion.pendingFrames(), 0);

    // The focus comes into the new content: it is drawn at once.
    ASSERT_TRUE(change(entering, leaving));
    motion.advance(0.05);
    ASSERT_TRUE(change(leaving, entering));
    motion.advance(0.05);
    EXPECT_TRUE(fade->drawsPictureOf(entering));
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(fade->isFading());
    EXPECT_EQ(shown(), QColor(Qt::green));

    // Hidden mid-way: the end at once.
    ASSERT_TRUE(change(entering, leaving));
    motion.advance(0.05);
    surface.hide();
    EXPECT_FALSE(fade->isFading());
    EXPECT_FALSE(fade->drawsPictureOf(leaving));
    EXPECT_EQ(motion.pendingFrames(), 0);

    // Animations off: no fade at all.
    surface.show();
    Motion::setAnimationsEnabled(false);
    EXPECT_FALSE(change(leaving, entering));
    EXPECT_FALSE(fade->isFading());
}
