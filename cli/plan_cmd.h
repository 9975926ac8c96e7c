// wexur-cli plan: journeys with up to two changes.
#pragma once

namespace cli {

// Whether the command word of the arguments is "plan" (options and their
// values before it are skipped).
bool IsPlanCommand(int argc, char** argv);

// Runs `wexur-cli plan ...`; returns the exit code (0 answered, also with no
// journey; 2 bad input; 1 the timetable could not be read).
int RunPlan(int argc, char** argv);

}  // namespace cli
