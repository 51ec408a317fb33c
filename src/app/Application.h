#pragma once

#include <string>

namespace tamlo {

// The composition root: makes the program's services and components, wires them,
// runs the start-up sequence and the event loop. Returns the exit code. When the
// person restarted into an installed update, relaunchProgram receives the program to
// start in this one's place once everything here has ended.
int runApplication(int argc, char **argv, std::string *relaunchProgram = nullptr);

} // namespace tamlo
