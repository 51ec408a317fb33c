// The running session as a screen reader reads it, reached with the keyboard: the
// default build on a fresh home, past the first run. The Dashboard's flame card and
// the popover's live card are keyboard stops named by the level, with the session in
// words; the dashboard card's name changes when the level does; on the way to the
// live card every stop has a name; and at idle, with the main window and the
// popover open, the program sends a screen reader less than an event a second.
#include "AsyncWait.h"
#include "ProgramDesktop.h"
#include "TestBundle.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <csignal>
#include <iostream>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class KeyboardTest : public ProgramDesktopTest
{
protected:
    void SetUp() override
    {
        ProgramDesktopTest::SetUp();
        if (IsSkipped())
            return;
        desktop.addApplication("alpha", "Alpha Notes");
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }

    // The built program's bundle without a backend: nothing to sign in to.
    QProcessEnvironment environment()
    {
        QFile built(qEnvironmentVariable("TAMLO_BUILD_DIR") + "/share/tamlo/Info.json");
        EXPECT_TRUE(built.open(QIODevice::ReadOnly)) << built.fileName().toStdString();
        QJsonObject info = QJsonDocument::fromJson(built.readAll()).object();
        info.remove("SUPABASE_URL");
        info.remove("SUPABASE_ANON_KEY");
        info.insert("EXTENSION_STORE_URL", "http://127.0.0.1:9/extension");
        writeBundle(desktop.home() + "/bundle", info);
        QProcessEnvironment environment = desktop.programEnvironment();
        environment.insert("TAMLO_BUNDLE_DIR", desktop.home() + "/bundle");
        return environment;
    }

    // The events of that many seconds, all types together; -1 when unread.
    int eventsIn(int seconds, const char *when)
    {
        const std::optional<QMap<QString, int>> counts = reader->countEvents(seconds);
        if (!counts)
            return -1;
        int total = 0;
        QString types;
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            total += it.value();
            types += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
        }
        std::cout << "AT-SPI events " << when << ": " << total << " in " << seconds << " s;" << types.toStdString()
                  << std::endl;
        return total;
    }

    // The node that has the keyboard focus.
    std::optional<AccessibleNode> focused()
    {
        AccessibleQuery query;
        query.showing = true;
        query.focused = true;
        return reader->findFirst(query);
    }
};

const QRegularExpression kSessionInWords(
    QStringLiteral("^Session (\\d+ hours? )?(\\d+ minutes?)?( ?\\d+ seconds?)?\\. Next level in \\d+ minutes?\\. "
                   "Yesterday's score: none$"));

} // namespace

TEST_F(KeyboardTest, TheLiveCardsSayTheLevelAndTheSessionAndTheProgramIsQuietAtIdle)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), kStartTimeoutMs,
                                [](const AccessibleNode &node) { return node.selected; }))
        << reader->dump().toStdString() << tamlo.output().toStdString();

    // At idle with the main window and the popover open, under one event a second.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 20000)) << reader->dump().toStdString();
    spinUntil([] { return false; }, 2000);
    const int atIdle = eventsIn(20, "at idle, main window and popover open");
    EXPECT_GE(atIdle, 0) << reader->lastError().toStdString();
    EXPECT_LT(atIdle, 20);

    // From the first tab, Tab reaches the live card; every stop on the way is named.
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 10000, [](const AccessibleNode &node) {
        return node.focused;
    })) << reader->dump().toStdString();
    std::optional<AccessibleNode> card;
    for (int press = 0; press < 12 && !card; ++press) {
        ASSERT_TRUE(desktop.pressKey("Tab"));
        spinUntil([] { return false; }, 400);
        const std::optional<AccessibleNode> stop = focused();
        ASSERT_TRUE(stop) << "after Tab " << press + 1 << "\n" << reader->dump().toStdString();
        EXPECT_FALSE(stop->name.isEmpty()) << "an unnamed " << stop->role.toStdString() << " after Tab " << press + 1;
        if (stop->name.startsWith("Focus level: "))
            card = stop;
    }
    ASSERT_TRUE(card) << reader->dump().toStdString();
    EXPECT_EQ(card->role, "label");
    EXPECT_EQ(card->name, "Focus level: Idle");
    EXPECT_EQ(card->description, "No session running. Yesterday's score: none");
    ASSERT_TRUE(desktop.pressKey("Escape"));
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();

    // No session yet: the Dashboard's flame card says so.
    const std::optional<AccessibleNode> idle = reader->waitFor(showing("label", "Focus level: Idle"), 20000);
    ASSERT_TRUE(idle) << reader->dump().toStdString();
    EXPECT_EQ(idle->description, "No session running. Yesterday's score: none");

    // Work in a writing application: the dashboard card's name turns to the new level,
    // which a screen reader on it speaks.
    ASSERT_TRUE(desktop.activate("alpha"));
    QDeadlineTimer until(150000);
    std::optional<AccessibleNode> warming;
    for (int step = 0; !until.hasExpired() && !warming; ++step) {
        desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
        spinUntil([] { return false; }, 3000);
        warming = reader->findFirst(showing("label", "Focus level: Warming up"));
    }
    ASSERT_TRUE(warming) << reader->dump().toStdString();
    EXPECT_TRUE(kSessionInWords.match(warming->description).hasMatch()) << warming->description.toStdString();
    EXPECT_FALSE(reader->findFirst(showing("label", "Focus level: Idle"))) << reader->dump().toStdString();

    // The popover's card with the keyboard: the session to the second.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 20000, [](const AccessibleNode &node) {
        return node.focused;
    })) << reader->dump().toStdString();
    card.reset();
    for (int press = 0; press < 12 && !card; ++press) {
        ASSERT_TRUE(desktop.pressKey("Tab"));
        spinUntil([] { return false; }, 400);
        const std::optional<AccessibleNode> stop = focused();
        if (stop && stop->name.startsWith("Focus level: "))
            card = stop;
    }
    ASSERT_TRUE(card) << reader->dump().toStdString();
    EXPECT_EQ(card->name, "Focus level: Warming up");
    EXPECT_TRUE(kSessionInWords.match(card->description).hasMatch()) << card->description.toStdString();

    // A session running, both open: still under one event a second.
    const int running = eventsIn(20, "with a session running, main window and popover open");
    EXPECT_GE(running, 0) << reader->lastError().toStdString();
    EXPECT_LT(running, 20);

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
