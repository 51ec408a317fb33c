// The tray's flame: its geometry, its drawing, and the status item redrawing it on
// every focus level and when the desktop turns light or dark.
#include "app/MenuBarIcon.h"
#include "app/StatusBarController.h"

#include "FakeAuthManager.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

using namespace tamlo;
using namespace tamlo::test;

namespace {

void expectNear(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), 1e-9);
    EXPECT_NEAR(actual.top(), expected.top(), 1e-9);
    EXPECT_NEAR(actual.right(), expected.right(), 1e-9);
    EXPECT_NEAR(actual.bottom(), expected.bottom(), 1e-9);
}

// The desktop's look, switched by the test as a person switches their desktop.
class FakeDesktopAppearance final : public DesktopAppearance
{
public:
    ColorScheme colorScheme() const override { return scheme; }
    void set(ColorScheme next)
    {
        scheme = next;
        emit colorSchemeChanged();
    }
    ColorScheme scheme = ColorScheme::noPreference;
};

} // namespace

TEST(MenuBarFlame, TheOutlineIsScaledTo16Point2AndCentred)
{
    // In the 18-point icon: the tip at (12, 2) of the grid, widest from 7 to 17, the
    // bottom at 22; 0.675 per unit plus the 0.9 margin.
    const QPainterPath path = menuBarFlamePath(QRectF(0, 0, 18, 18));
    expectNear(path.boundingRect(),
               QRectF(QPointF(0.9 + 7 * 0.675, 0.9 + 2 * 0.675), QPointF(0.9 + 17 * 0.675, 0.9 + 22 * 0.675)));
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_NEAR(path.elementAt(0).x, 0.9 + 12 * 0.675, 1e-9);
    EXPECT_NEAR(path.elementAt(0).y, 0.9 + 2 * 0.675, 1e-9);
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);

    // In another rectangle it keeps its size and stays centred.
    const QRectF wide(10, 20, 30, 20);
    const QRectF bounds = menuBarFlamePath(wide).boundingRect();
    EXPECT_NEAR(bounds.width(), 10 * 0.675, 1e-9);
    EXPECT_NEAR(bounds.height(), 20 * 0.675, 1e-9);
    EXPECT_NEAR(bounds.center().x(), wide.center().x(), 1e-9);
    EXPECT_NEAR(bounds.top(), 20 + (20 - 16.2) / 2 + 2 * 0.675, 1e-9);
}

TEST(MenuBarFlame, DrawsInTheForegroundColourAndNothingWithoutAPainter)
{
    const QImage image = menuBarFlameImage(Qt::white, 2.0);
    EXPECT_EQ(image.size(), QSize(36, 36));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
    EXPECT_EQ(image.pixelColor(18, 22), QColor(Qt::white)); // inside the flame
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);           // outside it
    EXPECT_EQ(image.pixelColor(18, 1).alpha(), 0);          // above the tip

    QPainter inactive;
    EXPECT_FALSE(drawMenuBarFlame(inactive, QRectF(0, 0, 18, 18), Qt::black));
}

namespace {

class StatusBarControllerTest : public ViewTest
{
protected:
    FakeFocusEngine engine;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeAuthManager auth;
    QMenu mainMenu;
};

} // namespace

TEST_F(StatusBarControllerTest, TheFlameIsRedrawnOnEveryLevelAndLooksTheSame)
{
    QAction *quit = mainMenu.addAction("Quit Tamlo");
    quit->setMenuRole(QAction::QuitRole);
    StatusBarController controller(
        &auth, &engine, scheduler, &mainMenu, [] { return new QWidget; }, Qt::white);
    EXPECT_EQ(controller.statusItem()->toolTip(), "Tamlo");
    EXPECT_EQ(controller.statusItem()->contextMenu(), &mainMenu);
    EXPECT_EQ(controller.iconUpdateCount(), 0);
    EXPECT_FALSE(controller.applicationMenu());

    // The current level arrives on the next turn, with the menu.
    scheduler.runDue();
    EXPECT_EQ(controller.iconUpdateCount(), 1);
    ASSERT_TRUE(controller.applicationMenu());
    EXPECT_TRUE(controller.applicationMenu()->menu()->actions().contains(quit)); // Ctrl+Q in the popup
    const QImage idle = controller.statusItem()->icon().pixmap(QSize(18, 18), 2.0).toImage();

    for (const FocusLevel level : {FocusLevel::warmUp, FocusLevel::deep3, FocusLevel::deep3, FocusLevel::idle})
        engine.setFocusLevel(level);
    EXPECT_EQ(controller.iconUpdateCount(), 5);
    EXPECT_EQ(controller.statusItem()->icon().pixmap(QSize(18, 18), 2.0).toImage(), idle);
}

TEST_F(StatusBarControllerTest, TheFlameFollowsTheDesktopTurningDarkOrLight)
{
    using Scheme = DesktopAppearance::ColorScheme;
    FakeDesktopAppearance appearance;
    StatusBarController controller(
        &auth, &engine, scheduler, &mainMenu, [] { return new QWidget; }, QColor(Qt::darkBlue), &appearance);
    scheduler.runDue();
    const auto flameColour = [&] {
        return controller.statusItem()->icon().pixmap(QSize(18, 18), 2.0).toImage().pixelColor(18, 22);
    };
    // No preference stated: the desktop's text colour read at start.
    EXPECT_EQ(flameColour(), QColor(Qt::darkBlue));

    const struct
    {
        Scheme scheme;
        QColor colour;
    } rows[] = {
        {Scheme::dark, Qt::white},
        {Scheme::light, Qt::black},
        {Scheme::dark, Qt::white},
        {Scheme::noPreference, Qt::darkBlue},
    };
    int updates = controller.iconUpdateCount();
    for (const auto &row : rows) {
        appearance.set(row.scheme);
        EXPECT_EQ(controller.iconUpdateCount(), ++updates);
        EXPECT_EQ(controller.foreground(), row.colour);
        EXPECT_EQ(flameColour(), row.colour);
    }
}
