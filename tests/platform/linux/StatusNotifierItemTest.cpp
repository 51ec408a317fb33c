// The status item as a StatusNotifierItem: registered with a stand-in of the desktop's
// StatusNotifierWatcher on a private session bus (again after the watcher restarts),
// read by a panel through org.freedesktop.DBus.Properties, signalling each change once,
// and the panel's clicks arriving as activations.
#include "platform/linux/DBusStatusNotifierItem.h"

#include "AsyncWait.h"
#include "StatusNotifierDoubles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Each test gets a fresh bus set. panel, program and watcher point into sides and are only valid
// while the fixture lives.
class StatusNotifierItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // start() returns a reason when the private bus cannot be set up, and the test is then
        // skipped rather than failed.
        if (const std::optional<QString> problem = sides.start())
            GTEST_SKIP() << problem->toStdString();
        panel = &sides.panel();
        program = &sides.program();
        watcher = &sides.watcher();
        ASSERT_TRUE(panel->isConnected());
        ASSERT_TRUE(program->isConnected());
    }

    // The host is reset before the item it reads. Both are gone before sides, which is destroyed
    // with the fixture after TearDown.
    void TearDown() override
    {
        host.reset();
        item.reset();
    }

    // The item, shown, and the panel reading it once the watcher knows it.
    void showItem()
    {
        // "tamlo" is the id the panel later reads back as the Id property.
        item = std::make_unique<DBusStatusNotifierItem>(*program, "tamlo");
        // A 2×1 icon of two ARGB pixels, checked later byte by byte.
        item->setIcon({{2, 1, {0xFF102030u, 0x80FFFFFFu}}});
        item->setTitle("Tamlo");
        item->setToolTip("Tamlo");
        item->show();
        // This helper asserts, and a fatal failure here only leaves the helper, so callers wrap it
        // in ASSERT_NO_FATAL_FAILURE. The host is only created once the watcher has recorded the
        // name, which can take up to 5000 ms.
        ASSERT_TRUE(spinUntil([&] { return watcher->registrations.contains(item->serviceName()); }, 5000));
        host = std::make_unique<StatusNotifierHost>(*panel, item->serviceName());
    }

    StatusNotifierBus sides;
    QDBusConnection *panel = nullptr;
    QDBusConnection *program = nullptr;
    StatusNotifierWatcherDouble *watcher = nullptr;
    std::unique_ptr<DBusStatusNotifierItem> item;
    std::unique_ptr<StatusNotifierHost> host;
};

} // namespace

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndAnswersWhatPanelsRead)
{
    // Before start() no watcher owns its name, so the check must be false; after start() it must
    // be true.
    EXPECT_FALSE(DBusStatusNotifierItem::isWatcherPresent(*program));
    ASSERT_TRUE(watcher->start());
    EXPECT_TRUE(DBusStatusNotifierItem::isWatcherPresent(*program));
    ASSERT_NO_FATAL_FAILURE(showItem());
    // Only the prefix and the pid are fixed, because the suffix is taken from the name itself.
    // With pid 4321 and a name ending in "-1", the expected value is
    // "org.kde.StatusNotifierItem-4321-1".
    EXPECT_EQ(item->serviceName(),
              QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid()) +
                  item->serviceName().section('-', -1));
    EXPECT_EQ(watcher->registrations, QStringList{item->serviceName()});

    // Each property is checked twice: read singly with Get, and from the GetAll map.
    const struct
    {
        const char *name;
        QVariant value;
    } rows[] = {
        {"Category", QString("ApplicationStatus")},
        {"Id", QString("tamlo")},
        {"Title", QString("Tamlo")},
        {"Status", QString("Active")},
        {"ItemIsMenu", false},
        {"WindowId", 0},
    };
    const QVariantMap all = host->allProperties();
    for (const auto &row : rows) {
        EXPECT_EQ(host->property(row.name), row.value) << row.name;
        EXPECT_EQ(all.value(row.name), row.value) << row.name;
    }
    // ARGB32 in network byte order, each pixel as A, R, G, B.
    const QList<StatusNotifierPixmap> pixmaps = host->iconPixmap();
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps[0].width, 2);
    EXPECT_EQ(pixmaps[0].height, 1);
    // 0xFF102030 arrives as the bytes FF 10 20 30, which is big-endian whatever the host's byte
    // order.
    EXPECT_EQ(pixmaps[0].argb, QByteArray::fromHex("FF102030"
                                                   "80FFFFFF"));
    // The set text comes first, followed by an empty entry.
    EXPECT_EQ(host->toolTip(), (QStringList{"Tamlo", ""}));
}

TEST_F(StatusNotifierItemTest, SignalsEachChangeOnceAndNothingForAnUnchangedSet)
{
    ASSERT_TRUE(watcher->start());
    ASSERT_NO_FATAL_FAILURE(showItem());

    item->setTitle("Another name");
    ASSERT_TRUE(host->waitForCount("NewTitle", 1));
    EXPECT_EQ(host->property("Title"), QString("Another name"));
    // The same title again, then a new tooltip: its signal comes after any the
    // unchanged title would have sent.
    item->setTitle("Another name");
    item->setToolTip("Another name");
    ASSERT_TRUE(host->waitForCount("NewToolTip", 1));
    // The repeated title sent no signal. NewToolTip is sent after it would have been, so waiting
    // for NewToolTip is enough to be sure of that.
    EXPECT_EQ(host->count("NewTitle"), 1);
    EXPECT_EQ(host->toolTip().value(0), "Another name");

    // This is the icon showItem already set, so it sends nothing. Only the different icon that
    // follows counts, which makes NewIcon exactly 1.
    item->setIcon({{2, 1, {0xFF102030u, 0x80FFFFFFu}}}); // as shown
    item->setIcon({{1, 1, {0xFFFFFFFFu}}});
    ASSERT_TRUE(host->waitForCount("NewIcon", 1));
    EXPECT_EQ(host->iconPixmap().value(0).argb, QByteArray::fromHex("FFFFFFFF"));

    item->setTitle("Tamlo");
    ASSERT_TRUE(host->waitForCount("NewTitle", 2));
    item->setToolTip("Tamlo");
    ASSERT_TRUE(host->waitForCount("NewToolTip", 2));
    EXPECT_EQ(host->count("NewTitle"), 2);
    EXPECT_EQ(host->count("NewIcon"), 1);
    // The status was never changed, so NewStatus never fires.
    EXPECT_EQ(host->count("NewStatus"), 0);
}

TEST_F(StatusNotifierItemTest, ThePanelsClicksArriveAsActivations)
{
    ASSERT_TRUE(watcher->start());
    ASSERT_NO_FATAL_FAILURE(showItem());
    // Activations are recorded in the order the activated signal delivers them.
    QList<std::pair<StatusItem::Activation, QPoint>> clicks;
    QObject::connect(item.get(), &StatusItem::activated, [&](StatusItem::Activation reason, QPoint position) {
        clicks.append({reason, position});
    });

    EXPECT_EQ(host->call("Activate", {10, 20}), QString());
    EXPECT_EQ(host->call("ContextMenu", {30, 40}), QString());
    EXPECT_EQ(host->call("SecondaryActivate", {50, 60}), QString());
    EXPECT_EQ(host->call("Scroll", {120, QString("vertical")}), QString());
    // Activate maps to trigger, ContextMenu to context and SecondaryActivate to middleClick, each
    // with its position passed through. Scroll is answered but produces no activation.
    const QList<std::pair<StatusItem::Activation, QPoint>> expected{
        {StatusItem::Activation::trigger, QPoint(10, 20)},
        {StatusItem::Activation::context, QPoint(30, 40)},
        {StatusItem::Activation::middleClick, QPoint(50, 60)},
    };
    EXPECT_EQ(clicks, expected);
    // None of these calls gives the item a valid geometry.
    EXPECT_FALSE(item->geometry().isValid());
}

TEST_F(StatusNotifierItemTest, RegistersAgainWhenTheWatcherStartsAnew)
{
    ASSERT_TRUE(watcher->start());
    ASSERT_NO_FATAL_FAILURE(showItem());
    ASSERT_EQ(watcher->registrations.size(), 1);

    // The panel ends, and a new one starts with a watcher that knows no items.
    watcher->stop();
    // The wait's result is not asserted. Clearing registrations afterwards means only a fresh
    // registration with the new watcher counts.
    spinUntil([&] { return !DBusStatusNotifierItem::isWatcherPresent(*program); }, 5000);
    watcher->registrations.clear();
    ASSERT_TRUE(watcher->start());
    ASSERT_TRUE(spinUntil([&] { return watcher->registrations.size() == 1; }, 5000));
    EXPECT_EQ(watcher->registrations, QStringList{item->serviceName()});
}

TEST_F(StatusNotifierItemTest, AnItemShownWithoutAWatcherRegistersWhenOneStarts)
{
    item = std::make_unique<DBusStatusNotifierItem>(*program, "tamlo");
    // No icon or title is set, and with no watcher the item still reports itself visible. It then
    // registers once a watcher appears.
    item->show();
    EXPECT_TRUE(item->isVisible());
    ASSERT_TRUE(watcher->start());
    ASSERT_TRUE(spinUntil([&] { return watcher->registrations.contains(item->serviceName()); }, 5000));
}
