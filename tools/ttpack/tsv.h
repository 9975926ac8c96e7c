// A tab- (or comma-) separated table with a header line, as the files under
// data/ are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ttpack {

class TsvTable {
 public:
  // Splits `text` (UTF-8, header line first, LF or CR LF line ends, an
  // optional byte-order mark) into rows of cells at each `separator` (a TAB,
  // or "," for the comma-separated files without quoting). Empty lines are
  // skipped.
  // `file` names the table in error messages.
  TsvTable(std::string text, std::string file, char separator = '\t');

  // Index of a header column; throws ImportError when the header lacks it.
  std::size_t Column(std::string_view name) const;
  // The same, or kNoColumn.
  static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
  std::size_t FindColumn(std::string_view name) const;

  std::size_t Rows() const { return rows_.size(); }
  // A cell; empty when the row has fewer cells.
  std::string_view Cell(std::size_t row, std::size_t column) const;
  // "file:line" of a row, for messages.
  std::string Where(std::size_t row) const;
  const std::string& File() const { return file_; }

 private:
  struct Row {
    std::size_t line;
    std::vector<std::string_view> cells;
  };
  std::string text_;
  std::string file_;
  std::vector<std::string_view> header_;
  std::vector<Row> rows_;
};

}  // namespace ttpack
