// wexur-cli plan: journeys with up to two changes.
#pragma once

#include "command_line.h"

namespace cli {

// The plan command: its arguments and options, and its own help.
CommandSpec PlanCommand();

// Runs `wexur-cli plan FROM TO ...`; returns the exit code (0 answered, also
// with no journey; 2 bad input; 1 the timetable could not be read).
int RunPlan(const CommandLine& line);

}  // namespace cli
