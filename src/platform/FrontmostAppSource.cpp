#include "platform/FrontmostAppSource.h"

namespace tamlo {

FrontmostAppSource::~FrontmostAppSource() = default;

} // namespace tamlo

#include "moc_FrontmostAppSource.cpp"
