/*
 * Defines the destructor out of line and includes the moc output.
 */
#include "platform/NetworkMonitor.h"

namespace tamlo {

NetworkMonitor::~NetworkMonitor() = default;

} // namespace tamlo

#include "moc_NetworkMonitor.cpp"
