/*
 * Defines the status item's destructor and compiles its generated meta-object code.
 */
#include "platform/StatusItem.h"

namespace tamlo {

StatusItem::~StatusItem() = default;

} // namespace tamlo

#include "moc_StatusItem.cpp"
