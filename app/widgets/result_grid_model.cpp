/*
 * Answers what the grid painting asks about each cell (data present, colour, text, font size, text
 * position) by reading the result rows and timetable at call time. The results, database and price
 * mode are held by reference and never copied, so they must outlive this model, and changes to
 * them show on the next paint.
 */
#include "widgets/result_grid_model.h"

#include <charconv>

#include "platform/text_codec.h"

namespace {
const QColor kTransferLeg(0, 0, 236);
const QColor kStartsHere(236, 0, 0);
}  // namespace

// Counts from resultCount, not the stored rows; each lookup below checks its row against
// rows.size(), so grid rows past the stored ones read as empty.
int ResultGridModel::RowCount(int minRows) const { return std::max(results_.resultCount, minRows); }

bool ResultGridModel::RowHasData(int row) const {
  if (row < 0 || row >= static_cast<int>(results_.rows.size())) return false;
  return !results_.rows[static_cast<std::size_t>(row)][tt::kFieldOrigin].empty();
}

bool ResultGridModel::RowInUse(int row) const {
  if (row < 0 || row >= static_cast<int>(results_.rows.size())) return false;
  return !results_.rows[static_cast<std::size_t>(row)][tt::kFieldTrain].empty();
}

QColor ResultGridModel::RowColour(int row) const {
  if (row < 0 || row >= static_cast<int>(results_.rows.size())) return Qt::black;
  const tt::ResultRow& r = results_.rows[static_cast<std::size_t>(row)];
  const std::string mark = tt::DecodeStoredText(r[tt::kFieldMarker]);
  // The marker is tested first, so a marked row keeps its marker colour; an unmarked row turns red
  // only when its decoded origin and from-station fields are equal.
  if (mark == "C") return kTransferLeg;
  if (mark == "Y") return kStartsHere;
  if (tt::DecodeStoredText(r[tt::kFieldOrigin]) == tt::DecodeStoredText(r[tt::kFieldFrom])) return kStartsHere;
  return Qt::black;
}

std::string ResultGridModel::RunningDays(int row) const {
  if (!RowInUse(row)) return {};
  const std::string& idx = results_.rows[static_cast<std::size_t>(row)][tt::kFieldTrain];
  int n = -1;
  auto [p, ec] = std::from_chars(idx.data(), idx.data() + idx.size(), n);
  // Only a whole decimal string in [0, TrainCount()) is taken: "12" with 13 or more trains gives
  // train 12's days, while "12a", "-1" or an index past the table gives an empty string.
  if (ec != std::errc() || p != idx.data() + idx.size() || n < 0 || n >= db_.TrainCount()) return {};
  return db_.trains[static_cast<std::size_t>(n)].days;
}

std::string ResultGridModel::CellTextGbk(int row, int column) const {
  if (!RowHasData(row) || column < 0 || column >= kColumns) return {};
  const tt::ResultRow& r = results_.rows[static_cast<std::size_t>(row)];
  std::string text = tt::ReadableField(db_, r, column + 1);
  if (column == 0 && mode_ == PriceMode::OfflineFares) {
    const std::string days = RunningDays(row);
    // Only offline fare mode stars the first column, and only for known days other than "Q"; the
    // star adds one byte to the width used for centring.
    if (!days.empty() && days != "Q") text += '*';
  }
  return text;
}

QString ResultGridModel::CellText(int row, int column) const { return FromGbk(CellTextGbk(row, column)); }

int ResultGridModel::FontPixels(int column) {
  switch (column) {
    case 3: case 8: case 10: case 11: case 12: case 13:
      return 12;
    default:
      return 14;
  }
}

int ResultGridModel::TextLeft(int cellLeft, int columnWidth, int fontPixels, std::size_t gbkBytes) {
  const int h = fontPixels / 2;
  // Example: a 14-pixel font gives 7 pixels a byte, so 5 bytes in an 80-wide cell start at
  // cellLeft + 1 + (80 - 35) / 2 = cellLeft + 23; text wider than the cell starts left of it.
  return cellLeft + 1 + (columnWidth - h * static_cast<int>(gbkBytes)) / 2;
}
