/*
 * Implements the shared test helpers. Readable timetable text goes through the program's own
 * builder and loader. UTF-8 literals are converted to GBK and back. Fixture files are read whole
 * from the source tree named by WEXUR_SOURCE_DIR.
 */
#include "test_util.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "timetable/gbk.h"
#include "timetable/loader.h"
#include "timetable/resource.h"
#include "timetable/textform.h"

namespace testutil {

std::string PackReadable(std::string_view readable) {
  return tt::PackResource(tt::TimetableTextFromReadable(readable));
}

void LoadReadable(std::string_view readable, tt::TimetableDb& db) {
  auto r = tt::LoadTimetableFrom(PackReadable(readable), db);
  // A load failure throws with the loader's message, so a broken test timetable fails at the point
  // where it is loaded.
  if (!r.ok) throw std::runtime_error("test timetable did not load: " + r.error);
}

std::string G(std::string_view utf8) {
  std::string out;
  // Throws when the text has a character GBK cannot hold, instead of returning a partial
  // conversion.
  if (!tt::Utf8ToGbk(utf8, out)) throw std::runtime_error("not GBK: " + std::string(utf8));
  return out;
}

std::string U(std::string_view gbk) { return tt::GbkToUtf8(gbk); }

}  // namespace testutil

namespace testutil {

std::string SampleTimetableOfVersion(const std::string& version) {
  std::ifstream in(std::string(WEXUR_SOURCE_DIR) + "/data/sample/timetable.txt", std::ios::binary);
  if (!in) throw std::runtime_error("missing the sample timetable");
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  // Only the first line is replaced, up to but not including its newline. A text with no newline
  // would be replaced whole.
  text.replace(0, text.find('\n'), version);
  return PackReadable(text);
}

std::string Recorded(const std::string& name) {
  return FixtureFile("online/" + name);
}

std::string FixtureFile(const std::string& path) {
  const std::string full = std::string(WEXUR_SOURCE_DIR) + "/tests/fixtures/" + path;
  std::ifstream in(full, std::ios::binary);
  // A missing fixture throws with its full path, so the test fails with the file it looked for.
  if (!in) throw std::runtime_error("missing fixture " + full);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testutil
