// Pinyin of the stations whose initials the source data lacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ttpack {

// Upper-case first letters of blank-separated syllables: "xiang gang hong kan" -> "XGHK".
std::string InitialsOfPinyin(std::string_view pinyin);

// Initials of a station (UTF-8 name) from the built-in pinyin table, or
// nothing when the table does not know the station.
std::optional<std::string> BuiltInInitials(std::string_view name);

}  // namespace ttpack
