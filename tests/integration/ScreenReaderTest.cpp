// What a person hears of the running program with the desktop's screen reader, Orca,
// its speech read from its debug file: Jane, signed in, with the keyboard alone. Tab
// to the Dashboard's live card says its level and the session in words; the session
// paused by a sleep and continued after it is heard as the card's new level; the
// popover's live card says the same; a popover tab selected with Return is said once,
// and not again when the popover opens again; a period pill selected with Return is
// said; Check for Updates says its outcome; and Export My Data says where the data
// went.
#include "ScreenReader.h"
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>
#include <iostream>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class ScreenReaderTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::optional<QString> problem = desktop.startLogind())
            return desktopMissing(*problem);
        backend.addFunction(QStringLiteral("export-user-data"), [](const BackendDouble::Call &call) {
            return HttpResponse::json(
                200, QJsonObject{{QStringLiteral("user"), call.subject}, {QStringLiteral("sessions"), QJsonArray{}}});
        });
        if (const std::optional<QString> problem = orca.start(desktop.toolEnvironment()))
            return desktopMissing(QStringLiteral("the screen reader cannot run: ") + *problem);
    }

    // Brings the main window ("Tamlo") to the front, where the keys go.
    bool activateMainWindow()
    {
        const QString window =
            desktop.x11().waitForWindows({QStringLiteral("--name"), QStringLiteral("^Tamlo$")}).value(0);
        return !window.isEmpty() && desktop.x11().run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                                                                  QStringLiteral("--sync"), window});
    }

    // Presses Tab until the control named name (or, with prefix, starting so) has the
    // focus, as the screen reader's view of the program says; what the screen reader
    // said of it then (its first utterance naming it), or nothing.
    std::optional<QString> tabTo(const QString &name, bool prefix = false)
    {
        const qsizetype from = orca.mark();
        for (int press = 0; press < 40; ++press) {
            const std::optional<AccessibleNode> before = focusedNode();
            if (!desktop.pressKey("Tab"))
                return std::nullopt;
            // Once the focus has moved on.
            const std::optional<AccessibleNode> now =
                reader->waitFor({QString(), QString(), {}, true, true}, 20000, [&before](const AccessibleNode &node) {
                    return !before || node.name != before->name || node.role != before->role;
                });
            if (now && (prefix ? now->name.startsWith(name) : now->name == name))
                return orca.waitToHear([&](const QString &said) { return said.startsWith(now->name); }, from);
        }
        return std::nullopt;
    }

    ScreenReader orca;
};

// "Session 4 minutes 1 second. Next level in 20 minutes 59 seconds. Yesterday's
// score: none": the card's figures in words, to the second.
const QRegularExpression kSessionInWords(QStringLiteral("^Session (\\d+ hours? )?(\\d+ minutes? ?)?(\\d+ seconds?)?\\. "
                                                        "(Next level in (\\d+ hours? )?(\\d+ minutes? ?)?(\\d+ "
                                                        "seconds?)?|In peak state)\\. Yesterday's score: \\w+\\.?$"));

} // namespace

TEST_F(ScreenReaderTest, OrcaSpeaksTheLiveCardsALevelChangeEachSelectionOnceAndTheCheckAndExportOutcomes)
{
    skipOnboarding();
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), kStartTimeoutMs)) << reader->dump().toStdString();
    ASSERT_TRUE(activateMainWindow());

    // The Dashboard's live card, reached with Tab: its level, then the session.
    qsizetype from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("ctrl+1"));
    std::optional<QString> card = tabTo("Focus level: ", true);
    ASSERT_TRUE(card) << orca.heardSince(from).toStdString();
    EXPECT_EQ(*card, "Focus level: Warming up.");
    std::optional<QString> session =
        orca.waitToHear([](const QString &said) { return kSessionInWords.match(said).hasMatch(); }, from);
    EXPECT_TRUE(session) << orca.heardSince(from).toStdString();

    // The computer sleeps: the session pauses and the card, still in focus, turns to
    // the idle level, which is heard; with someone at the keyboard it goes on at once,
    // at its level again, which is heard too.
    from = orca.mark();
    ASSERT_TRUE(desktop.sendLogind("sleep"));
    const std::optional<QString> idle = orca.waitToHear("Focus level: Idle", from);
    EXPECT_TRUE(idle) << orca.heardSince(from).toStdString();
    from = orca.speech().lastIndexOf(idle.value_or(QString())) + 1;
    EXPECT_TRUE(orca.waitToHear("Focus level: Warming up", from)) << orca.heardSince(from).toStdString();
    ASSERT_TRUE(desktop.sendLogind("wake"));

    // The popover (Ctrl+Shift+P): its live card says the same.
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("ctrl+shift+p"));
    ASSERT_TRUE(orca.waitToHear("Tamlo popover", from)) << orca.heardSince(from).toStdString();
    card = tabTo("Focus level: ", true);
    ASSERT_TRUE(card) << orca.heardSince(from).toStdString();
    EXPECT_EQ(*card, "Focus level: Warming up.");
    session = orca.waitToHear([](const QString &said) { return kSessionInWords.match(said).hasMatch(); }, from);
    EXPECT_TRUE(session) << orca.heardSince(from).toStdString();

    // Return on the Today tab and on the Focus tab is said; as the popover opens again,
    // it alone is said, neither of them again.
    for (const char *tab : {"Today", "Focus"}) {
        from = orca.mark();
        ASSERT_TRUE(tabTo(QString::fromLatin1(tab))) << orca.heardSince(from).toStdString();
        from = orca.mark();
        ASSERT_TRUE(desktop.pressKey("Return"));
        EXPECT_TRUE(orca.waitToHear(QString::fromLatin1(tab) + " selected", from))
            << orca.heardSince(from).toStdString();
    }
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(desktop.pressKey("Escape"));
        ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();
        ASSERT_TRUE(activateMainWindow());
        from = orca.mark();
        ASSERT_TRUE(desktop.pressKey("ctrl+shift+p"));
        ASSERT_TRUE(orca.waitToHear("Tamlo popover", from)) << orca.heardSince(from).toStdString();
        // Then the tab the focus is on, after anything the popover's showing made it say.
        const qsizetype shown = orca.speech().lastIndexOf(QRegularExpression(QStringLiteral("^Tamlo popover")));
        EXPECT_TRUE(orca.waitToHear("Focus", shown + 1)) << orca.heardSince(from).toStdString();
        EXPECT_EQ(orca.speech().mid(from).filter(QRegularExpression(QStringLiteral("(Today|Focus) selected"))).size(),
                  0)
            << opening << "\n"
            << orca.heardSince(from).toStdString();
    }
    ASSERT_TRUE(desktop.pressKey("Escape"));
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();
    ASSERT_TRUE(activateMainWindow());

    // Analytics (Ctrl+2): the pills say their periods in words; Return on one selects
    // it, which is said.
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("ctrl+2"));
    ASSERT_TRUE(tabTo("14 days")) << orca.heardSince(from).toStdString();
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("Return"));
    EXPECT_TRUE(orca.waitToHear("14 days selected", from)) << orca.heardSince(from).toStdString();

    // Settings (Ctrl+5): Check for Updates with Return says the check's outcome, once
    // (this build has no update feed).
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("ctrl+5"));
    ASSERT_TRUE(tabTo("Check for Updates")) << orca.heardSince(from).toStdString();
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("Return"));
    const QString outcome = QStringLiteral("Error: This build of Tamlo has no update feed.");
    EXPECT_TRUE(orca.waitToHear(outcome, from)) << orca.heardSince(from).toStdString();
    EXPECT_EQ(orca.speech().mid(from).filter(outcome).size(), 1) << orca.heardSince(from).toStdString();

    // Export My Data with Return says where the data went.
    from = orca.mark();
    ASSERT_TRUE(tabTo("Export My Data")) << orca.heardSince(from).toStdString();
    from = orca.mark();
    ASSERT_TRUE(desktop.pressKey("Return"));
    const std::optional<QString> exported = orca.waitToHear("Exported to: tamlo-data-export-", from);
    EXPECT_TRUE(exported) << orca.heardSince(from).toStdString();
    // Said once.
    EXPECT_EQ(orca.speech().mid(from).filter(QStringLiteral("Exported to: ")).size(), 1)
        << orca.heardSince(from).toStdString();

    // What a person heard, for the record (README's screen reader notes).
    std::cout << "Orca said:\n" << orca.heardSince(0).toStdString() << std::endl;
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
