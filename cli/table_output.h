// Writing GBK cells to a terminal or a pipe: as UTF-8 (or GBK with --gbk),
// as TAB-separated lines or an aligned table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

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

// Rows of GBK cells: TAB-separated lines, or (text) an aligned table under
// its captions (UTF-8) followed by `lastLineUtf8`. Columns from `rightFrom`
// on are aligned to the right. The GBK byte length is the width on a
// terminal: two columns for a Chinese character.
void PrintTable(const std::vector<const char*>& captionsUtf8, const std::vector<std::vector<std::string>>& cells,
                bool text, Output& out, const std::string& lastLineUtf8, std::size_t rightFrom);

}  // namespace cli
