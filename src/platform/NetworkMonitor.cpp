#include "platform/NetworkMonitor.h"

namespace tamlo {

NetworkMonitor::~NetworkMonitor() = default;

} // namespace tamlo
