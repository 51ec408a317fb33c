#pragma once

// Header-only; suites that include it link tamlo_account.
#include "account/ReauthenticationAlertInterface.h"

namespace tamlo::test {

// The re-authentication alert, answered with the choice the test sets.
class FakeReauthenticationAlert final : public ReauthenticationAlertInterface
{
public:
    Choice run() override
    {
        ++shown;
        return answer;
    }

    Choice answer = Choice::cancel;
    int shown = 0;
};

} // namespace tamlo::test
