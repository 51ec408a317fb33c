#pragma once

#include "account/ReauthenticationAlertInterface.h"

namespace tamlo {

// The re-authentication alert as a modal message box with the interface's title,
// text and two buttons ("Sign In" first, the default).
class ReauthenticationAlert final : public ReauthenticationAlertInterface
{
public:
    Choice run() override;
};

} // namespace tamlo
