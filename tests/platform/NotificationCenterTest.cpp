/*
 * Tests NotificationCenter. Observers are registered by name, delivered synchronously in
 * registration order, and ended by their context object or token. Posts from other threads are
 * queued to the centre's thread, and userInfo tells a null value apart from a missing key.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

using namespace tamlo;

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrder)
{
    NotificationCenter center;
    QStringList calls;
    // A nullptr context: the observer lives until its token is removed.
    center.addObserver(QStringLiteral("A"), nullptr, [&](const Notification &) { calls << QStringLiteral("first"); });
    center.addObserver(QStringLiteral("B"), nullptr, [&](const Notification &) { calls << QStringLiteral("other"); });
    center.addObserver(QStringLiteral("A"), nullptr, [&](const Notification &) { calls << QStringLiteral("second"); });
    center.post(QStringLiteral("A"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(NotificationCenter, NullIsNotAbsent)
{
    NotificationCenter center;
    QVariantMap received;
    center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &n) { received = n.userInfo; });
    // nullValue() marks a key that is present but null.
    center.post(QStringLiteral("N"), {}, {{QStringLiteral("previousUserId"), nullValue()}});
    ASSERT_TRUE(received.contains(QStringLiteral("previousUserId")));
    EXPECT_TRUE(isNullValue(received.value(QStringLiteral("previousUserId"))));
    EXPECT_FALSE(received.contains(QStringLiteral("newUserId")));
}

TEST(NotificationCenter, ObserversEndWithTheirContextOrToken)
{
    NotificationCenter center;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver(QStringLiteral("A"), context.get(), [&](const Notification &) { ++calls; });
    NotificationCenter::Token token = 0;
    // token is captured by reference, so the callback reads the value assigned once addObserver
    // returns.
    token = center.addObserver(QStringLiteral("A"), nullptr, [&](const Notification &) {
        ++calls;
        center.removeObserver(token); // removing itself while being delivered
    });
    center.post(QStringLiteral("A"));
    // Both observers ran once, and the self-removing one is gone for later posts.
    EXPECT_EQ(calls, 2);
    // Destroying the context object ends its observer.
    context.reset();
    center.post(QStringLiteral("A"));
    EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, PostFromAnotherThreadArrivesOnTheCentresThread)
{
    NotificationCenter center;
    QThread *deliveredOn = nullptr;
    center.addObserver(QStringLiteral("A"), nullptr,
                       [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post(QStringLiteral("A")); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(deliveredOn, nullptr); // not delivered on the worker
    // The queued delivery runs here, on the test's thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}
