// wexur-cli tickets and fares: the online queries of the ticketing service.
#pragma once

namespace cli {

// Whether the command word of the arguments is "tickets" or "fares"
// (options and their values before it are skipped).
bool IsOnlineCommand(int argc, char** argv);

// Runs `wexur-cli tickets ...` or `wexur-cli fares ...`; returns the exit
// code: 0 answered, 1 no answer, 2 bad input, 3 refused, 4 an answer that
// cannot be read (the help text says more).
int RunOnline(int argc, char** argv);

}  // namespace cli
