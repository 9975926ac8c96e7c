/*
 * Turns the current result rows into per-page lists of texts and rules in device units.
 * PrintGeometryFor derives the row height, usable width and margin from the page size.
 * LayoutPrintPages walks the rows and, every 32 rows, opens a page with its title, page label,
 * rule and headings, then adds each row's 14 cells. CentredTextLeft and NominalTextWidth centre
 * each heading and cell on its column, and PlaceInLine pushes it right when it would crowd the
 * text before it. The arithmetic runs in 64-bit integers and is clamped back to int.
 */
#include "print_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "vendor.h"

namespace tt {
namespace {

// PlaceInLine compares each text with the one placed just before it, in the order of this table.
constexpr std::array<PrintColumn, 14> kColumns = {{
    {8, "\xB3\xB5\xB4\xCE", kFieldNumber},                           // 车次
    {16, "\xB3\xB5\xC1\xBE\xC0\xE0\xD0\xCD", kFieldType},            // 车辆类型
    {24, "\xCA\xBC\xB7\xA2\xD5\xBE", kFieldOrigin},                  // 始发站
    {33, "\xD6\xD5\xB5\xE3\xD5\xBE", kFieldTerminus},                // 终点站
    {42, "\xB7\xA2\xD5\xBE", kFieldFrom},                            // 发站
    {51, "\xB7\xA2\xB3\xB5\xCA\xB1\xBC\xE4", kFieldDeparture},       // 发车时间
    {58, "\xB5\xBD\xD5\xBE", kFieldTo},                              // 到站
    {65, "\xB5\xBD\xB4\xEF\xCA\xB1\xBC\xE4", kFieldArrival},         // 到达时间
    {72, "\xC0\xEF\xB3\xCC", kFieldDistance},                        // 里程
    {77, "\xC0\xFA\xCA\xB1", kFieldTravelTime},                      // 历时
    {83, "\xD3\xB2\xD7\xF9", kFieldHardSeat},                        // 硬座
    {87, "\xC8\xED\xD7\xF9", kFieldSoftSeat},                        // 软座
    {92, "\xD3\xB2\xCE\xD4\xD6\xD0", kFieldHardSleeper},             // 硬卧中
    {97, "\xC8\xED\xCE\xD4\xCF\xC2", kFieldSoftSleeper},             // 软卧下
}};

// trunc(value * numerator / denominator) for value >= 0, without overflow for
// any int page size.
int Scale(int value, std::int64_t numerator, std::int64_t denominator) {
  // For example, Scale(2000, 25, 1000) gives 50.
  return static_cast<int>(static_cast<std::int64_t>(value) * numerator / denominator);
}

int ClampToInt(std::int64_t v) {
  // Values outside int saturate at its limits instead of wrapping.
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int NominalTextWidth(const PrintGeometry& geometry, std::size_t bytes) {
  // For example, w = 1000 and a 4-byte heading give 1000 * 74 * 4 / 10000 = 29, the 29.6
  // truncated.
  const std::int64_t b = static_cast<std::int64_t>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max()));
  return ClampToInt(static_cast<std::int64_t>(geometry.usableWidth) * 74 * b / 10000);
}

namespace {

// Centres `t` on its column and keeps its box clear of the box before it;
// an empty text takes no room.
void PlaceInLine(const PrintGeometry& g, int centre, PrintText& t, int& previousRight) {
  t.x = CentredTextLeft(g, centre, t.text.size());
  t.width = NominalTextWidth(g, t.text.size());
  // The width is set even for an empty text, but an empty text leaves `previousRight` untouched,
  // so the next text is compared with the last non-empty one.
  if (t.text.empty()) return;
  // For example, w = 2850 gives a gap of 2850 * 8 / 1000 = 22.
  const int gap = ClampToInt(static_cast<std::int64_t>(g.usableWidth) * kPrintMinGap / 1000);
  // `previousRight` starts at the int minimum, which marks the first text of a line, so that text
  // keeps its centred position.
  if (previousRight != std::numeric_limits<int>::min())
    t.x = ClampToInt(std::max<std::int64_t>(t.x, static_cast<std::int64_t>(previousRight) + gap));
  previousRight = ClampToInt(static_cast<std::int64_t>(t.x) + t.width);
}

}  // namespace

std::string PrintPageLabel(int page, int total) {
  // 第 n 页/共 t 页
  return "\xB5\xDA" + std::to_string(page) + "\xD2\xB3/\xB9\xB2" + std::to_string(total) + "\xD2\xB3";
}

std::string PrintFooterText() {
  // Velto时刻表·列车时刻表中的Velto！
  std::string text =
      "Velto\xCA\xB1\xBF\xCC\xB1\xED\xA1\xA4\xC1\xD0\xB3\xB5\xCA\xB1\xBF\xCC\xB1\xED\xD6\xD0\xB5\xC4Velto\xA3\xA1 ";
  // The ASCII letters a to z of the web address are raised to capitals; digits and dots pass
  // unchanged.
  for (char c : kVendorWebAddress) text += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

std::span<const PrintColumn> PrintColumns() { return kColumns; }

PrintGeometry PrintGeometryFor(int pageWidth, int pageHeight) {
  PrintGeometry g;
  // For example, W = 3000 and H = 2000 give r = 50, w = 2850 and x0 = 142, the 142.5 truncated.
  g.pageWidth = std::max(pageWidth, 0);
  g.pageHeight = std::max(pageHeight, 0);
  g.rowHeight = Scale(g.pageHeight, 25, 1000);
  g.usableWidth = Scale(g.pageWidth, 95, 100);
  g.leftMargin = Scale(g.usableWidth, 5, 100);
  return g;
}

int CentredTextLeft(const PrintGeometry& geometry, int centre, std::size_t bytes) {
  // c * w - b * 0.0074 * w / 2 = w * (100 * c% - 37 * b) / 10000; C++
  // division truncates toward zero, also below zero.
  const std::int64_t b = static_cast<std::int64_t>(std::min<std::size_t>(bytes, std::numeric_limits<int>::max()));
  const std::int64_t w = geometry.usableWidth;
  // For example, w = 1000, centre 8 and 4 bytes give 1000 * (800 - 148) / 10000 = 65.
  return ClampToInt(w * (100 * static_cast<std::int64_t>(centre) - 37 * b) / 10000);
}

// For example, 32 rows give 1 page and 33 rows give 2.
int PrintPageCount(int rows) { return rows <= 0 ? 0 : (rows - 1) / kPrintRowsPerPage + 1; }

PrintLayout LayoutPrintPages(const TimetableDb& db, const ResultSet& results, int pageWidth, int pageHeight) {
  PrintLayout layout;
  const PrintGeometry g = PrintGeometryFor(pageWidth, pageHeight);
  layout.geometry = g;
  // The clamp keeps `i` within `rows`, so `rows[i]` below stays in range.
  const int n = static_cast<int>(
      std::clamp<long long>(results.resultCount, 0, static_cast<long long>(results.rows.size())));
  const int total = PrintPageCount(n);
  layout.pages.reserve(static_cast<std::size_t>(total));

  const int r = g.rowHeight;
  const int w = g.usableWidth;
  const int x0 = g.leftMargin;

  auto text = [](PrintTextKind kind, int column, int row, int x, int y, std::string s) {
    PrintText t;
    t.kind = kind;
    t.column = column;
    t.row = row;
    t.x = x;
    t.y = y;
    t.text = std::move(s);
    return t;
  };

  for (int i = 0; i < n; ++i) {
    const int slot = i % kPrintRowsPerPage;
    if (slot == 0) {
      PrintPage& page = layout.pages.emplace_back();
      // The reserved count covers the title and label, the headings plus up to 32 rows of 14 texts
      // each, and the footer.
      page.texts.reserve(2 + 14 * (kPrintRowsPerPage + 1) + 1);
      const int top = Scale(r, 3, 2);  // 1.5 r
      page.texts.push_back(text(PrintTextKind::kTitle, -1, -1, x0, top, std::string(kPrintJobTitle)));
      // The page label sits at nine tenths of w; its page number is the 1-based i / 32 + 1.
      page.texts.push_back(text(PrintTextKind::kPageLabel, -1, -1, Scale(w, 9, 10), top,
                                PrintPageLabel(i / kPrintRowsPerPage + 1, total)));
      const int rule = Scale(r, 5, 2);  // 2.5 r
      page.lines.push_back({x0, rule, w, rule});
      int previousRight = std::numeric_limits<int>::min();
      for (int c = 0; c < static_cast<int>(kColumns.size()); ++c) {
        const PrintColumn& col = kColumns[static_cast<std::size_t>(c)];
        PrintText& t = page.texts.emplace_back(text(PrintTextKind::kHeading, c, -1, 0, ClampToInt(3LL * r),
                                                    std::string(col.heading)));
        PlaceInLine(g, col.centre, t, previousRight);
      }
    }
    PrintPage& page = layout.pages.back();
    const ResultRow& row = results.rows[static_cast<std::size_t>(i)];
    // Row slots start at 4 r: slot 0 lies at 4 r and slot 31 at 35 r, below the headings at 3 r
    // and above the footer rule at 38 r.
    const int y = ClampToInt(static_cast<std::int64_t>(r) * (slot + 4));
    int previousRight = std::numeric_limits<int>::min();
    for (int c = 0; c < static_cast<int>(kColumns.size()); ++c) {
      const PrintColumn& col = kColumns[static_cast<std::size_t>(c)];
      PrintText& t = page.texts.emplace_back(text(PrintTextKind::kCell, c, i, 0, y, ReadableField(db, row, col.field)));
      PlaceInLine(g, col.centre, t, previousRight);
    }
    // The footer closes each full page and also the last, partly filled page.
    if (slot == kPrintRowsPerPage - 1 || i == n - 1) {
      const int foot = ClampToInt(static_cast<std::int64_t>(r) * (kPrintRowsPerPage + 6));  // 38 r
      page.lines.push_back({x0, foot, w, foot});
      page.texts.push_back(
          text(PrintTextKind::kFooter, -1, -1, x0, Scale(r, 382, 10), PrintFooterText()));  // 38.2 r
    }
  }
  return layout;
}

}  // namespace tt
