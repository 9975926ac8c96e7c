/*
 * Writes text to standard output in the encoding Output was made with, converting only when the
 * text's encoding differs. PrintTable lays rows out either as TAB-joined lines or as columns
 * padded by GBK byte length.
 */
#include "table_output.h"

#include <algorithm>
#include <iostream>

#include "timetable/gbk.h"

namespace cli {

Output& Output::Gbk(std::string_view s) {
  if (gbk_) std::cout << s;
  else std::cout << tt::GbkToUtf8(s);
  return *this;
}

Output& Output::Utf8(std::string_view s) {
  if (gbk_) std::cout << tt::Utf8ToGbkLossy(s);
  else std::cout << s;
  return *this;
}

void PrintTable(const std::vector<const char*>& captionsUtf8, const std::vector<std::vector<std::string>>& cells,
                bool text, Output& out, const std::string& lastLineUtf8, std::size_t rightFrom) {
  const std::size_t n = captionsUtf8.size();
  // TSV ignores the captions and the last line; the captions only set how many fields each row
  // gives.
  if (!text) {
    for (const auto& row : cells) {
      for (std::size_t f = 0; f < n; ++f) {
        if (f) std::cout << '\t';
        out.Gbk(row[f]);
      }
      std::cout << '\n';
    }
    return;
  }
  std::vector<std::string> captions;
  std::vector<std::size_t> width(n);
  for (std::size_t f = 0; f < n; ++f) {
    captions.push_back(tt::Utf8ToGbkLossy(captionsUtf8[f]));
    width[f] = captions.back().size();
  }
  for (const auto& row : cells)
    for (std::size_t f = 0; f < n; ++f) width[f] = std::max(width[f], row[f].size());
  auto line = [&](const std::vector<std::string>& row) {
    std::string s;
    for (std::size_t f = 0; f < n; ++f) {
      const std::string pad(width[f] - row[f].size(), ' ');
      // A right-aligned cell of width 4 holding "G1" becomes two separator blanks and two pad
      // blanks before it; a left cell is padded after, except in the last column.
      if (f >= rightFrom) {
        s += "  " + pad + row[f];
      } else {
        s += row[f];
        if (f + 1 < n) s += pad + "  ";
      }
    }
    out.Gbk(s);
    std::cout << '\n';
  };
  line(captions);
  for (const auto& row : cells) line(row);
  out.Utf8(lastLineUtf8);
}

}  // namespace cli
