// Feeds arbitrary bytes to the resource decoder and to the text parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "timetable/loader.h"
#include "timetable/parser.h"
#include "timetable/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    tt::TimetableDb db;
    tt::LoadTimetableFrom(bytes, db);
  }
  {
    // The same bytes taken as plain timetable text.
    tt::TimetableDb db;
    try {
      tt::ParseTimetableText(bytes, db);
    } catch (const tt::ParseError&) {
    }
  }
  return 0;
}
