/*
 * Builds the --version text: the running program's version, then the built-in timetable's version
 * converted from GBK to UTF-8. AsksForVersion spots the flag, BuiltInVersionReport composes both
 * lines, and PrintVersion writes them to stdout, or to stderr with exit code 1 when the timetable
 * cannot be read.
 */
#include "version.h"

#include <cstdio>

#include "online/package.h"
#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"

namespace tt {

bool AsksForVersion(int argc, const char* const* argv) {
  // Starts at 1 so the program path in argv[0] is never taken for the flag.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--version") return true;
  return false;
}

VersionReport BuiltInVersionReport(std::string_view program) {
  const ResourceCheck check = CheckTimetableResource(EmbeddedResource("TXT", "DUV"));
  VersionReport report;
  report.ok = check.ok;
  report.text = std::string(program) + ' ' + std::string(RunningProgramVersion()) + '\n';
  if (check.ok) report.text += "timetable " + GbkToUtf8(check.version) + '\n';
  else report.text += "timetable: the built-in timetable cannot be read: " + check.error + '\n';
  return report;
}

int PrintVersion(std::string_view program) {
  const VersionReport report = BuiltInVersionReport(program);
  std::fputs(report.text.c_str(), report.ok ? stdout : stderr);
  return report.ok ? 0 : 1;
}

}  // namespace tt
