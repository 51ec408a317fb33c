#pragma once

namespace tamlo {

// Hands the heap's free pages back to the system. The allocator keeps memory freed
// after a burst of work (a sync that held thousands of sessions several times over)
// for later use; a program that then idles all day holds it for nothing. Takes a few
// milliseconds; a no-op where the allocator offers no such call.
void releaseFreeHeapMemory();

} // namespace tamlo
