// What the records of the timetable text may hold, and the small text
// helpers every part of the importer uses.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ttpack {

inline constexpr std::size_t kFareKeyDigits = 5;
inline constexpr std::size_t kFareKeyRange = 100000;  // 10^kFareKeyDigits

std::string Quoted(std::string_view s);

bool IsDigits(std::string_view s);

// hh:mm with hours 00-23 and minutes 00-59.
bool IsClockTime(std::string_view s);

// The first byte a record field must not hold, or 0. A blank, "|" or "#"
// would split the record or end the section; line breaks and NUL end it.
char ForbiddenByte(std::string_view s, bool allowBlank = false);

// "a blank", "\"|\"" ... for messages.
std::string DescribeByte(char c);

// Well-formed GBK: ASCII, or a lead byte 0x81-0xFE and a trail byte 0x40-0xFE other than 0x7F.
bool IsWellFormedGbk(std::string_view s);

// GBK text as UTF-8, for messages and the report.
std::string U(std::string_view gbk);

// UTF-8 text as GBK; throws ImportError naming `what` when GBK cannot hold it.
std::string ToGbk(std::string_view utf8, const std::string& what);

// The pieces of `s` between blanks (an empty piece between two blanks).
std::vector<std::string_view> SplitBlanks(std::string_view s);

// The whole file; throws ImportError when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace ttpack
