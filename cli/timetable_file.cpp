/*
 * Loads the timetable the terminal commands answer from: the named file's bytes when one is given,
 * else the embedded resource, both through LoadTimetableFrom. A read or load failure is reported
 * on standard error with the quoted name, and the result is false.
 */
#include "timetable_file.h"

#include <iostream>

#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"
#include "timetable/stations.h"

namespace cli {

std::string Quoted(std::string_view arg) { return tt::QuoteForMessage(arg, 40); }

bool LoadTimetable(tt::TimetableDb& db, const std::optional<std::string>& file) {
  // Owns the file's bytes; the string_view handed to the loader points into this string, so it
  // must stay alive through the load.
  std::string bytes;
  std::string name = "the built-in timetable";
  if (file) {
    name = Quoted(*file);
    tt::FileRead read = tt::ReadTimetableFile(*file);
    if (!read.ok) {
      std::cerr << "wexur-cli: the timetable could not be read: " << name << ": " << read.error << '\n';
      return false;
    }
    bytes = std::move(read.bytes);
  }
  const auto loaded = tt::LoadTimetableFrom(file ? std::string_view(bytes) : tt::EmbeddedResource("TXT", "DUV"), db);
  if (!loaded.ok) {
    std::cerr << "wexur-cli: the timetable could not be read: " << name << ": " << loaded.error << '\n';
    return false;
  }
  return true;
}

}  // namespace cli
