// What each cell of the result grid shows: text, colour, font and position,
// read from the current rows of the result set. Painting only draws what
// this says.
#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "timetable/model.h"
#include "timetable/results.h"
#include "widgets/price_mode.h"

class ResultGridModel {
 public:
  static constexpr int kColumns = 14;
  static constexpr int kRowHeight = 19;
  // Column c shows result field c + 1. Named columns:
  static constexpr int kDepartureColumn = 5;
  static constexpr int kDistanceColumn = 8;
  static constexpr int kDurationColumn = 9;
  // The four seat columns (fares or seat counts) begin here.
  static constexpr int kFirstSeatColumn = 10;
  // The columns a header click sorts: by text (or distance) up to the
  // duration, by fare (or seat count) in the four seat columns.
  static constexpr int kTextSortColumns = 10;
  static constexpr int kSortColumns = kColumns;

  ResultGridModel(const tt::ResultSet& results, const tt::TimetableDb& db, const PriceMode& mode)
      : results_(results), db_(db), mode_(mode) {}

  // Rows the grid has: the larger of the result count and `minRows`.
  int RowCount(int minRows) const;

  // A row with data to paint (its origin field is not empty).
  bool RowHasData(int row) const;
  // A row whose train index is set (the buy icon and the detail react to it).
  bool RowInUse(int row) const;

  // Font colour of a whole row: blue for a transfer's second leg, red for a
  // train that starts where the journey starts, black otherwise.
  QColor RowColour(int row) const;

  // The cell text as GBK bytes (its byte length centres it) and as shown.
  std::string CellTextGbk(int row, int column) const;
  QString CellText(int row, int column) const;

  // Font pixel height of a column: 12 for the type, distance and seat columns, 14 otherwise.
  static int FontPixels(int column);
  // Left edge of the text: centred assuming h/2 pixels per byte.
  static int TextLeft(int cellLeft, int columnWidth, int fontPixels, std::size_t gbkBytes);

  // The running days of the row's train ("Q" = daily); empty when unknown.
  std::string RunningDays(int row) const;

 private:
  const tt::ResultSet& results_;
  const tt::TimetableDb& db_;
  const PriceMode& mode_;
};
