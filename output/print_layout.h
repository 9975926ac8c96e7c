// The printed result as numbers: where every text and rule of every page
// goes, in the printer's device units, so that the printing code only draws.
//
// Pages are landscape with 32 result rows each. Every page carries the title,
// the page label 第n页/共t页, a rule, the fourteen headings, its rows, and a
// footer rule with the slogan under its last row. All lengths come from the
// printable page size (H high, W wide, after the printer was set to
// landscape), every fraction truncated toward zero:
//   row height r = trunc(H * 0.025), usable width w = trunc(W * 0.95),
//   left margin x0 = trunc(w * 0.05).
// A text of b bytes (GBK, a Chinese character counts two) in a column
// centred at fraction c of w starts at x = trunc(c * w - b * 0.0074 * w / 2).
// The arithmetic is exact (integers over the decimal fractions), so a
// product that is a whole number is never truncated one below it.
// Each heading and cell owns the box of its nominal width b * 0.0074 * w
// from its left edge. Neighbouring boxes of one line never touch: a text whose
// box would start less than kPrintMinGap thousandths of w after the box of
// the text before it is moved right to that distance (long fares side by
// side); every other text stays where the centring puts it. The printing code
// narrows a text's glyphs when the font would draw it wider than its box.
//
// The menu item 打印查询结果 (PrintClick) does nothing without a result
// (ResultPresent); otherwise it shows the print dialog and, when confirmed:
//   printer: landscape; H, W = printable height and width in device pixels
//   PrintLayout layout = LayoutPrintPages(db, results, W, H);
//   job title kPrintJobTitle; font kPrintFontFamily, kPrintFontPoints, black
//   for each page: newPage() before all but the first; draw every line and
//   every text with its top-left corner at (x, y) (QPainter::drawText at a
//   point takes the baseline: add the font's ascent, or draw into a rect
//   from (x, y) with Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip)
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "timetable/model.h"
#include "timetable/results.h"

namespace tt {

inline constexpr int kPrintRowsPerPage = 32;
// The least gap between two neighbouring texts of a line, in thousandths of
// the usable width: on an A4 page about the width of a digit, so that two
// fares side by side read as two numbers.
inline constexpr int kPrintMinGap = 8;

// 打印查询结果
inline constexpr std::string_view kPrintMenuCaption = "\xB4\xF2\xD3\xA1\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";
// 【Velto时刻表】查询结果: the print job's title and the title on each page.
inline constexpr std::string_view kPrintJobTitle =
    "\xA1\xBEVelto\xCA\xB1\xBF\xCC\xB1\xED\xA1\xBF\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";
// Every printed text: 宋体, 12 points, regular, black.
inline constexpr std::string_view kPrintFontFamily = "\xCB\xCE\xCC\xE5";
inline constexpr int kPrintFontPoints = 12;

// 第<page>页/共<total>页 (GBK).
std::string PrintPageLabel(int page, int total);

// The footer: Velto时刻表·列车时刻表中的Velto！, a blank and the vendor's web
// address in capitals (GBK).
std::string PrintFooterText();

struct PrintColumn {
  int centre;               // centre in hundredths of the usable width
  std::string_view heading; // GBK
  int field;                // the ResultRow field printed
};

// The fourteen columns from left to right. Train type comes second, and the
// time headings are 发车时间 and 到达时间.
std::span<const PrintColumn> PrintColumns();

struct PrintGeometry {
  int pageWidth = 0;    // W
  int pageHeight = 0;   // H
  int rowHeight = 0;    // r
  int usableWidth = 0;  // w
  int leftMargin = 0;   // x0
};

// The lengths above for a page of `pageWidth` x `pageHeight` device units
// (negative sizes count as 0).
PrintGeometry PrintGeometryFor(int pageWidth, int pageHeight);

// Left edge of a text of `bytes` bytes centred on a column whose centre is
// `centre` hundredths of the usable width.
int CentredTextLeft(const PrintGeometry& geometry, int centre, std::size_t bytes);

// The nominal width of a text of `bytes` bytes: trunc(b * 0.0074 * w).
int NominalTextWidth(const PrintGeometry& geometry, std::size_t bytes);

enum class PrintTextKind { kTitle, kPageLabel, kHeading, kCell, kFooter };

struct PrintText {
  PrintTextKind kind = PrintTextKind::kTitle;
  int column = -1;  // 0 to 13 for headings and cells (index into PrintColumns())
  int row = -1;     // result row of a cell
  int x = 0;        // top-left corner of the text
  int y = 0;
  int width = 0;    // headings and cells: the nominal width of the text's box; 0 for the others
  std::string text;  // GBK
};

struct PrintLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

struct PrintPage {
  // In drawing order: title, page label, the fourteen headings, the cells row
  // by row (fourteen per row, empty texts included), then the footer text on
  // the page that ends the rows.
  std::vector<PrintText> texts;
  // The rule under the title, then the footer rule.
  std::vector<PrintLine> lines;
};

struct PrintLayout {
  PrintGeometry geometry;
  std::vector<PrintPage> pages;  // empty when there is no row to print
};

// Number of pages for `rows` result rows: rows / 32 rounded up (0 for none).
int PrintPageCount(int rows);

// The pages for the current rows 0 to resultCount - 1 (a count outside
// 0 .. rows.size() is clamped). Fields are decoded; the four station columns
// show display names.
PrintLayout LayoutPrintPages(const TimetableDb& db, const ResultSet& results, int pageWidth, int pageHeight);

}  // namespace tt
