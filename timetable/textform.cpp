/*
 * Converts between the timetable text (GBK, CR LF line ends) and the UTF-8 readable form, counting
 * "#" lines to know the section, so that only section 4 lines pass through EncodeFareStream or
 * DecodeFareStream.
 */
#include "textform.h"

#include "gbk.h"
#include "parser.h"

namespace tt {

namespace {

template <typename F>
void ForEachLine(std::string_view text, char eol, F&& line) {
  std::size_t start = 0;
  std::size_t number = 1;
  // A final eol ends the last line without adding an empty one, while empty lines between eols are
  // still passed on with their numbers.
  while (start < text.size()) {
    std::size_t p = text.find(eol, start);
    if (p == std::string_view::npos) p = text.size();
    line(number++, text.substr(start, p - start));
    start = p + 1;
  }
}

}  // namespace

std::string TimetableTextFromReadable(std::string_view utf8) {
  std::string out;
  int section = 0;
  std::string gbk;
  ForEachLine(utf8, '\n', [&](std::size_t number, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "#") {
      ++section;
      out += "#\r\n";
      return;
    }
    if (!Utf8ToGbk(line, gbk))
      throw TextFormError("line " + std::to_string(number) + " cannot be written in GBK");
    out += section == 4 ? EncodeFareStream(gbk) : gbk;
    out += "\r\n";
  });
  return out;
}

std::string ReadableFromTimetableText(std::string_view gbk) {
  std::string out;
  int section = 0;
  std::size_t i = 0;
  std::string rec;
  while (i < gbk.size() && gbk[i] != '\0') {
    char c = gbk[i];
    if (c == '#') {
      ++section;
      out += "#\n";
      // The '#' and the two bytes after it are skipped as the section line "#" CR LF.
      i += 3;
    } else if (c == '\r') {
      out += GbkToUtf8(section == 4 ? DecodeFareStream(rec) : rec);
      out += '\n';
      rec.clear();
      // Skips the CR and the LF after it.
      i += 2;
    } else {
      rec.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace tt
