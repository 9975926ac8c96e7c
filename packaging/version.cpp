#include "version.h"

#include <cstdio>

#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"

namespace tt {

namespace {

// The build's project version ("1.0.0"). Of this file only: the update code
// has a tt::ProgramVersion() of its own, and two definitions of one name
// would leave the linker to pick either for every caller.
const char* BuildVersion() { return WEXUR_VERSION; }

}  // namespace

bool AsksForVersion(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--version") return true;
  return false;
}

VersionReport BuiltInVersionReport(std::string_view program) {
  const ResourceCheck check = CheckTimetableResource(EmbeddedResource("TXT", "DUV"));
  VersionReport report;
  report.ok = check.ok;
  report.text = std::string(program) + ' ' + BuildVersion() + '\n';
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
