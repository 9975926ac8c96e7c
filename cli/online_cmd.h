// wexur-cli tickets and fares: the online queries of the ticketing service.
#pragma once

#include "command_line.h"

namespace cli {

// `wexur-cli tickets FROM TO` and `wexur-cli fares TRAIN FROM TO`. They end
// with 0 answered, 1 no answer, 2 bad input, 3 refused, 4 an answer that
// cannot be read (the help text says more).
CommandSpec TicketsCommand();
CommandSpec FaresCommand();

}  // namespace cli
