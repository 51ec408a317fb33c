#include "account/AuthManagerInterface.h"
#include "account/AuthManagerSessionInterface.h"

namespace tamlo {

AuthManagerInterface::~AuthManagerInterface() = default;
AuthManagerSessionInterface::~AuthManagerSessionInterface() = default;

} // namespace tamlo
