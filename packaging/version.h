// What `wexur --version` and `wexur-cli --version` print: the program's
// version and the version of the timetable built into it.
#pragma once

#include <string>
#include <string_view>

namespace tt {

// Whether "--version" is among the arguments.
bool AsksForVersion(int argc, const char* const* argv);

// The two lines, UTF-8: "PROGRAM VERSION" and "timetable VERSION_TEXT".
// When the built-in timetable cannot be read, `ok` is false and the second
// line says why.
struct VersionReport {
  bool ok = false;
  std::string text;
};
VersionReport BuiltInVersionReport(std::string_view program);

// Prints the report to standard output and returns the exit code: 0, or 1
// (the report on standard error) when the built-in timetable cannot be read.
int PrintVersion(std::string_view program);

}  // namespace tt
