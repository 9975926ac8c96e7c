// Conversion between GBK (code page 936) and UTF-8.
// The core keeps every timetable, result and settings text as GBK bytes;
// these two functions are the only place where text changes encoding.
#pragma once

#include <string>
#include <string_view>

namespace tt {

// GBK bytes to UTF-8. Bytes that are not valid GBK become U+FFFD; never throws.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. Returns false (and leaves `out` holding what converted so far)
// when the input is not valid UTF-8 or holds a character GBK cannot represent.
bool Utf8ToGbk(std::string_view utf8, std::string& out);

// UTF-8 to GBK; characters GBK cannot hold become '?'.
std::string Utf8ToGbkLossy(std::string_view utf8);

// Length in bytes of the well-formed UTF-8 character at the start of `s`
// (1 for ASCII), or 0 when the bytes there are not one.
std::size_t Utf8CharLength(std::string_view s);

// A text quoted for a message: in double quotes, at most `maxChars`
// characters (a text cut short ends in "…"); control characters and bytes
// that are not UTF-8 appear as \n, \r, \t or \xNN, quotes and backslashes
// behind a backslash.
std::string QuoteForMessage(std::string_view utf8, std::size_t maxChars = 40);
// The same for a GBK text (converted to UTF-8 first).
std::string QuoteGbkForMessage(std::string_view gbk, std::size_t maxChars = 40);

// Byte length of the longest prefix of `gbk` that is at most `maxBytes` long
// and does not end inside a double-byte character.
std::size_t GbkPrefixLength(std::string_view gbk, std::size_t maxBytes);

}  // namespace tt
