// The settings widgets: what the cards show for the view model's state, the
// alerts and the sheet that open without stopping the event loop, the keyboard
// order and the names screen readers read.
#include "ui/settings/SettingsView.h"
#include "ui/settings/PrivacyPolicyView.h"
#include "ui/settings/SettingsControls.h"
#include "ui/settings/SettingsWindowController.h"

#include "analytics/AnalyticsService.h"
#include "platform/BundleInfo.h"
#include "platform/Scheduler.h"
#include "ui/components/Announcement.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/PlainButton.h"
#include "ui/components/ScreenFit.h"
#include "updates/UpdateNotificationManager.h"

#include "AsyncWait.h"
#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeDesktopIntegration.h"
#include "FakeFileRevealer.h"
#include "FakeUpdaterController.h"
#include "HeardAnnouncements.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A laptop's screen, set before the test main makes the application.
const bool kEightHundredPixelScreen = [] {
    // A namespace-scope initializer runs before main, so the variable is set before the
    // application is created. Overwrite 0 keeps any QT_QPA_PLATFORM already in the environment,
    // and setenv still returns 0 then. That is why the privacy test also checks the screen height.
    return setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAMLO_TEST_SCREENS, 0) == 0;
}();

TEST(PrivacyPolicyText, EmphasisIsDrawnAndEverythingElseIsText)
{
    // Paired ** become <b> and </b>. <, > and & are escaped, and a newline becomes <br>. A ** with
    // no partner is left as typed. The plain form drops the markers.
    EXPECT_EQ(policyContentHtml("• **Focus Sessions**: after 365 days"), "• <b>Focus Sessions</b>: after 365 days");
    EXPECT_EQ(policyContentHtml("a <i>b</i> & **c**\nd"), "a &lt;i&gt;b&lt;/i&gt; &amp; <b>c</b><br>d");
    EXPECT_EQ(policyContentHtml("a lone ** pair"), "a lone ** pair");
    EXPECT_EQ(policyContentPlain("• **Focus Sessions**: after 365 days"), "• Focus Sessions: after 365 days");

    const QList<PolicySection> &sections = privacyPolicySections();
    // Exactly eight sections, with their titles in this order.
    ASSERT_EQ(sections.size(), 8);
    const QStringList titles{"📊 Data We Collect",    "🔒 How We Use Your Data", "🤝 Data Sharing",
                             "🌍 Your Rights (GDPR)", "⏰ Data Retention",       "🔐 Security Measures",
                             "🍪 Cookies & Tracking", "📧 Contact & Questions"};
    for (qsizetype i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].title, titles[i]);
        EXPECT_EQ(sections[i].content.count("**") % 2, 0) << "every bold run is closed: " << i;
    }
    // These texts tie the policy to the screen: the retention line and the Settings paths that the
    // view's rows match.
    EXPECT_TRUE(sections[4].content.contains("**Focus Sessions**: after 365 days"));
    // Sessions keep the place's name: the policy says locations.
    EXPECT_TRUE(sections[0].content.contains("its start and end times, and locations\n"));
    // Where the policy sends the person is written as the policy has it.
    EXPECT_TRUE(sections[3].content.contains("**Settings → Export My Data** or **Settings → Delete Account**"));
    EXPECT_TRUE(sections[6].content.endsWith("opt out at any time in **Settings → Privacy**."));
}

class SettingsViewTest : public ViewTest
{
protected:
    SettingsViewTest()
    {
        clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc()));
        updates = std::make_unique<UpdateNotificationManager>(
            UpdateNotificationManager::Services{env.defaults(), clock, scheduler}, QStringLiteral("2.4.1"));
        updates->setUpdaterController(&updater);
        auth.setCurrentUserEmail(QStringLiteral("jane.doe@example.com"));
        // The fake starts with the entry registered, so the launch switch begins checked.
        desktop.loginItemRegistered = true;
    }

    SettingsView &make()
    {
        // A new top-level window is made on each call. The view is parented to it and is deleted
        // with it.
        window = std::make_unique<QWidget>();
        window->resize(640, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SettingsView(services(), window.get());
        layout->addWidget(view);
        window->show();
        // One event pass after show() lets layout and visibility settle before tests read
        // isVisible.
        QCoreApplication::processEvents();
        return *view;
    }

    SettingsViewModel::Services services()
    {
        return {
            clock,
            env.defaults(),
            bundle,
            desktop,
            revealer,
            updates.get(),
            &auth,
            nullptr,
            [] { return nullptr; },
            [this](QObject *, AccountDeletionManager::DeletionCompletion done) {
                deletions.push_back(std::move(done));
            },
            [this](QObject *, AccountDeletionManager::ExportCompletion done) { exports.push_back(std::move(done)); },
            [] {},
            [this](QObject *, AccountDeletionManager::ExportCompletion done) { exports.push_back(std::move(done)); },
        };
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeUpdaterController updater;
    std::unique_ptr<UpdateNotificationManager> updates;
    FakeAuthManager auth;
    FakeDesktopIntegration desktop;
    FakeFileRevealer revealer;
    // The bundle is built from an empty path.
    BundleInfo bundle{QString()};
    std::vector<AccountDeletionManager::DeletionCompletion> deletions;
    std::vector<AccountDeletionManager::ExportCompletion> exports;
    std::unique_ptr<QWidget> window;
    // The view is owned by window through its parent, so this raw pointer is never deleted
    // directly.
    SettingsView *view = nullptr;
};

TEST_F(SettingsViewTest, TheAboutCardShowsTheOfferOnlyForAFoundVersion)
{
    SettingsView &settings = make();
    // The update button stays hidden until an update is found.
    EXPECT_FALSE(settings.updateToButton()->isVisible());
    EXPECT_TRUE(settings.checkForUpdatesButton()->isEnabled());

    QTest::mouseClick(settings.checkForUpdatesButton(), Qt::LeftButton);
    EXPECT_EQ(updater.checks, 1);
    // The button only looks disabled while the check runs, as the focus tests below rely on.
    EXPECT_FALSE(looksEnabled(settings.checkForUpdatesButton())) << "disabled while the check runs";

    updates->updaterDidFindUpdate("2.5.0");
    settle();
    EXPECT_TRUE(settings.checkForUpdatesButton()->isEnabled());
    QAbstractButton *update = settings.updateToButton();
    ASSERT_TRUE(update->isVisible());
    EXPECT_EQ(update->text(), "Update to 2.5.0");
    // The accessible name is fuller than the button's text, and the description is the offer's
    // text.
    EXPECT_EQ(update->accessibleName(), "Update to version 2.5.0");
    EXPECT_EQ(update->accessibleDescription(), "Downloads and restarts Tamlo");
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(updater.installs, 1);
}

TEST_F(SettingsViewTest, TheSwitchesShowWhatTheirOwnersHold)
{
    // The preset error makes the fake's login-item calls fail with this text.
    desktop.loginItemError = QStringLiteral("Could not write the entry: Permission denied");
    SettingsView &settings = make();
    QAbstractButton *launch = settings.launchAtLoginSwitch();
    EXPECT_EQ(launch->accessibleName(), "Launch at Login");
    EXPECT_TRUE(launch->isChecked());

    QTest::mouseClick(launch, Qt::LeftButton);
    // The click asks to unregister. The call fails, the switch stays on, and a visible label shows
    // the exact error text.
    EXPECT_TRUE(launch->isChecked()) << "the change failed, so the switch stays";
    EXPECT_TRUE(settings.findChildren<QLabel *>().size() > 0);
    bool errorShown = false;
    for (const QLabel *label : settings.findChildren<QLabel *>())
        errorShown |= label->isVisible() && label->text() == "Could not write the entry: Permission denied";
    EXPECT_TRUE(errorShown);

    desktop.loginItemError.reset();
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(launch->isChecked());
    // Two unregister calls in total: the one that failed and the one that succeeded.
    EXPECT_EQ(desktop.calls.count("unregisterLoginItem"), 2);

    // Analytics without a service: off, and switching only stores the choice.
    QAbstractButton *analytics = settings.analyticsSwitch();
    EXPECT_FALSE(analytics->isChecked());
    QTest::mouseClick(analytics, Qt::LeftButton);
    // With no analytics service the switch stays off, but the click stores opt-out false.
    EXPECT_FALSE(analytics->isChecked());
    EXPECT_FALSE(env.defaults().boolValue(AnalyticsService::kOptOutKey));
}

TEST_F(SettingsViewTest, AlertsOpenWithoutStoppingTheEventLoop)
{
    SettingsView &settings = make();
    // The engine's tick stands in: a real timer on the main thread.
    QtScheduler mainThread;
    int ticks = 0;
    // The handle is kept in a variable until the test ends, and the timer repeats every 10 ms.
    const auto tick = mainThread.schedule(std::chrono::milliseconds(10), true, nullptr, [&ticks] { ++ticks; });

    QTest::mouseClick(settings.deleteAccountButton(), Qt::LeftButton);
    QMessageBox *confirmation = settings.deleteConfirmation();
    // A blocking exec() would not return from the click until the alert closed. Getting a pointer
    // here shows the alert was opened without a nested wait.
    ASSERT_TRUE(confirmation) << "the click returned with the alert open";
    EXPECT_TRUE(confirmation->isVisible());
    // Window modality blocks input only to the settings window, not to the whole application.
    EXPECT_EQ(confirmation->windowModality(), Qt::WindowModal);
    EXPECT_EQ(confirmation->text(), "Delete Account");
    // Five ticks while the alert is open show the main loop's timers keep firing.
    ASSERT_TRUE(spinUntil([&] { return ticks >= 5; })) << "timers run while the alert is open";

    // "Cancel" sends nothing.
    QTest::keyClick(confirmation, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(deletions.empty());
    EXPECT_FALSE(settings.viewModel().isShowingDeleteAccountAlert());

    // "Delete" sends the request; its failure comes back as an alert of its own.
    QTest::mouseClick(settings.deleteAccountButton(), Qt::LeftButton);
    confirmation = settings.deleteConfirmation();
    ASSERT_TRUE(confirmation);
    QAbstractButton *confirm = nullptr;
    // The Delete button is found by its destructive role, not by its position, so the button order
    // chosen by the platform does not matter.
    for (QAbstractButton *button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole)
            confirm = button;
    }
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Delete");
    QTest::mouseClick(confirm, Qt::LeftButton);
    settle();
    ASSERT_EQ(deletions.size(), 1u);

    // A server's text is shown as it came.
    deletions[0](AccountDeletionFailure(AccountDeletionError::serverError("<b>Busy</b>, try later")));
    ASSERT_TRUE(spinUntil([&] { return settings.resultAlert() != nullptr; }));
    QMessageBox *result = settings.resultAlert();
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->text(), "Deletion Request Failed");
    EXPECT_EQ(result->informativeText(), "<b>Busy</b>, try later");
    const auto *informative = result->findChild<QLabel *>("qt_msgbox_informativelabel");
    ASSERT_TRUE(informative);
    // The object name used is the one QMessageBox gives its informative label. Plain text format
    // means the tags appear as written instead of being rendered.
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    const int before = ticks;
    ASSERT_TRUE(spinUntil([&] { return ticks >= before + 5; }));
    // Return dismisses the failure alert. A failed request leaves the person signed in.
    QTest::keyClick(result, Qt::Key_Return);
    settle();
    EXPECT_FALSE(settings.viewModel().currentAlert());
    EXPECT_TRUE(auth.signOuts.isEmpty());
}

TEST_F(SettingsViewTest, ThePrivacySheetOpensFromItsRowAndCloses)
{
    SettingsView &settings = make();
    QTest::mouseClick(settings.privacyPolicyRow(), Qt::LeftButton);
    QDialog *sheet = settings.privacySheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    auto *policy = sheet->findChild<PrivacyPolicyView *>();
    ASSERT_TRUE(policy);
    // 700 x 800 on an 800-pixel screen: as wide as it is, as tall as the screen's
    // free area leaves room for, its sections scrolling inside.
    ASSERT_TRUE(kEightHundredPixelScreen);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().height(), 800);
    // The sheet keeps its full width, while its height is the screen's free 800 pixels minus the
    // window frame allowance.
    EXPECT_EQ(policy->size(), QSize(PrivacyPolicyView::kWidth, 800 - kWindowFrameAllowance.height()));
    QTest::mouseClick(policy->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(settings.viewModel().isShowingPrivacyPolicy());
    // Closing the sheet clears the view model's flag and the view's pointer to the sheet.
    EXPECT_FALSE(settings.privacySheet());

    // Escape closes it too.
    QTest::mouseClick(settings.privacyPolicyRow(), Qt::LeftButton);
    ASSERT_TRUE(settings.privacySheet());
    QTest::keyClick(settings.privacySheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(settings.viewModel().isShowingPrivacyPolicy());
}

TEST_F(SettingsViewTest, TheExportRowWaitsForItsResult)
{
    SettingsView &settings = make();
    auto *row = qobject_cast<SettingsButtonRow *>(settings.exportRow());
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(row->isLoading());
    // While loading, the row is disabled, so the second click sends no request.
    EXPECT_FALSE(row->isEnabled());
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(exports.size(), 1u);

    exports[0](QStringLiteral("/home/jane/Downloads/tamlo-data-export-1772443800.json"));
    settle();
    EXPECT_TRUE(row->isEnabled());
    bool fileShown = false;
    for (const QLabel *label : settings.findChildren<QLabel *>())
        fileShown |= label->isVisible() && label->text() == "Exported to: tamlo-data-export-1772443800.json";
    // The label shows only the file name, not the full path.
    EXPECT_TRUE(fileShown);
}

TEST_F(SettingsViewTest, TabGoesThroughTheControlsInReadingOrder)
{
    // The update is found before the view is made, so the Update to button is visible and in the
    // focus chain.
    updates->updaterDidFindUpdate("2.5.0");
    settle();
    SettingsView &settings = make();
    const QList<QWidget *> expected{settings.checkForUpdatesButton(), settings.updateToButton(),
                                    settings.launchAtLoginSwitch(),   settings.signOutButton(),
                                    settings.deleteAccountButton(),   settings.quitButton(),
                                    settings.privacyPolicyRow(),      settings.exportRow(),
                                    settings.analyticsSwitch(),       settings.clearCacheButton()};
    QList<QWidget *> order;
    QWidget *widget = settings.checkForUpdatesButton();
    // The focus chain is circular, so the 200-step cap ends the loop even if some control is never
    // reached. Only visible, tab-focusable widgets from the list are recorded.
    for (int i = 0; i < 200 && order.size() < expected.size(); ++i) {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isVisible() && expected.contains(widget))
            order << widget;
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
    for (QWidget *control : expected)
        EXPECT_FALSE(control->accessibleName().isEmpty() && static_cast<QAbstractButton *>(control)->text().isEmpty());
}

// The window the gear opens: one at a time, raised as it is while open, a fresh
// screen after it was closed.
TEST_F(SettingsViewTest, TheSettingsWindowIsOneWindowWithAFreshScreenAfterClosing)
{
    // The controller asks for fresh services for each window it builds, so each window gets its
    // own view model.
    SettingsWindowController controller([this] { return services(); });
    EXPECT_FALSE(controller.window());
    controller.show();
    QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Settings");
    // 600 x 760 and its title bar do not fit on an 800-pixel screen: fitted, on it.
    EXPECT_EQ(first->size(), QSize(SettingsWindowController::kSize.width(), 800 - kWindowFrameAllowance.height()));
    // The fitted window lies wholly within the 1280 by 800 screen.
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(first->geometry()));
    EXPECT_TRUE(first->isVisible());

    // Opened again while open: the same window and screen, state kept.
    QPointer<SettingsWindowView> screen = controller.view();
    // Opening the policy marks this view model, so the check below proves the second show() kept
    // it. It is closed again afterwards.
    screen->settingsView()->viewModel().showPrivacyPolicy();
    controller.show();
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(controller.view(), screen);
    EXPECT_TRUE(screen->settingsView()->viewModel().isShowingPrivacyPolicy());
    screen->settingsView()->viewModel().privacyPolicyClosed();

    // Closed: window and screen go; the next opening starts afresh.
    first->close();
    // close() only schedules deletion. Sending the DeferredDelete events runs it now, so the
    // QPointers can show the window and view are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(screen);
    controller.show();
    ASSERT_TRUE(controller.window());
    // A new view model after the reopening starts with the policy closed.
    EXPECT_FALSE(controller.view()->settingsView()->viewModel().isShowingPrivacyPolicy());

    // Escape closes it, as Ctrl+W does.
    QPointer<QWidget> second = controller.window();
    // The window is made active so the Escape key reaches it.
    QApplication::setActiveWindow(second);
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
}

} // namespace

// --- Keyboard and screen readers ---------------------------------------------------

TEST_F(SettingsViewTest, ASwitchIsReadAsACheckBoxThatSaysOnOrOff)
{
    SettingsView &settings = make();
    QApplication::setActiveWindow(window.get());
    for (QAbstractButton *control : {settings.launchAtLoginSwitch(), settings.analyticsSwitch()}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::CheckBox) << face->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(face->state().checkable);
        // Each switch reports the CheckBox role, and its checked state matches the button's.
        EXPECT_EQ(bool(face->state().checked), control->isChecked());
    }

    // Space asks for the other value; its owner takes it, and screen readers read it.
    QAbstractButton *launch = settings.launchAtLoginSwitch();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(launch);
    // Two presses go from on to off and back on. The same accessible interface reports the new
    // state after each press.
    for (int press = 0; press < 2; ++press) {
        const bool before = launch->isChecked();
        launch->setFocus(Qt::TabFocusReason);
        QTest::keyClick(launch, Qt::Key_Space);
        settle();
        EXPECT_NE(launch->isChecked(), before) << press;
        EXPECT_EQ(bool(face->state().checked), launch->isChecked());
    }
}

TEST_F(SettingsViewTest, TheDeleteConfirmationTakesTheFocusAndGivesItBack)
{
    SettingsView &settings = make();
    QApplication::setActiveWindow(window.get());
    QAbstractButton *opener = settings.deleteAccountButton();
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Return);
    QMessageBox *confirmation = settings.deleteConfirmation();
    ASSERT_TRUE(confirmation);
    // The focus moves into the message box asynchronously, so the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return confirmation->isAncestorOf(QApplication::focusWidget()); }));
    const auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    // The focus lands on Cancel, not on Delete.
    EXPECT_EQ(focused->text(), "Cancel");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(settings.viewModel().isShowingDeleteAccountAlert());
    // The focus goes back to the button that opened the confirmation. The class name printed on
    // failure shows where it went instead.
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == opener; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// Return on Check for Updates and on Export My Data, each reached with Tab: the control
// keeps the focus and its ring while the work runs and after (the focus never goes
// to the next control and back), ignores presses meanwhile, keeps the outcome as its
// description and announces it once, when it comes: every outcome of a check (also
// one that comes after the checking flag cleared), and nothing while it works.
TEST_F(SettingsViewTest, CheckAndExportKeepTheFocusAndTheRingAndAnnounceTheirResultOnce)
{
    SettingsView &settings = make();
    QApplication::setActiveWindow(window.get());
    // The window must really be active before focus and ring checks mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAbstractButton *check = settings.checkForUpdatesButton();
    const struct
    {
        const char *what;
        QAbstractButton *control;
        QString before;
        std::function<void()> finish;
        QString outcome;
    } rows[] = {
        {"an update found", check, QStringLiteral("Checks for new app versions"),
         [this] { updates->updaterDidFindUpdate("2.5.0"); }, QStringLiteral("Update available: 2.5.0")},
        {"up to date", check, QStringLiteral("Update available: 2.5.0"), [this] { updates->updaterDidNotFindUpdate(); },
         QStringLiteral("Up to date")},
        {"an error", check, QStringLiteral("Up to date"),
         [this] { updates->updaterDidAbort(QStringLiteral("This build of Tamlo has no update feed.")); },
         QStringLiteral("Error: This build of Tamlo has no update feed.")},
        {"a refused update", check, QStringLiteral("Error: This build of Tamlo has no update feed."),
         [this] {
             updates->updaterDidRefuseUpdate(QStringLiteral("2.5.0"),
                                             QStringLiteral("The update's signature is not valid."));
         },
         QStringLiteral("Error: The update's signature is not valid.")},
        {"an answer after the flag cleared", check, QStringLiteral("Error: The update's signature is not valid."),
         [this] {
             // Advancing the manual scheduler clears the checking flag before any answer arrives.
             // The late "no update" still counts as the check's outcome.
             scheduler.advance(3);
             settle();
             EXPECT_FALSE(updates->isCheckingForUpdates());
             updates->updaterDidNotFindUpdate();
         },
         QStringLiteral("Up to date")},
        {"Export My Data", settings.exportRow(), QString(),
         [this] { exports.at(0)(QStringLiteral("/home/jane/Downloads/tamlo-data-export-1772443800.json")); },
         QStringLiteral("Exported to: tamlo-data-export-1772443800.json")},
    };
    for (const auto &row : rows) {
        QAbstractButton *control = row.control;
        EXPECT_EQ(control->accessibleDescription(), row.before) << row.what;
        // Tab onto it, as the keyboard does.
        QWidget *previous = control->previousInFocusChain();
        // The loop steps back to the nearest visible, tab-focusable widget. Pressing Tab from
        // there brings the focus in as the keyboard would.
        while (!(previous->focusPolicy() & Qt::TabFocus) || !previous->isVisible())
            previous = previous->previousInFocusChain();
        previous->setFocus(Qt::TabFocusReason);
        QTest::keyClick(previous, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), control) << row.what;

        // A new recorder is made for each row, so its texts are compared with this row's outcome
        // alone.
        HeardAnnouncements heard;
        QTest::keyClick(control, Qt::Key_Return);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), control) << row.what << ": the focus stays while it works";
        EXPECT_TRUE(isBusyKeepingFocus(control)) << row.what;
        const int checks = updater.checks;
        const size_t exportsAsked = exports.size();
        // A second Return while the work runs changes neither the check count nor the export
        // count.
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(updater.checks, checks) << row.what << ": a press while it works does nothing";
        EXPECT_EQ(exports.size(), exportsAsked) << row.what;

        row.finish();
        settle();
        EXPECT_EQ(control->accessibleDescription(), row.outcome) << row.what;
        // Exactly one announcement, equal to the outcome, means nothing was announced while the
        // work ran.
        EXPECT_EQ(heard.texts(), QStringList{row.outcome}) << row.what;
        EXPECT_EQ(lastAnnouncement(window.get()), std::optional<QString>(row.outcome)) << row.what;
        EXPECT_FALSE(isBusyKeepingFocus(control)) << row.what;
        const KeyboardStop stop = focusedStop();
        EXPECT_EQ(stop.widget, control) << row.what;
        EXPECT_TRUE(stop.ringShown()) << row.what << ": the ring is still there";
    }
}

// A busy control without the focus is disabled, as before; one that has the focus is
// disabled once the person moves on.
TEST_F(SettingsViewTest, ABusyControlIsDisabledWhenItHasNotOrNoLongerHasTheFocus)
{
    SettingsView &settings = make();
    QApplication::setActiveWindow(window.get());
    QAbstractButton *check = settings.checkForUpdatesButton();
    settings.launchAtLoginSwitch()->setFocus(Qt::TabFocusReason);
    // The check is started through the view model while the focus is on the launch switch, so the
    // busy button is plainly disabled.
    settings.viewModel().checkForUpdates();
    settle();
    EXPECT_FALSE(check->isEnabled());
    updates->updaterDidFindUpdate("2.5.0");
    settle();
    EXPECT_TRUE(check->isEnabled());

    check->setFocus(Qt::TabFocusReason);
    QTest::keyClick(check, Qt::Key_Return);
    settle();
    EXPECT_TRUE(check->isEnabled());
    // With the focus, the busy button stays enabled but looks disabled. After Tab moves the focus
    // away, it becomes disabled.
    EXPECT_FALSE(looksEnabled(check));
    QTest::keyClick(check, Qt::Key_Tab);
    settle();
    EXPECT_NE(QApplication::focusWidget(), check);
    EXPECT_FALSE(check->isEnabled());
}

// The settings window opened from the keyboard (the popover's gear reached with Tab
// and pressed): a frame named "Settings" to screen readers, its first stop with the
// ring once the desktop activates it; closed with Escape, the opener's control still
// shows its ring.
TEST_F(SettingsViewTest, TheSettingsWindowOpenedFromTheKeyboardShowsTheRingAndGivesItBack)
{
    QWidget opener;
    auto *row = new QHBoxLayout(&opener);
    // These two buttons stand in for the popover's row, so Tab can reach the gear before the
    // window opens.
    auto *first = new SymbolButton(QStringLiteral("flame.fill"), 12, Qt::white, QSize(24, 24), &opener);
    first->setAccessibleName(QStringLiteral("Focus"));
    auto *gear = new SymbolButton(QStringLiteral("gearshape"), 12, Qt::white, QSize(24, 24), &opener);
    gear->setAccessibleName(QStringLiteral("Settings"));
    row->addWidget(first);
    row->addWidget(gear);
    opener.show();
    QApplication::setActiveWindow(&opener);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), gear);

    SettingsWindowController controller([this] { return services(); });
    controller.show();
    QPointer<QWidget> settingsWindow = controller.window();
    ASSERT_TRUE(settingsWindow);
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(settingsWindow);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Settings");
    // The desktop activates it.
    QApplication::setActiveWindow(settingsWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settingsWindow));
    KeyboardStop shown = focusedStop();
    EXPECT_EQ(shown.widget, controller.view()->settingsView()->checkForUpdatesButton());
    EXPECT_TRUE(shown.ringShown());

    QTest::keyClick(settingsWindow, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Escape closes the settings window, and the deferred deletion destroys it at once.
    ASSERT_FALSE(settingsWindow);
    QApplication::setActiveWindow(&opener);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&opener));
    shown = focusedStop();
    EXPECT_EQ(shown.widget, gear);
    // Reactivating the opener finds the gear still focused with its ring.
    EXPECT_TRUE(shown.ringShown());
}

TEST_F(SettingsViewTest, TheSettingsWindowOpenedAgainHasTheFocusWhereItWas)
{
    SettingsWindowController controller([this] { return services(); });
    controller.show();
    QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    QApplication::setActiveWindow(first);
    SettingsView *settings = controller.view()->settingsView();
    // The focus is placed on the analytics switch before the window is closed.
    settings->analyticsSwitch()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(settings->analyticsSwitch()->hasFocus());
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first);

    controller.show();
    ASSERT_TRUE(controller.window());
    QApplication::setActiveWindow(controller.window());
    // The new window, with its fresh view model, focuses the analytics switch again, so the
    // remembered focus outlives the closed window.
    EXPECT_EQ(controller.window()->focusWidget(), controller.view()->settingsView()->analyticsSwitch());
    controller.window()->close();
    // The window is closed and deleted so nothing from this test is left open for the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The settings window walked with Tab and with Shift+Tab round the whole window, in
// the build without an account service and signed in (the account's buttons and an
// update offered), and so are the privacy policy sheet and the delete confirmation:
// no stop without a name or without the focus ring.
TEST_F(SettingsViewTest, EveryWindowHasOnlyNamedStopsWithTheRing)
{
    // The walk goes both ways. It needs at least atLeast stops, and an empty faultyStops text
    // means no stop lacked a name or the ring.
    const auto walk = [](QWidget *top, const std::string &what, int atLeast) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const QList<KeyboardStop> stops = walkFocusChain(top, key);
            EXPECT_GE(stops.size(), atLeast) << what;
            EXPECT_EQ(faultyStops(stops).toStdString(), "") << what << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
    };
    const struct
    {
        const char *what;
        bool accountService;
        int stops;
    } builds[] = {{"local", false, 7}, {"signed in", true, 10}};
    for (const auto &build : builds) {
        auth.accountService = build.accountService;
        auth.setAuthenticated(build.accountService);
        // Local runs first, so it never sees this offer. The signed-in build finds an update,
        // which adds the Update to button.
        if (build.accountService)
            updates->updaterDidFindUpdate("2.5.0");
        // A new controller for each build, so no window or view model carries over.
        SettingsWindowController controller([this] { return services(); });
        controller.show();
        QPointer<QWidget> settingsWindow = controller.window();
        ASSERT_TRUE(settingsWindow);
        walk(settingsWindow, build.what, build.stops);

        SettingsView *settings = controller.view()->settingsView();
        settings->viewModel().showPrivacyPolicy();
        settle();
        ASSERT_TRUE(settings->privacySheet()) << build.what;
        // The sheet needs at least one stop, its close button.
        walk(settings->privacySheet(), std::string(build.what) + " privacy policy", 1);
        settings->privacySheet()->close();
        settle();

        if (build.accountService) {
            settings->viewModel().requestAccountDeletion();
            settle();
            ASSERT_TRUE(settings->deleteConfirmation());
            // The confirmation needs at least two stops, Cancel and Delete. Rejecting it sends no
            // request.
            walk(settings->deleteConfirmation(), "delete confirmation", 2);
            settings->deleteConfirmation()->reject();
            settle();
            EXPECT_TRUE(deletions.empty());
        }
        settingsWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
