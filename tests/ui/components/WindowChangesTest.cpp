// The keyboard across windows: each kind of keyboard stop of the kit keeps its focus
// ring when another window takes the focus and gives it back (a window opened from
// the keyboard takes it with Tab's reason before it is active, as the tray's popover
// does); a window's first stop is its bar's selected tab; the focus given on
// activation shows the ring; a tab selected with Return is announced once, one
// selected with Space is left to the screen reader, and a window shown again says no
// earlier announcement; and Tab follows a page's layout
// whatever the order its controls were made in.
#include "ui/components/Announcement.h"
#include "ui/components/ControlButton.h"
#include "ui/components/PlainButton.h"
#include "ui/components/StatusStop.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/WindowFocus.h"

#include "HeardAnnouncements.h"
#include "KeyboardWalk.h"
#include "ViewTest.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class WindowChanges : public ViewTest
{
protected:
    // A window of one stop of each kind the kit makes.
    void makeWindow()
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        plain = new SymbolButton(QStringLiteral("gearshape"), 12, Qt::white, QSize(24, 24), window.get());
        plain->setAccessibleName(QStringLiteral("Plain"));
        card = new QWidget(window.get());
        card->setFixedSize(120, 60);
        card->setAccessibleName(QStringLiteral("Card"));
        StatusStop::attach(card, 8, false);
        toggle = new ToggleSwitch(QStringLiteral("Toggle"), window.get());
        control = new ControlButton(QStringLiteral("Control"), ControlButton::Style::bordered,
                                    ControlButton::Size::regular, window.get());
        for (QWidget *stop :
             {static_cast<QWidget *>(plain), card, static_cast<QWidget *>(toggle), static_cast<QWidget *>(control)})
            column->addWidget(stop);
        window->resize(300, 300);
        window->show();
        activate(window.get());
    }

    static void activate(QWidget *top)
    {
        QApplication::setActiveWindow(top);
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    }

    // Tab until stop has the focus (at least one press: the keyboard brings it there).
    void tabTo(QWidget *stop)
    {
        if (QApplication::focusWidget() == stop)
            QTest::keyClick(stop, Qt::Key_Tab);
        for (int press = 0; press < 10 && QApplication::focusWidget() != stop; ++press)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), stop);
    }

    std::unique_ptr<QWidget> window;
    SymbolButton *plain = nullptr;
    QWidget *card = nullptr;
    ToggleSwitch *toggle = nullptr;
    ControlButton *control = nullptr;
};

// Another window with one button.
std::unique_ptr<QWidget> otherWindow(Qt::WindowFlags flags)
{
    auto other = std::make_unique<QWidget>(nullptr, flags);
    auto *row = new QHBoxLayout(other.get());
    auto *button = new SymbolButton(QStringLiteral("macwindow"), 12, Qt::white, QSize(24, 24), other.get());
    button->setAccessibleName(QStringLiteral("Other"));
    row->addWidget(button);
    other->resize(120, 60);
    return other;
}

} // namespace

TEST_F(WindowChanges, EveryStopKeepsItsRingWhileAnotherWindowHasTheFocus)
{
    const struct
    {
        const char *change;
        std::function<void(QWidget *self)> run;
    } changes[] = {
        // The tray's popover opened with Ctrl+Shift+P: as the desktop activates it, it
        // gives its first stop the focus with Tab's reason (before Qt moves the focus
        // from the other window); then it closes (Escape).
        {"a tool window opened from the keyboard, closed",
         [](QWidget *self) {
             std::unique_ptr<QWidget> popover = otherWindow(Qt::Tool | Qt::FramelessWindowHint);
             popover->show();
             focusOnActivation(popover.get(), nullptr, Qt::TabFocusReason);
             activate(popover.get());
             popover->hide();
             activate(self);
         }},
        // A window opened over it and closed again (the settings window).
        {"another window activated, closed",
         [](QWidget *self) {
             std::unique_ptr<QWidget> settings = otherWindow(Qt::Window);
             settings->show();
             activate(settings.get());
             settings->close();
             activate(self);
         }},
    };
    makeWindow();
    for (const auto &change : changes) {
        for (QWidget *stop :
             {static_cast<QWidget *>(plain), card, static_cast<QWidget *>(toggle), static_cast<QWidget *>(control)}) {
            tabTo(stop);
            change.run(window.get());
            const KeyboardStop shown = focusedStop();
            EXPECT_EQ(shown.widget, stop) << change.change << ": " << shown.className.toStdString();
            EXPECT_TRUE(shown.ringShown()) << change.change << ": " << stop->metaObject()->className();
        }
    }
}

// A bar of tabs first in a window: Tab starts from the selected tab, not the first.
TEST_F(WindowChanges, AWindowsFirstStopIsTheSelectedTabOfItsBar)
{
    QWidget bar;
    auto *row = new QHBoxLayout(&bar);
    QList<PlainButton *> tabs;
    for (const char *name : {"Focus", "Today", "Insights"}) {
        auto *tab = new SymbolButton(QStringLiteral("flame.fill"), 10, Qt::white, QSize(24, 24), &bar);
        tab->setCheckable(true);
        readAsPageTab(tab);
        tab->setAccessibleName(QString::fromLatin1(name));
        row->addWidget(tab);
        tabs.append(tab);
    }
    auto *after = new SymbolButton(QStringLiteral("gearshape"), 12, Qt::white, QSize(24, 24), &bar);
    after->setAccessibleName(QStringLiteral("Settings"));
    row->addWidget(after);
    EXPECT_EQ(firstKeyboardStop(&bar), tabs[0]);
    tabs[2]->setChecked(true);
    EXPECT_EQ(firstKeyboardStop(&bar), tabs[2]);
}

// The focus given once a window opened from the keyboard is active shows the ring.
TEST_F(WindowChanges, TheFocusGivenOnActivationShowsTheRing)
{
    makeWindow();
    std::unique_ptr<QWidget> opened = otherWindow(Qt::Window);
    QWidget *button = firstKeyboardStop(opened.get());
    opened->show();
    focusOnActivation(opened.get(), nullptr, Qt::TabFocusReason);
    activate(opened.get());
    const KeyboardStop shown = focusedStop();
    EXPECT_EQ(shown.widget, button);
    EXPECT_TRUE(shown.ringShown());
}

// A tab selected with Return while it has the focus is announced once as "… selected";
// with Space the screen reader says it itself; a tab selected by the program is not.
TEST_F(WindowChanges, ATabSelectedWithReturnIsAnnouncedOnce)
{
    window = std::make_unique<QWidget>();
    auto *row = new QHBoxLayout(window.get());
    QList<SymbolButton *> tabs;
    for (const char *name : {"7 days", "14 days", "30 days"}) {
        auto *tab = new SymbolButton(QStringLiteral("calendar"), 10, Qt::white, QSize(24, 24), window.get());
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        readAsPageTab(tab);
        tab->setAccessibleName(QString::fromLatin1(name));
        row->addWidget(tab);
        tabs.append(tab);
    }
    tabs[0]->setChecked(true);
    window->show();
    activate(window.get());
    EXPECT_EQ(lastAnnouncement(window.get()), std::nullopt);

    tabs[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs[1], Qt::Key_Return);
    EXPECT_TRUE(tabs[1]->isChecked());
    EXPECT_EQ(lastAnnouncement(window.get()), std::optional<QString>(QStringLiteral("14 days selected")));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tabs[1]);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::PageTab);
    EXPECT_TRUE(face->state().selected);

    tabs[2]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs[2], Qt::Key_Space);
    EXPECT_TRUE(tabs[2]->isChecked());
    EXPECT_EQ(lastAnnouncement(window.get()), std::optional<QString>(QStringLiteral("14 days selected")));

    tabs[2]->clearFocus();
    tabs[0]->setChecked(true);
    EXPECT_EQ(lastAnnouncement(window.get()), std::optional<QString>(QStringLiteral("14 days selected")));
}

// An announcement is heard once, when it is made: a window hidden and shown again (the
// popover closed and opened) says none of its earlier ones again, and the next one is
// heard as it comes.
TEST_F(WindowChanges, AWindowShownAgainSaysNoEarlierAnnouncement)
{
    window = std::make_unique<QWidget>();
    auto *button = new ControlButton(QStringLiteral("Today"), ControlButton::Style::bordered,
                                     ControlButton::Size::regular, window.get());
    window->show();
    activate(window.get());
    HeardAnnouncements heard;
    announceToScreenReaders(button, QStringLiteral("Today selected"));
    announceToScreenReaders(button, QStringLiteral("Focus selected"));
    EXPECT_EQ(heard.texts(), QStringList({"Today selected", "Focus selected"}));

    for (int opening = 0; opening < 2; ++opening) {
        heard.clear();
        window->hide();
        window->show();
        activate(window.get());
        EXPECT_EQ(heard.texts(), QStringList()) << opening;
        EXPECT_EQ(lastAnnouncement(window.get()), std::nullopt) << opening;
    }

    announceToScreenReaders(button, QStringLiteral("Insights selected"));
    EXPECT_EQ(heard.texts(), QStringList({"Insights selected"}));
    EXPECT_EQ(lastAnnouncement(window.get()), std::optional<QString>(QStringLiteral("Insights selected")));
}

// A page whose controls were made in another order than they are laid out (a block
// moved to the other column, a row added later): Tab goes by the layout, region by
// region, top to bottom, a row left to right.
TEST_F(WindowChanges, TabFollowsThePageLayoutWhateverTheOrderItsControlsWereMadeIn)
{
    window = std::make_unique<QWidget>();
    auto *grid = new QGridLayout(window.get());
    auto *left = new QWidget(window.get());
    auto *right = new QWidget(window.get());
    grid->addWidget(left, 0, 0);
    grid->addWidget(right, 0, 1);
    auto *leftColumn = new QVBoxLayout(left);
    auto *rightColumn = new QVBoxLayout(right);
    const auto button = [](const QString &name, QWidget *parent) {
        auto *made = new SymbolButton(QStringLiteral("circle"), 10, Qt::white, QSize(24, 24), parent);
        made->setAccessibleName(name);
        return made;
    };
    // Made right column first, and a left block last.
    rightColumn->addWidget(button(QStringLiteral("Right top"), right));
    rightColumn->addWidget(button(QStringLiteral("Right bottom"), right));
    leftColumn->addWidget(button(QStringLiteral("Left bottom"), left));
    leftColumn->insertWidget(0, button(QStringLiteral("Left top"), left));
    followLayoutInTabOrder(window.get(), [left, right] { return QList<QWidget *>{left, right}; });
    window->resize(400, 300);
    window->show();
    activate(window.get());

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QList<KeyboardStop> stops = walkFocusChain(window.get(), key);
        EXPECT_EQ(stops.size(), 4);
        if (key == Qt::Key_Backtab)
            std::reverse(stops.begin(), stops.end());
        EXPECT_EQ(layoutOrderFault(stops, {region(left), region(right)}).toStdString(), "")
            << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    }
}
