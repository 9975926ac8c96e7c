// What the terminal commands share: the timetable they answer from, how
// they quote a user's argument in a message and how they write texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timetable/model.h"

namespace cli {

// An argument quoted in a message: at most 40 characters, control
// characters escaped.
std::string Quoted(std::string_view arg);

// Loads the built-in timetable, or the resource file `file`. A file that
// cannot be opened or a timetable that does not load is reported on
// standard error, naming it; the result is then false.
bool LoadTimetable(tt::TimetableDb& db, const std::optional<std::string>& file);

// Standard output in the chosen encoding: UTF-8, or GBK with --gbk.
class Output {
 public:
  explicit Output(bool gbk) : gbk_(gbk) {}
  // Writes a GBK text.
  Output& Gbk(std::string_view s);
  // Writes a UTF-8 text.
  Output& Utf8(std::string_view s);

 private:
  bool gbk_;
};

}  // namespace cli
