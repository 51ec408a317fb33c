#include "account/AuthManagerInterface.h"

namespace tamlo {

AuthManagerInterface::~AuthManagerInterface() = default;

} // namespace tamlo
