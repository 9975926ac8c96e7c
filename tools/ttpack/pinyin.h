// Pinyin initials of station names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ttpack {

// Upper-case first letters of blank-separated syllables: "xiang gang hong kan" -> "XGHK".
std::string InitialsOfPinyin(std::string_view pinyin);

// Initials of a station (UTF-8 name) from the built-in pinyin table of
// station names, or nothing when the table does not know the station.
std::optional<std::string> BuiltInInitials(std::string_view name);

// Pinyin initials of a station name (UTF-8) as the importer makes them: the
// name's reading from the built-in table when it is there, else the first
// letter of each character's most common reading (for a few characters the
// reading place names use: 长 chang, 重 chong, 厦 xia, 堡 pu ...), upper
// case, at most 5 letters. Nothing when a character has no known reading.
std::optional<std::string> MakeInitials(std::string_view name);

}  // namespace ttpack
