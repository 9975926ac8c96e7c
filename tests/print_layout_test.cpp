/*
 * Checks the print layout that turns a result set into pages of placed texts and rules for a
 * device page of a given size. PrintGeometryFor derives row height, usable width and left margin
 * from the page size. PrintColumns gives each column a centre, as a percentage of the usable
 * width, and the stored field it prints. CentredTextLeft places a text around such a centre by its
 * byte count. LayoutPrintPages combines these with the timetable's display names and splits the
 * rows into pages of 32, and most tests compare each text's kind, column, row and coordinates
 * against hand-traced numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "output/print_layout.h"
#include "query/queries.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

using qtest::StoredRow;
using testutil::G;
using testutil::U;

namespace {

// A timetable without a place table shows every internal station name under
// its display name (武汉西 as 汉口).
const tt::TimetableDb kEveryNamePair;

// A landscape page of 4000 x 2800 device units: r = 70, w = 3800, x0 = 190.
constexpr int kW = 4000;
constexpr int kH = 2800;

// K1 starts at 武汉西 (shown as 汉口) and ends at 上海东 (shown as 上海虹桥).
// Fare sets: 0 = 156 252 283 418, 1 = 88 - - 270, 2 = 12 22 32 42.
const std::string kTimetable = qtest::Readable(
    "北京 BJ\n武汉 WH\n汉口 HK\n上海 SH\n上海虹桥 SHHQ",
    "K1|快速|Q|武汉西 06:00 06:00 0 北京 18:00 18:20 1200 上海东 06:30 06:30 2500|000000000000001\n"
    "D2|动车|Q|北京 07:00 07:00 0 上海 12:00 12:00 1463|00002",
    "156|252|283|418|88|||270|12|22|32|42|");

// `n` rows numbered "T0", "T1", ... in stored form.
tt::ResultSet Rows(int n) {
  tt::ResultSet rs;
  // Rows differ only in field 0, the index as plain digits, and field 1, "T" plus the index, so a
  // paging test can tell which result opens and closes each page; every other field is a fixed
  // short string.
  for (int i = 0; i < n; ++i)
    rs.rows[static_cast<std::size_t>(i)] =
        StoredRow({std::to_string(i), "T" + std::to_string(i), "A", "B", "K", "A", "01:00", "B", "02:00", "10",
                   "01:00", "1", "2", "3", "4"});
  // LayoutPrintPages places as many rows as resultCount gives, capped by the table's size, so the
  // count must be set along with the rows.
  rs.resultCount = n;
  return rs;
}

// Keeps the order of page.texts, which the tests rely on to take the first and last cell, and
// returns pointers into the page, so the page must outlive the vector.
std::vector<const tt::PrintText*> OfKind(const tt::PrintPage& page, tt::PrintTextKind kind) {
  std::vector<const tt::PrintText*> out;
  for (const auto& t : page.texts)
    if (t.kind == kind) out.push_back(&t);
  return out;
}

// Each quantity truncates after the one it depends on: the margin is 5% of the already truncated
// usable width. A negative size gives 0 for all three values rather than negative ones.
TEST(PrintGeometry, FromThePageSize) {
  struct Case {
    int w, h, rowHeight, usable, margin;
  };
  const Case cases[] = {
      {4000, 2800, 70, 3800, 190},
      // 6814 x 0.95 = 6473.3; 6473 x 0.05 = 323.65; 4760 x 0.025 = 119.
      {6814, 4760, 119, 6473, 323},
      // 3307 x 0.95 = 3141.65; 3141 x 0.05 = 157.05; 2339 x 0.025 = 58.475.
      {3307, 2339, 58, 3141, 157},
      {0, 0, 0, 0, 0},
      {-5, -5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const tt::PrintGeometry g = tt::PrintGeometryFor(c.w, c.h);
    EXPECT_EQ(g.rowHeight, c.rowHeight) << c.w << "x" << c.h;
    EXPECT_EQ(g.usableWidth, c.usable) << c.w << "x" << c.h;
    EXPECT_EQ(g.leftMargin, c.margin) << c.w << "x" << c.h;
  }
}

// Centres rise left to right in percent of the usable width, so 8 on a 3800-unit width is 304.
// field is the stored-row index the column prints: field 0, the train index, is never printed, and
// the station columns 2, 3, 4 and 6 take fields 2, 3, 5 and 7.
TEST(PrintColumns, OrderHeadingsFieldsAndCentres) {
  struct Want {
    int centre;
    const char* heading;
    int field;
  };
  const Want want[] = {
      {8, "车次", 1},      {16, "车辆类型", 4}, {24, "始发站", 2},   {33, "终点站", 3}, {42, "发站", 5},
      {51, "发车时间", 6}, {58, "到站", 7},     {65, "到达时间", 8}, {72, "里程", 9},   {77, "历时", 10},
      {83, "硬座", 11},    {87, "软座", 12},    {92, "硬卧中", 13},  {97, "软卧下", 14},
  };
  const auto cols = tt::PrintColumns();
  ASSERT_EQ(cols.size(), 14u);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(cols[i].centre, want[i].centre) << i;
    EXPECT_EQ(U(cols[i].heading), want[i].heading) << i;
    EXPECT_EQ(cols[i].field, want[i].field) << i;
  }
}

// A zero-byte text sits on the centre itself, 50% of 3800 being 1900. Once the byte offset exceeds
// the centre the result goes negative, and it is truncated toward zero rather than floored.
TEST(PrintCentring, TruncatesTowardZero) {
  const tt::PrintGeometry g = tt::PrintGeometryFor(kW, kH);  // w = 3800
  // x = trunc(c * 3800 - b * 14.06)
  EXPECT_EQ(tt::CentredTextLeft(g, 8, 4), 247);      // 304 - 56.24
  EXPECT_EQ(tt::CentredTextLeft(g, 97, 1), 3671);    // 3686 - 14.06
  EXPECT_EQ(tt::CentredTextLeft(g, 50, 0), 1900);
  EXPECT_EQ(tt::CentredTextLeft(g, 8, 999), -13741);  // 304 - 14045.94, not -13742
  EXPECT_EQ(tt::CentredTextLeft(g, 8, 1000), -13756);
}

// The label takes a 1-based page number and the page total, with no padding on either; the other
// strings and the font size are fixed constants.
TEST(PrintTexts, LabelFooterAndTitle) {
  EXPECT_EQ(U(tt::PrintPageLabel(1, 1)), "第1页/共1页");
  EXPECT_EQ(U(tt::PrintPageLabel(12, 47)), "第12页/共47页");
  EXPECT_EQ(U(tt::PrintFooterText()), "Velto时刻表·列车时刻表中的Velto！ WWW.WEXUR.ORG");
  EXPECT_EQ(U(tt::kPrintJobTitle), "【Velto时刻表】查询结果");
  EXPECT_EQ(U(tt::kPrintMenuCaption), "打印查询结果");
  EXPECT_EQ(U(tt::kPrintFontFamily), "宋体");
  EXPECT_EQ(tt::kPrintFontPoints, 12);
}

TEST(PrintLayout, OnePageOfAQueriedResult) {
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
  testutil::LoadReadable(kTimetable, db);
  // K1 calls at 北京 on its way and D2 starts there, so both answer. The returned count is stored
  // into resultCount because that field is what LayoutPrintPages reads.
  results.resultCount = tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海"));
  ASSERT_EQ(results.resultCount, 2);

  const tt::PrintLayout layout = tt::LayoutPrintPages(db, results, kW, kH);
  EXPECT_EQ(layout.geometry.rowHeight, 70);
  EXPECT_EQ(layout.geometry.usableWidth, 3800);
  EXPECT_EQ(layout.geometry.leftMargin, 190);
  ASSERT_EQ(layout.pages.size(), 1u);
  const tt::PrintPage& page = layout.pages[0];

  // Rule under the title at 2.5 r, footer rule at 38 r, both from x0 to w.
  ASSERT_EQ(page.lines.size(), 2u);
  EXPECT_EQ(page.lines[0].x1, 190);
  EXPECT_EQ(page.lines[0].y1, 175);
  EXPECT_EQ(page.lines[0].x2, 3800);
  EXPECT_EQ(page.lines[0].y2, 175);
  EXPECT_EQ(page.lines[1].x1, 190);
  EXPECT_EQ(page.lines[1].y1, 2660);
  EXPECT_EQ(page.lines[1].x2, 3800);
  EXPECT_EQ(page.lines[1].y2, 2660);

  // Defaulted equality compares every field, so a text that is off by one unit, of the wrong kind
  // or emitted in another order fails at its own index.
  struct Placed {
    tt::PrintTextKind kind;
    int column;
    int row;
    int x;
    int y;
    std::string text;
    bool operator==(const Placed&) const = default;
  };
  using K = tt::PrintTextKind;
  // Headings at 3 r, rows at (slot + 4) r; x = trunc(c * 3800 - bytes * 14.06).
  const std::vector<Placed> want = {
      {K::kTitle, -1, -1, 190, 105, "【Velto时刻表】查询结果"},
      {K::kPageLabel, -1, -1, 3420, 105, "第1页/共1页"},
      {K::kHeading, 0, -1, 247, 210, "车次"},
      {K::kHeading, 1, -1, 495, 210, "车辆类型"},
      {K::kHeading, 2, -1, 827, 210, "始发站"},
      {K::kHeading, 3, -1, 1169, 210, "终点站"},
      {K::kHeading, 4, -1, 1539, 210, "发站"},
      {K::kHeading, 5, -1, 1825, 210, "发车时间"},
      {K::kHeading, 6, -1, 2147, 210, "到站"},
      {K::kHeading, 7, -1, 2357, 210, "到达时间"},
      {K::kHeading, 8, -1, 2679, 210, "里程"},
      {K::kHeading, 9, -1, 2869, 210, "历时"},
      {K::kHeading, 10, -1, 3097, 210, "硬座"},
      {K::kHeading, 11, -1, 3249, 210, "软座"},
      {K::kHeading, 12, -1, 3411, 210, "硬卧中"},
      // Centred at 3601, but 硬卧中 ends at 3411 + 168: 软卧下 keeps the least gap, 30.
      {K::kHeading, 13, -1, 3609, 210, "软卧下"},
      // K1: the station columns show display names, centred by their length.
      {K::kCell, 0, 0, 275, 280, "K1"},
      {K::kCell, 1, 0, 551, 280, "快速"},
      {K::kCell, 2, 0, 855, 280, "汉口"},
      {K::kCell, 3, 0, 1141, 280, "上海虹桥"},
      {K::kCell, 4, 0, 1539, 280, "北京"},
      {K::kCell, 5, 0, 1867, 280, "18:20"},
      {K::kCell, 6, 0, 2091, 280, "上海虹桥"},
      {K::kCell, 7, 0, 2399, 280, "06:30"},
      {K::kCell, 8, 0, 2679, 280, "1300"},
      {K::kCell, 9, 0, 2855, 280, "12:10"},
      {K::kCell, 10, 0, 3125, 280, "88"},
      {K::kCell, 11, 0, 3291, 280, "-"},
      {K::kCell, 12, 0, 3481, 280, "-"},
      {K::kCell, 13, 0, 3643, 280, "270"},
      {K::kCell, 0, 1, 275, 350, "D2"},
      {K::kCell, 1, 1, 551, 350, "动车"},
      {K::kCell, 2, 1, 855, 350, "北京"},
      {K::kCell, 3, 1, 1197, 350, "上海"},
      {K::kCell, 4, 1, 1539, 350, "北京"},
      {K::kCell, 5, 1, 1867, 350, "07:00"},
      {K::kCell, 6, 1, 2147, 350, "上海"},
      {K::kCell, 7, 1, 2399, 350, "12:00"},
      {K::kCell, 8, 1, 2679, 350, "1463"},
      {K::kCell, 9, 1, 2855, 350, "05:00"},
      {K::kCell, 10, 1, 3125, 350, "12"},
      {K::kCell, 11, 1, 3277, 350, "22"},
      {K::kCell, 12, 1, 3467, 350, "32"},
      {K::kCell, 13, 1, 3657, 350, "42"},
      // Footer at 38.2 r.
      {K::kFooter, -1, -1, 190, 2674, "Velto时刻表·列车时刻表中的Velto！ WWW.WEXUR.ORG"},
  };
  // Texts come in one order: title, page label, headings by column, then cells row by row and
  // column by column, then the footer. For example, 汉口 in column 2 takes four bytes: 912 - 56.24 =
  // 855.76, which is kept as 855.
  std::vector<Placed> got;
  for (const auto& t : page.texts) got.push_back({t.kind, t.column, t.row, t.x, t.y, U(t.text)});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << "text " << i << ": got " << got[i].text << " at " << got[i].x << ","
                               << got[i].y << "; want " << want[i].text << " at " << want[i].x << ","
                               << want[i].y;
  }
}

// Only the four station columns go through DisplayStationName in print.
TEST(PrintLayout, OnlyStationColumnsShowDisplayNames) {
  // Every field that could name a station holds 武汉西, so a display-name lookup applied to a wrong
  // column, such as the train number or the type, would turn that cell into 汉口.
  tt::ResultSet rs;
  rs.rows[0] = StoredRow({"0", "武汉西", "武汉西", "武汉西", "武汉西", "武汉西", "09:00", "武汉西", "10:00", "1",
                          "01:00", "-", "-", "-", "-"});
  rs.resultCount = 1;
  const auto layout = tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH);
  ASSERT_EQ(layout.pages.size(), 1u);
  std::vector<std::string> cells;
  for (const auto* t : OfKind(layout.pages[0], tt::PrintTextKind::kCell)) cells.push_back(U(t->text));
  const std::vector<std::string> want = {"武汉西", "武汉西", "汉口",  "汉口", "汉口", "09:00", "汉口",
                                         "10:00",  "1",      "01:00", "-",    "-",    "-",     "-"};
  EXPECT_EQ(cells, want);
}

// rowsOnLastPage is what the final page holds; every earlier page holds a full 32.
struct PagingCase {
  int rows;
  int pages;
  int rowsOnLastPage;
};

// Lets gtest name a failing case by its row count instead of dumping the struct's bytes.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.rows << " rows"; }

class PrintPaging : public ::testing::TestWithParam<PagingCase> {};

// Each page repeats the title, the label, the fourteen headings and the footer. Cells keep the
// result numbering across pages, while their y restarts at 4 r on each page.
TEST_P(PrintPaging, PagesOfThirtyTwoRows) {
  const PagingCase c = GetParam();
  const tt::ResultSet rs = Rows(c.rows);
  const auto layout = tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH);
  // PrintPageCount is the row count divided by 32, rounded up: 33 rows give 2 pages, and 1501 rows
  // give 47.
  EXPECT_EQ(tt::PrintPageCount(c.rows), c.pages);
  ASSERT_EQ(static_cast<int>(layout.pages.size()), c.pages);
  for (int p = 0; p < c.pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const tt::PrintPage& page = layout.pages[static_cast<std::size_t>(p)];
    const int rowsHere = p + 1 == c.pages ? c.rowsOnLastPage : 32;
    // Title, label, fourteen headings, the cells, the footer.
    EXPECT_EQ(page.texts.size(), static_cast<std::size_t>(2 + 14 + 14 * rowsHere + 1));
    ASSERT_EQ(page.lines.size(), 2u);
    // The footer rule stays at 38 r however few rows the page holds.
    EXPECT_EQ(page.lines[1].y1, 70 * 38);

    const auto labels = OfKind(page, tt::PrintTextKind::kPageLabel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(U(labels[0]->text), "第" + std::to_string(p + 1) + "页/共" + std::to_string(c.pages) + "页");
    EXPECT_EQ(OfKind(page, tt::PrintTextKind::kTitle).size(), 1u);
    EXPECT_EQ(OfKind(page, tt::PrintTextKind::kHeading).size(), 14u);
    ASSERT_EQ(OfKind(page, tt::PrintTextKind::kFooter).size(), 1u);
    EXPECT_EQ(page.texts.back().kind, tt::PrintTextKind::kFooter);

    // The page's first and last rows: result row numbers, slots from y = 4 r.
    const auto cells = OfKind(page, tt::PrintTextKind::kCell);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front()->row, p * 32);
    EXPECT_EQ(U(cells.front()->text), "T" + std::to_string(p * 32));
    EXPECT_EQ(cells.front()->y, 280);
    EXPECT_EQ(cells.back()->row, p * 32 + rowsHere - 1);
    EXPECT_EQ(cells.back()->column, 13);
    EXPECT_EQ(cells.back()->y, 70 * (rowsHere - 1 + 4));
  }
}

// Cases sit on both sides of each 32-row boundary. 1501 is the most rows a query fills: 46 full
// pages hold 1472 of them, leaving 29 for page 47.
INSTANTIATE_TEST_SUITE_P(Rows, PrintPaging,
                         ::testing::Values(PagingCase{1, 1, 1}, PagingCase{31, 1, 31}, PagingCase{32, 1, 32},
                                           PagingCase{33, 2, 1}, PagingCase{64, 2, 32}, PagingCase{65, 3, 1},
                                           PagingCase{1501, 47, 29}),
                         [](const ::testing::TestParamInfo<PagingCase>& info) {
                           return "Rows" + std::to_string(info.param.rows);
                         });

// No rows give no page at all, not a page holding only the title and headings. A negative count is
// treated as none, even with rows filled in.
TEST(PrintLayout, NoRowsNoPages) {
  tt::ResultSet rs;
  EXPECT_TRUE(tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH).pages.empty());
  EXPECT_EQ(tt::PrintPageCount(0), 0);
  rs = Rows(3);
  rs.resultCount = -1;
  EXPECT_TRUE(tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH).pages.empty());
}

// A count past the table is capped by the table's size, so 1501 filled rows with a count of 100000
// still give 47 pages.
TEST(PrintLayout, CountPastTheTableAndDegeneratePages) {
  tt::ResultSet rs = Rows(1501);
  rs.resultCount = 100000;
  EXPECT_EQ(tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH).pages.size(), 47u);
  // A page of no size still lays out every row, all at 0.
  const auto flat = tt::LayoutPrintPages(kEveryNamePair, Rows(2), 0, 0);
  ASSERT_EQ(flat.pages.size(), 1u);
  for (const auto& t : flat.pages[0].texts) {
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
  }
}

// Nothing is clipped: a 5000-byte train number keeps every byte and lands far to the left of the
// page. The origin field holds a single byte that forms no whole character, and the layout must
// still produce all fourteen cells.
TEST(PrintLayout, LongAndEmptyFields) {
  tt::ResultSet rs;
  rs.rows[0] = StoredRow({"0", std::string(5000, 'G'), "", "", "", "", "", "", "", "", "", "", "", "", ""});
  rs.rows[0][tt::kFieldOrigin] = tt::EncodeStoredText("\xBA");  // a lone lead byte
  rs.resultCount = 1;
  const auto layout = tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH);
  ASSERT_EQ(layout.pages.size(), 1u);
  const auto cells = OfKind(layout.pages[0], tt::PrintTextKind::kCell);
  ASSERT_EQ(cells.size(), 14u);
  // 304 - 5000 * 14.06 = -69996; empty cells sit on the column centre.
  EXPECT_EQ(cells[0]->x, -69996);
  EXPECT_EQ(cells[0]->text.size(), 5000u);
  EXPECT_EQ(cells[1]->x, 608);
  EXPECT_EQ(cells[13]->x, 3686);
}

// The long train number crowds its neighbours. Each non-empty cell must be exactly
// NominalTextWidth of its bytes wide and must start at least the minimum gap after the previous
// non-empty cell's right edge; empty cells take no room and are skipped. Only the soft-seat fare,
// column 11, is checked against its centred place.
TEST(PrintLayout, NeighbouringFieldsNeverTouch) {
  // Fares as the service and the tariff give them: short ones keep the
  // centred places, long ones side by side are pushed apart.
  struct Case {
    const char* hardSeat;
    const char* softSeat;
    bool keepsCentredPlace;
  };
  const Case cases[] = {
      {"35.5", "56.5", true}, {"341.5", "409.5", false}, {"1144.5", "1835.5", false}, {"-", "1835.5", true}};
  for (const Case& c : cases) {
    tt::ResultSet rs;
    rs.rows[0] = StoredRow({"0", "K9059/K9060", "", "", "", "", "", "", "", "", "", c.hardSeat, c.softSeat, "", ""});
    rs.resultCount = 1;
    const auto layout = tt::LayoutPrintPages(kEveryNamePair, rs, kW, kH);
    const auto cells = OfKind(layout.pages[0], tt::PrintTextKind::kCell);
    const tt::PrintGeometry& g = layout.geometry;
    // kPrintMinGap is in thousandths of the usable width and the product truncates; on 3800 units
    // the gap is 30, as the 软卧下 heading shows.
    const int gap = g.usableWidth * tt::kPrintMinGap / 1000;
    const tt::PrintText* before = nullptr;
    for (const tt::PrintText* t : cells) {
      if (t->text.empty()) continue;
      EXPECT_EQ(t->width, tt::NominalTextWidth(g, t->text.size()));
      if (before) {
        EXPECT_GE(t->x, before->x + before->width + gap) << c.hardSeat << " " << t->text;
      }
      before = t;
    }
    const int centred = tt::CentredTextLeft(g, tt::PrintColumns()[11].centre, std::strlen(c.softSeat));
    EXPECT_EQ(cells[11]->x == centred, c.keepsCentredPlace) << c.softSeat;
  }
}

// After truncation, 277 mm at 600 dots per inch is 6543 dots wide and 190 mm is 4488 dots high.
// The fares here are long enough that neighbouring cells are placed by the gap rule.
TEST(PrintLayout, GapBetweenFaresIsVisibleOnPaper) {
  // An A4 page in landscape at 600 dots per inch: 277 mm printable.
  constexpr double kDotsPerMm = 600 / 25.4;
  const int width = static_cast<int>(277 * kDotsPerMm);
  const int height = static_cast<int>(190 * kDotsPerMm);
  tt::ResultSet rs;
  rs.rows[0] = StoredRow({"0", "K1", "", "", "", "", "", "", "", "", "", "341.5", "409.5", "553.5", "855.5"});
  rs.resultCount = 1;
  const auto layout = tt::LayoutPrintPages(kEveryNamePair, rs, width, height);
  const auto cells = OfKind(layout.pages[0], tt::PrintTextKind::kCell);
  // Measures from the right edge of column c - 1 to the left edge of column c, giving the three
  // gaps among the fare columns 10 to 13.
  for (int c = 11; c <= 13; ++c) {
    const double gapMm = (cells[c]->x - (cells[c - 1]->x + cells[c - 1]->width)) / kDotsPerMm;
    // At least the width of a digit of the 12-point print font.
    EXPECT_GE(gapMm, 2.0) << "before column " << c;
  }
}

}  // namespace
