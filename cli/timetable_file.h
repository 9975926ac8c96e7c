// What the terminal commands share: the timetable they answer from and how
// they quote a user's argument in a message.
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

}  // namespace cli
