/*
 * Defines the events class's destructor and compiles its generated meta-object code.
 */
#include "platform/SystemEvents.h"

namespace tamlo {

SystemEvents::~SystemEvents() = default;

} // namespace tamlo

#include "moc_SystemEvents.cpp"
