// The companion script that puts a downloaded program in place once the
// running program has ended: it waits (for a bounded time) until the old
// process is gone, moves the new file over the program's own file, starts
// it and removes itself. It touches no other file.
#pragma once

#include <string>
#include <string_view>

namespace tt {

struct ReplacementPlan {
  std::string programPath;  // the running program's own file
  std::string packagePath;  // the verified new program file
  long processId = 0;       // the running program, waited for
  int waitSeconds = 60;     // the wait gives up after this long
};

// Quotes a text for the POSIX shell: in single quotes, each single quote
// written as '\''.
std::string ShellQuote(std::string_view text);

// The script, for /bin/sh. Its steps:
//  1. wait while the process is alive, checking once a second; after
//     waitSeconds give up: remove the script and end with status 1, leaving
//     the program and the package as they are;
//  2. make the package executable and move it over the program file; when
//     that fails, remove the script and end with status 2;
//  3. start the program from its own folder, detached from the script;
//  4. remove the script itself.
std::string ReplacementScript(const ReplacementPlan& plan);

}  // namespace tt
