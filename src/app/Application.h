#pragma once

namespace tamlo {

// The composition root: makes the program's services and components, wires them,
// runs the start-up sequence and the event loop. Returns the exit code.
int runApplication(int argc, char **argv);

} // namespace tamlo
