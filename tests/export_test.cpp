/*
 * Checks the three export formats of a result set byte for byte: tab-separated text, quoted CSV
 * and an HTML table. It also covers the mapping of fields to display names, quoting, the
 * save-dialog settings, proposed file names, the forbidden-character check and writing to disk.
 * Expected files are built from UTF-8 line lists through File and compared twice, as whole bytes
 * and through Lines, so that a failure shows readable lines. ExportTest loads kTimetable and runs
 * the 北京 to 上海 query; ExportFileTest adds its own temporary directory for each test. The exports
 * read at most resultCount rows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "output/export.h"
#include "output/file_write.h"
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

namespace fs = std::filesystem;

// K1 starts at 武汉西 (shown as 汉口) and ends at 上海东 (shown as 上海虹桥);
// D2 runs 北京 -> 上海; T3 does not serve 北京.
// Fare sets: 0 = 156 252 283 418, 1 = 88 - - 270, 2 = 12 22 32 42.
const std::string kTimetable = qtest::Readable(
    "北京 BJ\n武汉 WH\n汉口 HK\n上海 SH\n上海虹桥 SHHQ",
    "K1|快速|Q|武汉西 06:00 06:00 0 北京 18:00 18:20 1200 上海东 06:30 06:30 2500|000000000000001\n"
    "D2|动车|Q|北京 07:00 07:00 0 上海 12:00 12:00 1463|00002\n"
    "T3|特快|Q|上海 08:00 08:00 0 武汉 18:00 18:00 800|00000",
    "156|252|283|418|88|||270|12|22|32|42|");

// The banner shared by the text and CSV files, UTF-8.
const std::vector<std::string> kTextBanner = {
    " ╔┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈╗",
    " ┊ Velto时刻表 时刻表软件中的Velto！┊",
    " ┊                                ┊",
    " ┊     北京维途软件技术有限公司   ┊",
    " ┊                                ┊",
    " ┊                                ┊",
    " ┊           www.wexur.org        ┊",
    " ╚┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈╝",
    "车次, 始发站, 终点站, 车辆类型, 发站, 发时, 到站, 到时, 里程, 历时, 硬座, 软座, 硬卧中, 软卧下",
};

// The HTML page up to and including the heading row, UTF-8.
const std::vector<std::string> kHtmlHead = {
    R"(<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312">)",
    R"(<title>Velto时刻表</title><style type="text/css">)",
    R"(<!--body {background-color: #EFECDD;}td{ font-family:"宋体"; font-size:9pt; color=#666666;}.style9 {color: #FFFFFF}--></style></head>)",
    R"(<body>)",
    R"(<table width="300" height="100" border="0" cellpadding="0" cellspacing="0">)",
    R"(<tr><td><p>╔┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈╗<br>)",
    R"(┊ Velto时刻表 时刻表软件中的Velto！┊<br>)",
    R"(┊ 　　　　　　　　　　　　　&nbsp;　　┊<br>)",
    R"(┊　　　北京维途软件技术有限公司&nbsp; ┊<br>)",
    R"(┊ 　　　　　　　　　　　　　　　 ┊<br>)",
    R"(┊ 　　　　　　　　　　　　　　　 ┊<br>)",
    R"(┊　　　　　<a href ="http://www.wexur.org">www.wexur.org</a>　　　　 ┊<br>)",
    R"(┊ 　　　　　　　　　　　　　　　 ┊<br>)",
    R"(╚┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈┈╝</p></td></tr></table>)",
    R"(<table width="760" border="0" align="center" cellpadding="0" cellspacing="1" bgcolor="#FF8800">)",
    R"(<tr bgcolor="#FFAC75">)",
    R"(<td width="80" height="26"><div align="center" class="style9">车次</div></td>)",
    R"(<td width="80"><div align="center" class="style9">始发站</div></td>)",
    R"(<td width="80"><div align="center" class="style9">终点站</div></td>)",
    R"(<td width="75"><div align="center" class="style9">车辆类型</div></td>)",
    R"(<td width="80"><div align="center" class="style9">发站</div></td>)",
    R"(<td width="40"><div align="center" class="style9">发时</div></td>)",
    R"(<td width="80"><div align="center" class="style9">到站</div></td>)",
    R"(<td width="40"><div align="center" class="style9">到时</div></td>)",
    R"(<td width="40"><div align="center" class="style9">里程</div></td>)",
    R"(<td width="40"><div align="center" class="style9">历时</div></td>)",
    R"(<td width="40"><div align="center" class="style9">硬座</div></td>)",
    R"(<td width="40"><div align="center" class="style9">软座</div></td>)",
    R"(<td width="50"><div align="center" class="style9">硬卧中</div></td>)",
    R"(<td width="40"><div align="center" class="style9">软卧下</div></td>)",
    R"(</tr>)",
};

// The tail is the last line after any rows, so an empty result gives the head followed by this
// line alone.
const std::string kHtmlTail = "</table></body></html>";

// Lines joined with CR LF after each, as GBK.
std::string File(const std::vector<std::string>& utf8Lines) {
  std::string text;
  // The last line gets its CR LF too, matching exports that end every line that way.
  for (const auto& l : utf8Lines) text += l + "\r\n";
  return G(text);
}

// Takes the first list by value and appends the second, so shared constants such as kTextBanner
// are never modified.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The file split at CR LF, as UTF-8 (for readable failure output).
std::vector<std::string> Lines(const std::string& gbk) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // A file that ends in CR LF yields no trailing empty line, because the loop stops once start
  // reaches the size. An empty file yields no lines at all.
  while (start < gbk.size()) {
    const std::size_t p = gbk.find("\r\n", start);
    // Text after the last CR LF gets a marker, so a missing final line ending fails the comparison
    // visibly instead of passing as a normal line.
    if (p == std::string::npos) {
      out.push_back(U(gbk.substr(start)) + "<no CR LF>");
      break;
    }
    out.push_back(U(gbk.substr(start, p - start)));
    start = p + 2;
  }
  return out;
}

std::string ReadFile(const fs::path& p) {
  // Binary mode keeps every CR LF as written, so the comparison sees the exact bytes.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExportTest : public ::testing::Test {
 protected:
  // 北京 -> 上海 on kTimetable: K1 and D2, in table order.
  void QueryBeijingShanghai() {
    testutil::LoadReadable(kTimetable, db);
    // The helper stores the returned count in resultCount, which the exports read. The rows come
    // back in table order, K1 before D2, even though D2 leaves earlier.
    results.resultCount = tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海"));
    ASSERT_EQ(results.resultCount, 2);
  }
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
};

TEST_F(ExportTest, TextFileOfTwoRows) {
  QueryBeijingShanghai();
  // K1 leaves 北京 at 18:20, the later of its two times there, and reaches 上海东 at 06:30, which is
  // 12:10. Its distance is 2500 - 1200 = 1300 km. Both end stations show their display names.
  const auto want = Concat(kTextBanner, {
                                            "K1\t汉口\t上海虹桥\t快速\t北京\t18:20\t上海虹桥\t06:30\t1300\t12:10\t88\t-\t-\t270",
                                            "D2\t北京\t上海\t动车\t北京\t07:00\t上海\t12:00\t1463\t05:00\t12\t22\t32\t42",
                                        });
  const std::string bytes = tt::TextExport(db, results);
  EXPECT_EQ(Lines(bytes), want);
  EXPECT_EQ(bytes, File(want));
  // ExportBytes must return the same bytes as the exporter for that kind, so either entry point
  // gives the same file.
  EXPECT_EQ(tt::ExportBytes(tt::ExportKind::kTxt, db, results), bytes);
}

TEST_F(ExportTest, CsvFileOfTwoRows) {
  QueryBeijingShanghai();
  // Every CSV field is quoted, numbers and times included.
  const auto want = Concat(kTextBanner, {
                                            R"("K1","汉口","上海虹桥","快速","北京","18:20","上海虹桥","06:30","1300","12:10","88","-","-","270")",
                                            R"("D2","北京","上海","动车","北京","07:00","上海","12:00","1463","05:00","12","22","32","42")",
                                        });
  const std::string bytes = tt::CsvExport(db, results);
  EXPECT_EQ(Lines(bytes), want);
  EXPECT_EQ(bytes, File(want));
  EXPECT_EQ(tt::ExportBytes(tt::ExportKind::kCsv, db, results), bytes);
}

TEST_F(ExportTest, HtmlPageOfTwoRows) {
  QueryBeijingShanghai();
  // Each row takes 14 lines, one per field: the first opens the tr and the last closes it.
  const std::vector<std::string> rows = {
      R"(<tr bgcolor="#FFFFFF"><td height="26"><div align="center">K1</div></td>)",
      R"(<td><div align="center">汉口</div></td>)",
      R"(<td><div align="center">上海虹桥</div></td>)",
      R"(<td><div align="center">快速</div></td>)",
      R"(<td><div align="center">北京</div></td>)",
      R"(<td><div align="center">18:20</div></td>)",
      R"(<td><div align="center">上海虹桥</div></td>)",
      R"(<td><div align="center">06:30</div></td>)",
      R"(<td><div align="center">1300</div></td>)",
      R"(<td><div align="center">12:10</div></td>)",
      R"(<td><div align="center">88</div></td>)",
      R"(<td><div align="center">-</div></td>)",
      R"(<td><div align="center">-</div></td>)",
      R"(<td><div align="center">270</div></td></tr>)",
      R"(<tr bgcolor="#FFFFFF"><td height="26"><div align="center">D2</div></td>)",
      R"(<td><div align="center">北京</div></td>)",
      R"(<td><div align="center">上海</div></td>)",
      R"(<td><div align="center">动车</div></td>)",
      R"(<td><div align="center">北京</div></td>)",
      R"(<td><div align="center">07:00</div></td>)",
      R"(<td><div align="center">上海</div></td>)",
      R"(<td><div align="center">12:00</div></td>)",
      R"(<td><div align="center">1463</div></td>)",
      R"(<td><div align="center">05:00</div></td>)",
      R"(<td><div align="center">12</div></td>)",
      R"(<td><div align="center">22</div></td>)",
      R"(<td><div align="center">32</div></td>)",
      R"(<td><div align="center">42</div></td></tr>)",
  };
  const auto want = Concat(Concat(kHtmlHead, rows), {kHtmlTail});
  const std::string bytes = tt::HtmlExport(db, results);
  EXPECT_EQ(Lines(bytes), want);
  EXPECT_EQ(bytes, File(want));
  EXPECT_EQ(tt::ExportBytes(tt::ExportKind::kHtm, db, results), bytes);
}

TEST_F(ExportTest, FilesAreGbkWithCrLfAfterEveryLineAndNoByteOrderMark) {
  QueryBeijingShanghai();
  for (auto kind : {tt::ExportKind::kTxt, tt::ExportKind::kCsv, tt::ExportKind::kHtm}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string bytes = tt::ExportBytes(kind, db, results);
    ASSERT_GE(bytes.size(), 2u);
    // No UTF-8 byte order mark is allowed. The text and CSV files start with the banner's leading
    // space, and the HTML file starts with its opening tag.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(bytes[0] == ' ' || bytes[0] == '<');
    // The last line is terminated as well.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Every LF follows a CR and every CR precedes an LF.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
      }
      if (bytes[i] == '\r') {
        ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << i;
      }
    }
    // 汉口 and 上海虹桥 in GBK, not UTF-8.
    EXPECT_NE(bytes.find("\xBA\xBA\xBF\xDA"), std::string::npos);
    EXPECT_NE(bytes.find("\xC9\xCF\xBA\xA3\xBA\xE7\xC7\xC5"), std::string::npos);
    EXPECT_EQ(bytes.find("\xE6\xB1\x89"), std::string::npos);  // 汉 in UTF-8
  }
}

TEST_F(ExportTest, LineCountsFollowTheRowCount) {
  QueryBeijingShanghai();
  // One row: banner, heading and the row; HTML: 31 + 14 per row + 1.
  results.resultCount = 1;
  EXPECT_EQ(Lines(tt::TextExport(db, results)).size(), 10u);
  EXPECT_EQ(Lines(tt::CsvExport(db, results)).size(), 10u);
  EXPECT_EQ(Lines(tt::HtmlExport(db, results)).size(), 46u);
  const std::string textRow = Lines(tt::TextExport(db, results)).back();
  // Fourteen fields give 13 tabs in a text row and 28 quotes in a CSV row, two for each field.
  EXPECT_EQ(std::count(textRow.begin(), textRow.end(), '\t'), 13);
  const std::string csvRow = Lines(tt::CsvExport(db, results)).back();
  EXPECT_EQ(csvRow.front(), '"');
  EXPECT_EQ(csvRow.back(), '"');
  EXPECT_EQ(std::count(csvRow.begin(), csvRow.end(), '"'), 28);
}

TEST_F(ExportTest, EmptyResultGivesBannerAndHeadingOnly) {
  testutil::LoadReadable(kTimetable, db);
  // No train here calls at 北京南, so the query returns 0.
  results.resultCount = tt::QueryBetweenStations(db, results, stops, G("武汉"), G("北京南"));
  ASSERT_EQ(results.resultCount, 0);
  EXPECT_FALSE(tt::ResultPresent(results));
  // With no rows, each format still writes its fixed head, and the HTML file also writes its
  // closing line.
  EXPECT_EQ(tt::TextExport(db, results), File(kTextBanner));
  EXPECT_EQ(tt::CsvExport(db, results), File(kTextBanner));
  EXPECT_EQ(tt::HtmlExport(db, results), File(Concat(kHtmlHead, {kHtmlTail})));
}

TEST_F(ExportTest, ResultPresentFollowsRowZero) {
  // A result set on which no query has run reports no result. It reports one once a query has
  // filled row 0.
  EXPECT_FALSE(tt::ResultPresent(results));
  QueryBeijingShanghai();
  EXPECT_TRUE(tt::ResultPresent(results));
}

// Every one of the fourteen fields goes through DisplayStationName, not only
// the station columns.
TEST(ExportFields, DecodesAndMapsEveryFieldToItsDisplayName) {
  const tt::ResultRow row =
      StoredRow({"7", "G9", "武汉西", "苏州东", "武汉南", "洛阳南", "09:00", "泰山西", "10:00", "300", "01:00",
                 "武汉", "-", "", "平遥东", "Y", "3"});
  // ExportFields skips stored field 0 and takes the next 14, so the trailing Y and 3 of this row
  // never appear.
  const auto fields = tt::ExportFields(kEveryNamePair, row);
  // Only names that have a display name change: 武汉西 becomes 汉口, while 武汉, the dash and the empty
  // field pass through unchanged.
  const std::vector<std::string> want = {"G9",  "汉口", "苏州园区", "武昌", "洛阳龙门", "09:00", "泰安",
                                         "10:00", "300", "01:00", "武汉", "-", "", "平遥古城"};
  ASSERT_EQ(fields.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(U(fields[i]), want[i]) << "field " << i + 1;
}

// A timetable whose station table holds 咸阳西 (today's station of that
// name) shows it as it is; one that uses 咸阳西 as its internal name of
// 咸阳秦都 shows 咸阳秦都. The export, the printout and the grid agree.
TEST(ExportFields, StationNamesAsTheRowsTimetableShowsThem) {
  const char trains[] = "D1|动车|Q|咸阳西 08:00 08:00 0 西安北 08:20 08:20 30|00000";
  struct Case {
    const char* stations;
    const char* places;
    const char* shown;
  };
  // Both cases run the same train out of 咸阳西; only the station table and the place list differ.
  for (const Case c : {Case{"咸阳西 XYX\n西安北 XAB", "西安 XA 西安北", "咸阳西"},
                       Case{"咸阳秦都 XYQD\n西安北 XAB", "", "咸阳秦都"}}) {
    SCOPED_TRACE(c.shown);
    tt::TimetableDb db;
    testutil::LoadReadable(qtest::Readable(c.stations, trains, "1|2|3|4|", "2019-10-17", c.places), db);
    tt::ResultSet results;
    tt::StopTable stops;
    // Querying by the expected shown name must find the train, so the query resolves that name to
    // the stop the train lists.
    results.resultCount = tt::QueryBetweenStations(db, results, stops, G(c.shown), G("西安北"));
    ASSERT_EQ(results.resultCount, 1);
    EXPECT_EQ(U(tt::ExportFields(db, results.rows[0])[1]), c.shown);
    EXPECT_NE(tt::CsvExport(db, results).find(G(c.shown)), std::string::npos);
    // The single row must fit on one page, and one of that page's texts must equal the shown name.
    const tt::PrintLayout layout = tt::LayoutPrintPages(db, results, 4000, 6000);
    ASSERT_EQ(layout.pages.size(), 1u);
    bool printed = false;
    for (const tt::PrintText& t : layout.pages[0].texts) printed = printed || U(t.text) == c.shown;
    EXPECT_TRUE(printed);
  }
}

// Each case pairs one train-number value with the CSV field and HTML cell text it must produce.
// The text export must carry the value unchanged.
struct QuotingCase {
  const char* name;
  const char* field;  // UTF-8
  const char* csv;    // the CSV field
  const char* html;   // the text between the HTML cell tags
};

// gtest prints a parameter through this overload, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const QuotingCase& c, std::ostream* os) { *os << c.name; }

class ExportQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ExportQuoting, FieldInCsvAndHtml) {
  const QuotingCase& c = GetParam();
  tt::ResultSet rs;
  // Stored field 0 is skipped on export, so c.field lands in the first column and a to m fill the
  // other 13 columns.
  rs.rows[0] = StoredRow({"0", c.field, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"});
  rs.resultCount = 1;

  const auto csv = Lines(tt::CsvExport(kEveryNamePair, rs));
  ASSERT_EQ(csv.size(), 10u);
  // csv[9] is the first row after the 8 banner lines and the heading. Only the tested field varies
  // between cases.
  EXPECT_EQ(csv[9], std::string(c.csv) + R"(,"a","b","c","d","e","f","g","h","i","j","k","l","m")");

  const auto html = Lines(tt::HtmlExport(kEveryNamePair, rs));
  ASSERT_EQ(html.size(), 46u);
  // html[31] is the row's first line, coming right after the 31 head lines.
  EXPECT_EQ(html[31], std::string(R"(<tr bgcolor="#FFFFFF"><td height="26"><div align="center">)") + c.html +
                          "</div></td>");

  const auto text = Lines(tt::TextExport(kEveryNamePair, rs));
  ASSERT_EQ(text.size(), 10u);
  // The text export escapes nothing, so quotes and markup appear raw.
  EXPECT_EQ(text[9], std::string(c.field) + "\ta\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm");
}

// Because every CSV field is quoted, the CSV only needs to double embedded quotes. HTML escapes <,
// >, &, " and ' as entities, even an &amp; already in the text, and leaves commas and Chinese text
// alone.
INSTANTIATE_TEST_SUITE_P(
    Fields, ExportQuoting,
    ::testing::Values(QuotingCase{"Plain", "G1", R"("G1")", "G1"},
                      QuotingCase{"Comma", "G1,G2", R"("G1,G2")", "G1,G2"},
                      QuotingCase{"Quote", R"(G"1")", R"("G""1""")", "G&quot;1&quot;"},
                      QuotingCase{"Markup", "<b>&amp;</b>", R"("<b>&amp;</b>")", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
                      QuotingCase{"Apostrophe", "K'7", R"("K'7")", "K&#39;7"},
                      QuotingCase{"Chinese", "临客,加开", R"("临客,加开")", "临客,加开"},
                      QuotingCase{"Empty", "", R"("")", ""}),
    [](const ::testing::TestParamInfo<QuotingCase>& info) { return std::string(info.param.name); });

TEST(ExportFormats, DialogSettingsPerKind) {
  struct Want {
    tt::ExportKind kind;
    const char* code;
    const char* menuItem;
    const char* caption;
    const char* filter;
    const char* description;
    const char* pattern;
    const char* extension;
  };
  // Entries are listed in the order ExportFormats must return them.
  const Want want[] = {
      {tt::ExportKind::kTxt, "Txt", "ExportTxt", "导出为文本文件(.TXT)", "文本文件|*.txt", "文本文件", "*.txt", ".txt"},
      {tt::ExportKind::kCsv, "Csv", "ExportCsv", "导出为EXCEL文件(.CSV)", "Excel文件|*.Csv", "Excel文件", "*.Csv",
       ".csv"},
      {tt::ExportKind::kHtm, "htm", "htm1", "导出为网页文件(.HTML)", "网页文件|*.htm", "网页文件", "*.htm", ".htm"},
  };
  const auto formats = tt::ExportFormats();
  ASSERT_EQ(formats.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& w = want[i];
    SCOPED_TRACE(w.code);
    const tt::ExportFormat& f = tt::ExportFormatOf(w.kind);
    EXPECT_EQ(formats[i].kind, w.kind);
    EXPECT_EQ(f.code, w.code);
    EXPECT_EQ(f.menuItem, w.menuItem);
    EXPECT_EQ(U(f.menuCaption), w.caption);
    EXPECT_EQ(U(f.filter), w.filter);
    EXPECT_EQ(U(f.filterDescription), w.description);
    EXPECT_EQ(f.filterPattern, w.pattern);
    EXPECT_EQ(f.defaultExtension, w.extension);
    EXPECT_EQ(tt::ExportKindFromCode(w.code), w.kind);
  }
  // Code lookup is exact. A case change such as txt or HTM, or an empty code, finds nothing, so
  // htm matches only in lower case.
  EXPECT_EQ(tt::ExportKindFromCode("txt"), std::nullopt);
  EXPECT_EQ(tt::ExportKindFromCode("HTM"), std::nullopt);
  EXPECT_EQ(tt::ExportKindFromCode(""), std::nullopt);
}

TEST(ExportTexts, MessagesAndCaptions) {
  EXPECT_EQ(U(tt::kExportSubmenuCaption), "导出查询结果");
  EXPECT_EQ(U(tt::kMessageCaption), "信息提示");
  EXPECT_EQ(U(tt::kForbiddenFileNameMessage), R"(文件名中不能有含有\/:*?"<>|字符。)");
  EXPECT_EQ(U(tt::kSaveDialogInitialFilter), "文本文件|*.txt");
  EXPECT_EQ(tt::kSaveDialogInitialExtension, ".txt");
}

struct NameCase {
  const char* name;
  tt::ExportNameSource source;
  // An empty want means no file name is proposed.
  std::optional<std::string> want;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, FromTheQueryPanel) {
  EXPECT_EQ(tt::ProposedExportFileName(GetParam().source), GetParam().want);
}

// Builds a panel state with fixed box texts. zz, cc and cz set the three mode flags and d the
// direction, so the cases differ only in these.
tt::ExportNameSource Panel(bool zz, bool cc, bool cz, tt::ExportDirection d) {
  tt::ExportNameSource s;
  s.betweenStations = zz;
  s.trainNumber = cc;
  s.station = cz;
  s.direction = d;
  s.fromBox = "北京";
  s.toBox = "上海";
  s.trainNumberBox = "G1";
  s.stationBox = "武汉";
  return s;
}

using D = tt::ExportDirection;
// Between-stations is checked first. It names the file from-to when going forward and to-from when
// going backward, and any other direction gives no name even if other flags are set. Otherwise the
// train-number box wins over the station box, and the direction is ignored.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProposedName,
    ::testing::Values(NameCase{"Forward", Panel(true, false, false, D::kForward), "北京-上海"},
                      NameCase{"Backward", Panel(true, false, false, D::kBackward), "上海-北京"},
                      NameCase{"OtherCaption", Panel(true, false, false, D::kOther), std::nullopt},
                      NameCase{"TrainNumber", Panel(false, true, false, D::kForward), "G1"},
                      NameCase{"Station", Panel(false, false, true, D::kBackward), "武汉"},
                      NameCase{"NoMode", Panel(false, false, false, D::kForward), std::nullopt},
                      NameCase{"StationToStationTestedFirst", Panel(true, true, true, D::kOther), std::nullopt},
                      NameCase{"TrainNumberBeforeStation", Panel(false, true, true, D::kOther), "G1"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct FileNameCase {
  const char* path;
  bool forbidden;
};

void PrintTo(const FileNameCase& c, std::ostream* os) { *os << c.path; }

class ForbiddenName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(ForbiddenName, OnlyTheFileNamePartCounts) {
  EXPECT_EQ(tt::HasForbiddenFileNameChar(GetParam().path), GetParam().forbidden) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ForbiddenName,
    ::testing::Values(FileNameCase{"/home/u/北京-上海.txt", false}, FileNameCase{"/home/u/a|b.txt", true},
                      FileNameCase{"/home/u/what?.csv", true}, FileNameCase{"/home/u/a*.htm", true},
                      FileNameCase{"/home/u/a\"b\".txt", true}, FileNameCase{"/home/u/<a>.txt", true},
                      FileNameCase{"/home/u/a>.txt", true}, FileNameCase{"/home/u/c:d.txt", true},
                      FileNameCase{"/home/u/a\\b.txt", true}, FileNameCase{"/home/u|x/ok.txt", false},
                      FileNameCase{"/home/u?/ok.txt", false}, FileNameCase{"plain.txt", false},
                      FileNameCase{"", false}));

TEST(FileNamePart, AfterTheLastSeparator) {
  // The path splits at the last slash. With no slash the whole path is the name, and a trailing
  // slash leaves an empty name.
  EXPECT_EQ(tt::FileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(tt::FileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(tt::FileNamePart("/a/b/"), "");
}

class ExportFileTest : public ExportTest {
 protected:
  void SetUp() override {
    // The directory name carries the process id and the test name so that concurrent runs and
    // separate tests do not share it. remove_all first clears anything left from an earlier run.
    dir = fs::temp_directory_path() /
          ("wexur-export-test-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing out of TearDown.
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The listing is sorted so that it compares equal whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

TEST_F(ExportFileTest, WritesTheChosenFileWithTheExportBytes) {
  QueryBeijingShanghai();
  for (auto kind : {tt::ExportKind::kTxt, tt::ExportKind::kCsv, tt::ExportKind::kHtm}) {
    // Each kind is written under its default extension, and the final listing must show exactly
    // these three files.
    const fs::path p = dir / ("北京-上海" + std::string(tt::ExportFormatOf(kind).defaultExtension));
    const auto out = tt::ExportToFile(kind, db, results, p.string());
    ASSERT_EQ(out.status, tt::ExportOutcome::Status::kWritten) << out.error;
    EXPECT_EQ(ReadFile(p), tt::ExportBytes(kind, db, results));
  }
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"北京-上海.csv", "北京-上海.htm", "北京-上海.txt"}));
}

TEST_F(ExportFileTest, OverwritesAndLeavesNoTemporaryFile) {
  QueryBeijingShanghai();
  const fs::path p = dir / "out.txt";
  { std::ofstream(p, std::ios::binary) << std::string(100000, 'x'); }
  // The mode set here must survive the replacement, and the listing afterwards must show no
  // leftover temporary file.
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  ASSERT_EQ(tt::ExportToFile(tt::ExportKind::kTxt, db, results, p.string()).status, tt::ExportOutcome::Status::kWritten);
  EXPECT_EQ(ReadFile(p), tt::TextExport(db, results));
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"out.txt"}));
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ExportFileTest, ForbiddenCharacterWritesNothing) {
  QueryBeijingShanghai();
  for (const char* name : {"a|b.txt", "a?b.txt"}) {
    const auto out = tt::ExportToFile(tt::ExportKind::kTxt, db, results, (dir / name).string());
    // A forbidden name is refused before anything is written, so the directory stays empty.
    EXPECT_EQ(out.status, tt::ExportOutcome::Status::kForbiddenName) << name;
  }
  EXPECT_TRUE(DirectoryNames().empty());
}

TEST_F(ExportFileTest, FailureIsReportedAndLeavesNothingBehind) {
  QueryBeijingShanghai();
  // A folder that does not exist.
  auto out = tt::ExportToFile(tt::ExportKind::kCsv, db, results, (dir / "missing" / "a.csv").string());
  EXPECT_EQ(out.status, tt::ExportOutcome::Status::kWriteFailed);
  EXPECT_NE(out.error.find("a.csv"), std::string::npos) << out.error;
  // A folder where the file should go.
  fs::create_directory(dir / "taken.htm");
  out = tt::ExportToFile(tt::ExportKind::kHtm, db, results, (dir / "taken.htm").string());
  EXPECT_EQ(out.status, tt::ExportOutcome::Status::kWriteFailed);
  EXPECT_FALSE(out.error.empty());
  EXPECT_TRUE(fs::is_directory(dir / "taken.htm"));
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"taken.htm"}));
}

TEST_F(ExportFileTest, WritingThroughALinkReplacesTheLinkedFile) {
  const fs::path real = dir / "real.txt";
  const fs::path link = dir / "link.txt";
  { std::ofstream(real, std::ios::binary) << "old"; }
  fs::create_symlink(real, link);
  // WriteFileReplacing follows the link: the linked file gets the new bytes, and the link stays a
  // link.
  const auto r = tt::WriteFileReplacing(link, "new\r\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "new\r\n");
}

TEST_F(ExportFileTest, NameIsUsedAsGiven) {
  // Shell characters and a leading tilde are plain characters of the name.
  const fs::path p = dir / "~$HOME `x` ;y.txt";
  // Writing empty content still creates the file, with size 0.
  const auto r = tt::WriteFileReplacing(p, "");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(fs::file_size(p), 0u);
}

// A full table of long and empty fields, with a count past the table and a
// field that ends inside a double-byte character.
TEST(ExportRobustness, FullTableOfLongAndEmptyFields) {
  tt::ResultSet rs;
  const std::string longName(3000, 'N');
  for (std::size_t r = 0; r < rs.rows.size(); ++r) {
    // Even rows carry a 3000-byte name and odd rows an empty one. Field 3 holds a UTF-8 character
    // and field 4 a cut-off one, and neither may break the line structure.
    rs.rows[r] = StoredRow({std::to_string(r), r % 2 ? "" : longName, "", "\xE6\xB1\x89"});
    rs.rows[r][4] = tt::EncodeStoredText("\xBA");  // a lone lead byte
  }
  rs.resultCount = 5000;
  const std::string text = tt::TextExport(kEveryNamePair, rs);
  // A count of 5000 still exports only 1501 rows, and a negative count exports none.
  EXPECT_EQ(Lines(text).size(), 9u + 1501u);
  EXPECT_EQ(Lines(tt::CsvExport(kEveryNamePair, rs)).size(), 9u + 1501u);
  EXPECT_EQ(Lines(tt::HtmlExport(kEveryNamePair, rs)).size(), 31u + 14u * 1501u + 1u);
  rs.resultCount = -3;
  EXPECT_EQ(tt::TextExport(kEveryNamePair, rs), File(kTextBanner));
}

}  // namespace
