/*
 * Splits a whole text into a header and rows of cells. Every cell is a string_view into the
 * table's own copy of the text, held in text_. Each row keeps its file line number for Where, and
 * Cell and Column look values up by row index and header name.
 */
#include "tsv.h"

#include "importer.h"

namespace ttpack {
namespace {

// Each separator starts a new cell, so "a\t\tb" gives "a", "", "b" and a trailing separator gives
// an empty last cell. Quoting is not handled.
std::vector<std::string_view> SplitTabs(std::string_view line, char separator) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    std::size_t p = line.find(separator, start);
    if (p == std::string_view::npos) {
      cells.push_back(line.substr(start));
      return cells;
    }
    cells.push_back(line.substr(start, p - start));
    start = p + 1;
  }
}

}  // namespace

TsvTable::TsvTable(std::string text, std::string file, char separator)
    : text_(std::move(text)), file_(std::move(file)) {
  std::string_view all(text_);
  // Drops a UTF-8 byte-order mark, so that the first header name compares equal.
  if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
  std::size_t line = 0;
  bool haveHeader = false;
  while (!all.empty()) {
    std::size_t p = all.find('\n');
    std::string_view ln = all.substr(0, p);
    all.remove_prefix(p == std::string_view::npos ? all.size() : p + 1);
    // Blank lines are counted too, so the line numbers in messages match the file.
    ++line;
    if (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
    // Blank lines are skipped even before the header, so the first non-empty line becomes the
    // header.
    if (ln.empty()) continue;
    if (!haveHeader) {
      header_ = SplitTabs(ln, separator);
      haveHeader = true;
    } else {
      rows_.push_back({line, SplitTabs(ln, separator)});
    }
  }
  if (!haveHeader) throw ImportError(file_ + ": empty file, no header line");
}

std::size_t TsvTable::FindColumn(std::string_view name) const {
  // If the header repeats a name, the first match wins.
  for (std::size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return i;
  return kNoColumn;
}

std::size_t TsvTable::Column(std::string_view name) const {
  if (const std::size_t c = FindColumn(name); c != kNoColumn) return c;
  throw ImportError(file_ + ": no column \"" + std::string(name) + "\" in the header line");
}

std::string_view TsvTable::Cell(std::size_t row, std::size_t column) const {
  const auto& cells = rows_[row].cells;
  // `row` must be below Rows(), because it is not checked. A short row yields empty cells, and
  // cells beyond the header are kept but never asked for.
  return column < cells.size() ? cells[column] : std::string_view();
}

std::string TsvTable::Where(std::size_t row) const { return file_ + ":" + std::to_string(rows_[row].line); }

}  // namespace ttpack
