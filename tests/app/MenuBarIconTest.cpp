// The tray's flame: its geometry (it fills the tray's slot), its drawing (on dark and
// light panels alike when the desktop states no look), and the status item
// redrawing it on every focus level and when the desktop turns light or dark, its
// title and tooltip saying the session's level, and the clicks on it.
#include "app/MenuBarIcon.h"
#include "app/QtStatusItem.h"
#include "app/StatusBarController.h"

#include "FakeAuthManager.h"
#include "FakeDesktopAppearance.h"
#include "FakeFocusEngine.h"
#include "FakeStatusItem.h"
#include "ManualScheduler.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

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

} // namespace

TEST(MenuBarFlame, TheOutlineFillsTheSlotAndIsCentred)
{
    // In a 22-pixel slot: 92 % of its height, half as wide, centred; the tip on top.
    const QPainterPath path = menuBarFlamePath(QRectF(0, 0, 22, 22));
    const double height = 22 * kMenuBarFlameFill;
    expectNear(path.boundingRect(), QRectF(11 - height / 4, 11 - height / 2, height / 2, height));
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_NEAR(path.elementAt(0).x, 11, 1e-9);
    EXPECT_NEAR(path.elementAt(0).y, 11 - height / 2, 1e-9);
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);

    // A taller slot (22 x 26): the flame grows with it, centred.
    const QRectF slot(10, 20, 22, 26);
    const QRectF bounds = menuBarFlamePath(slot).boundingRect();
    EXPECT_NEAR(bounds.height(), 26 * kMenuBarFlameFill, 1e-9);
    EXPECT_NEAR(bounds.width(), 13 * kMenuBarFlameFill, 1e-9);
    EXPECT_NEAR(bounds.center().x(), slot.center().x(), 1e-9);
    EXPECT_NEAR(bounds.center().y(), slot.center().y(), 1e-9);
}

namespace {

// WCAG's contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// The rows an opaque pixel of the image is on.
int opaqueRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

} // namespace

TEST(MenuBarFlame, FillsEverySizeATrayAsksFor)
{
    const QIcon icon = menuBarIcon(QColor(Qt::white));
    EXPECT_TRUE(icon.isMask());
    // An XEmbed tray's 22 x 26 slot and the sizes StatusNotifier hosts ask for.
    for (const QSize slot : {QSize(22, 26), QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)}) {
        const QImage image = icon.pixmap(slot).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(opaqueRows(image), int(0.85 * std::min(slot.width(), slot.height()))) << slot.width();
    }
}

TEST(MenuBarFlame, WithoutAStatedLookTheFlameReadsOnDarkAndLightPanels)
{
    const QImage image = menuBarFlameImage(22, std::nullopt);
    // The body in the middle, the rim the darkest opaque pixel of the widest row.
    const QColor body = image.pixelColor(11, 14);
    QColor rim = body;
    for (int x = 0; x < 22; ++x) {
        const QColor pixel = image.pixelColor(x, 14);
        if (pixel.alpha() == 255 && pixel.lightness() < rim.lightness())
            rim = pixel;
    }
    EXPECT_EQ(body, kMenuBarFlameBody);
    for (const QColor dark : {QColor(0x1e, 0x1e, 0x1e), QColor(0x2b, 0x2b, 0x2b), QColor(0x3c, 0x3f, 0x41)})
        EXPECT_GE(contrast(body, dark), 4.5) << dark.name().toStdString();
    for (const QColor light : {QColor(0xdf, 0xdf, 0xdf), QColor(0xf2, 0xf2, 0xf2), QColor(Qt::white)})
        EXPECT_GE(contrast(rim, light), 4.5) << light.name().toStdString();
    // Not a mask: a desktop that tints symbolic icons would lose the two tones.
    EXPECT_FALSE(menuBarIcon(std::nullopt).isMask());
}

TEST(MenuBarFlame, DrawsInTheForegroundColourAndNothingWithoutAPainter)
{
    const QImage image = menuBarFlameImage(36, QColor(Qt::white));
    EXPECT_EQ(image.size(), QSize(36, 36));
    EXPECT_EQ(image.pixelColor(18, 22), QColor(Qt::white)); // inside the flame
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);           // outside it
    EXPECT_EQ(image.pixelColor(18, 0).alpha(), 0);          // above the tip

    QPainter inactive;
    EXPECT_FALSE(drawMenuBarFlame(inactive, QRectF(0, 0, 18, 18), QColor(Qt::black)));
}

namespace {

class StatusBarControllerTest : public ViewTest
{
protected:
    std::unique_ptr<StatusBarController> makeController(DesktopAppearance *appearance = nullptr)
    {
        auto item = std::make_unique<FakeStatusItem>();
        tray = item.get();
        return std::make_unique<StatusBarController>(
            &auth, &engine, scheduler, &mainMenu, [] { return new QWidget; }, appearance, std::move(item));
    }
    QImage trayImage(QSize size) const { return QtStatusItem::iconOf(tray->icon()).pixmap(size).toImage(); }

    FakeFocusEngine engine;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeAuthManager auth;
    QMenu mainMenu;
    FakeStatusItem *tray = nullptr;
};

} // namespace

TEST_F(StatusBarControllerTest, TheFlameIsRedrawnOnEveryLevelAndLooksTheSame)
{
    QAction *quit = mainMenu.addAction("Quit Tamlo");
    quit->setMenuRole(QAction::QuitRole);
    const auto controller = makeController();
    EXPECT_EQ(controller->statusItem(), tray);
    EXPECT_EQ(tray->toolTip(), "Tamlo");
    EXPECT_EQ(tray->title(), "Tamlo");
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(controller->iconUpdateCount(), 0);
    EXPECT_FALSE(controller->applicationMenu());

    // The current level arrives on the next turn, with the menu.
    scheduler.runDue();
    EXPECT_EQ(controller->iconUpdateCount(), 1);
    ASSERT_TRUE(controller->applicationMenu());
    EXPECT_TRUE(controller->applicationMenu()->menu()->actions().contains(quit)); // Ctrl+Q in the popup
    const QImage idle = trayImage(QSize(22, 26));
    // Every size a panel asks for.
    QList<int> sides;
    for (const StatusItemImage &image : tray->icon()) {
        EXPECT_EQ(image.width, image.height);
        EXPECT_EQ(image.pixels.size(), image.width * image.height);
        sides << image.width;
    }
    EXPECT_EQ(sides, QList<int>(kMenuBarIconPixelSizes.begin(), kMenuBarIconPixelSizes.end()));

    // Each new level redraws it; the same level published again is no change.
    for (const FocusLevel level : {FocusLevel::warmUp, FocusLevel::deep3, FocusLevel::deep3, FocusLevel::idle})
        engine.setFocusLevel(level);
    EXPECT_EQ(controller->iconUpdateCount(), 4);
    EXPECT_EQ(trayImage(QSize(22, 26)), idle);
    // The same flame: the panel hears of no new icon.
    EXPECT_EQ(tray->iconChanges, 1);
}

TEST_F(StatusBarControllerTest, TheTitleAndToolTipNameOnlyTheProgramWhateverTheSession)
{
    const auto controller = makeController();
    scheduler.runDue();
    const int titles = tray->titleChanges;
    const int toolTips = tray->toolTipChanges;

    const struct
    {
        bool active;
        FocusLevel level;
        double seconds;
    } steps[]{{true, FocusLevel::warmUp, 19 * 60 + 13},
              {true, FocusLevel::deep1, 50 * 60 + 20},
              {true, FocusLevel::deep3, 95 * 60},
              {false, FocusLevel::idle, 0}};
    for (const auto &step : steps) {
        engine.setSessionActive(step.active);
        engine.setFocusLevel(step.level);
        engine.setActiveSeconds(step.seconds);
        engine.setElapsedSeconds(step.seconds);
        EXPECT_EQ(tray->toolTip(), "Tamlo") << step.seconds;
        EXPECT_EQ(tray->title(), "Tamlo") << step.seconds;
    }
    EXPECT_EQ(tray->titleChanges, titles);
    EXPECT_EQ(tray->toolTipChanges, toolTips);
}

TEST_F(StatusBarControllerTest, ClicksOpenThePopoverAndTheMenuWhereThePanelSays)
{
    QAction *quit = mainMenu.addAction("Quit Tamlo");
    quit->setMenuRole(QAction::QuitRole);
    const auto controller = makeController();
    scheduler.runDue();
    ASSERT_TRUE(controller->applicationMenu());
    QWidget *popover = controller->applicationMenu()->menu();

    // The context click: the program's menu at the point the panel names.
    tray->activate(StatusItem::Activation::context, QPoint(400, 30));
    EXPECT_TRUE(mainMenu.isVisible());
    EXPECT_EQ(mainMenu.pos(), QPoint(400, 30));
    mainMenu.hide();
    EXPECT_FALSE(popover->isVisible());

    // The primary click toggles the popover below that point (a panel that names no
    // place for the item); the middle click does nothing.
    tray->activate(StatusItem::Activation::middleClick, QPoint(400, 5));
    EXPECT_FALSE(popover->isVisible());
    tray->activate(StatusItem::Activation::trigger, QPoint(400, 5));
    EXPECT_TRUE(popover->isVisible());
    EXPECT_GT(popover->y(), 5);
    EXPECT_LE(popover->x(), 400);
    EXPECT_GE(popover->x() + popover->width(), 400);
    controller->applicationMenu()->close();

    // From the keyboard: at the last click, or below the item where the panel says.
    controller->openPopoverWithKeyboard();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_LE(popover->x(), 400);
    EXPECT_GE(popover->x() + popover->width(), 400);
    controller->applicationMenu()->close();
    tray->placeOnScreen = QRect(380, 0, 24, 24);
    controller->openPopoverWithKeyboard();
    EXPECT_NEAR(popover->geometry().center().x(), tray->placeOnScreen.center().x(), 1);
    EXPECT_EQ(popover->y(), tray->placeOnScreen.bottom() + 1);
    controller->applicationMenu()->close();
}

TEST_F(StatusBarControllerTest, TheKeyboardOpensThePopoverAtTheTopRightBeforeAnyClick)
{
    const auto controller = makeController();
    scheduler.runDue();
    ASSERT_TRUE(controller->applicationMenu());
    QWidget *popover = controller->applicationMenu()->menu();
    controller->openPopoverWithKeyboard();
    ASSERT_TRUE(popover->isVisible());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(popover->geometry().right(), available.right());
    EXPECT_EQ(popover->y(), available.top() + 1); // below the point
    controller->applicationMenu()->close();
}

TEST_F(StatusBarControllerTest, TheFlameFollowsTheDesktopTurningDarkOrLight)
{
    using Scheme = DesktopAppearance::ColorScheme;
    FakeDesktopAppearance appearance;
    const auto controller = makeController(&appearance);
    scheduler.runDue();
    const auto flameColour = [&] { return trayImage(QSize(22, 22)).pixelColor(11, 14); };
    // No preference stated: the flame that reads on dark and light panels.
    EXPECT_EQ(controller->foreground(), std::nullopt);
    EXPECT_EQ(flameColour(), kMenuBarFlameBody);

    const struct
    {
        Scheme scheme;
        std::optional<QColor> foreground;
        QColor colour;
    } rows[] = {
        {Scheme::dark, QColor(Qt::white), Qt::white},
        {Scheme::light, QColor(Qt::black), Qt::black},
        {Scheme::dark, QColor(Qt::white), Qt::white},
        {Scheme::noPreference, std::nullopt, kMenuBarFlameBody},
    };
    int updates = controller->iconUpdateCount();
    for (const auto &row : rows) {
        appearance.set(row.scheme);
        EXPECT_EQ(controller->iconUpdateCount(), ++updates);
        EXPECT_EQ(controller->foreground(), row.foreground);
        EXPECT_EQ(flameColour(), row.colour);
    }
}
