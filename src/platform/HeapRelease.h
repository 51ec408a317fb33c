#pragma once

namespace tamlo {

// Hands the heap's free pages back to the system. The allocator keeps memory freed
// after a burst of work (a sync that held thousands of sessions several times over)
// for later use; a program that then idles all day holds it for nothing. Takes a few
// milliseconds; a no-op where the allocator offers no such call.
void releaseFreeHeapMemory();

// Keeps the allocator from holding freed memory for long, for a program that idles
// most of the day: at most two arenas (each thread would otherwise get one that keeps
// its own free memory), and free memory at the heap's top returned at once instead
// of after the allocator raised its threshold. Called first thing in main.
void limitHeapRetention();

} // namespace tamlo
