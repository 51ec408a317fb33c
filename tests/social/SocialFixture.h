#pragma once

#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeClock.h"
#include "FakeSocialAccount.h"
#include "ManualScheduler.h"
#include "SocialBackend.h"

#include "backend/BackendClient.h"
#include "backend/BackendSession.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

namespace tamlo::test {

// Jane, Omar, Lena and Theo on the social backend double, the clock the double
// shares, and Jane's client; the suites add their service and the friendships.
class SocialFixture : public ::testing::Test
{
public: // case tables outside the fixtures prepare the backend through it
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};
    const BackendDouble::User lena{QUuid::fromString(QStringLiteral("c3a1e0f2-7b64-4d2a-8e19-5f0b3c2d1a98")),
                                   QStringLiteral("lena@example.com")};
    const BackendDouble::User theo{QUuid::fromString(QStringLiteral("9e8d7c6b-5a49-4382-a716-0f1e2d3c4b5a")),
                                   QStringLiteral("theo@example.com")};

    FakeClock clock;
    ManualScheduler scheduler{clock};
    BackendDouble backend{clock};
    SocialBackend social = installSocialBackend(backend);
    BackendClient client{backend.url(), backend.anonKey(), clock};
    FakeSocialAccount account;

    static QDateTime at(int hour, int minute)
    {
        return QDateTime(QDate(2026, 3, 10), QTime(hour, minute), QTimeZone::utc());
    }

    // A restored sign-in: the client holds the person's session, the account names them.
    void signIn(const BackendDouble::User &user)
    {
        client.setSession(BackendSession::fromReply(backend.issueSession(user), clock.now()));
        account.client = &client;
        account.userId = uuidString(user.id);
    }

    // Starts an operation and waits until its completion has run.
    void run(const std::function<void(std::function<void()>)> &start)
    {
        bool finished = false;
        start([&finished] { finished = true; });
        ASSERT_TRUE(spinUntil([&finished] { return finished; })) << "the operation never finished";
    }
};

} // namespace tamlo::test
