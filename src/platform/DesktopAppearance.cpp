/*
 * Defines the appearance source's destructor out of line and pulls in its moc output.
 */
#include "platform/DesktopAppearance.h"

namespace tamlo {

DesktopAppearance::~DesktopAppearance() = default;

} // namespace tamlo

#include "moc_DesktopAppearance.cpp"
