#include "timetable_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"
#include "timetable/stations.h"

namespace cli {

std::string Quoted(std::string_view arg) { return tt::QuoteForMessage(arg, 40); }

bool LoadTimetable(tt::TimetableDb& db, const std::optional<std::string>& file) {
  std::string bytes;
  std::string name = "the built-in timetable";
  if (file) {
    name = Quoted(*file);
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      std::cerr << "wexur-cli: the timetable could not be read: " << name << ": " << std::strerror(errno) << '\n';
      return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
      std::cerr << "wexur-cli: the timetable could not be read: " << name << ": read error\n";
      return false;
    }
  }
  const auto loaded = tt::LoadTimetableFrom(file ? std::string_view(bytes) : tt::EmbeddedResource("TXT", "DUV"), db);
  if (!loaded.ok) {
    std::cerr << "wexur-cli: the timetable could not be read: " << name << ": " << loaded.error << '\n';
    return false;
  }
  return true;
}

}  // namespace cli
