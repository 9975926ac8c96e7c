/*
 * Small text rules shared by the importer. They check digits, clock times, forbidden bytes and GBK
 * byte shape, read whole files, split on blanks, and convert between GBK and UTF-8. A failed
 * conversion throws ImportError.
 */
#include "text_rules.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "source.h"
#include "timetable/gbk.h"

namespace ttpack {

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts exactly "hh:mm" with an hour of 00 to 23 and minutes of 00 to 59; "24:00" and "9:05" are
// refused.
bool IsClockTime(std::string_view s) {
  if (s.size() != 5 || s[2] != ':' || !IsDigits(s.substr(0, 2)) || !IsDigits(s.substr(3, 2))) return false;
  return (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

char ForbiddenByte(std::string_view s, bool allowBlank) {
  for (char c : s)
    if ((c == ' ' && !allowBlank) || c == '|' || c == '#' || c == '\r' || c == '\n' || c == '\0' || c == '\t')
      return c;
  return 0;
}

// Both '\r' and '\n' fall to the default and read as a line break.
std::string DescribeByte(char c) {
  switch (c) {
    case ' ': return "a blank";
    case '|': return "\"|\"";
    case '#': return "\"#\"";
    case '\t': return "a TAB";
    case '\0': return "a NUL byte";
    default: return "a line break";
  }
}

// Checks only the byte shape. A lead byte from 0x81 to 0xFE must be followed by a trail byte from
// 0x40 to 0xFE other than 0x7F. It does not check that the pair is a mapped character.
bool IsWellFormedGbk(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 >= s.size()) return false;
    auto t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
  }
  return true;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are, with no line-ending translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError("cannot open " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string U(std::string_view gbk) { return tt::GbkToUtf8(gbk); }

// Every blank splits, so "a  b" gives "a", "", "b", and an empty string gives one empty part.
std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(' ', start);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// `what` names the value in the error, e.g. "station name" followed by the quoted UTF-8 text.
std::string ToGbk(std::string_view utf8, const std::string& what) {
  std::string gbk;
  if (!tt::Utf8ToGbk(utf8, gbk)) throw ImportError(what + " " + Quoted(utf8) + " cannot be written in GBK");
  return gbk;
}

}  // namespace ttpack
