#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/filter.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/results.h"

using qtest::StoredRow;
using testutil::G;

namespace {

TEST(ExpandRunningDays, DatesOfTheOnes) {
  struct Case {
    const char* base;
    const char* code;
    const char* dates;
  } cases[] = {
      {"2014-01-01", "0101", " 1.2 1.4"},
      {"2014-01-01", "Q", ""},
      {"2014-01-01", "", ""},
      {"2014-01-01", "1x0Q1", " 1.1 1.5"},  // other characters add nothing
      {"2019-12-30", "111", " 12.30 12.31 1.1"},
      {"2020-02-28", "11", " 2.28 2.29"},
      {"2019-02-28", "11", " 2.28 3.1"},
      {"2019-13-01", "1", ""},
      {"2019-02-30", "1", ""},
      {"abcd-ef-gh", "1", ""},
      {"", "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " " + c.code);
    EXPECT_EQ(tt::ExpandRunningDays(c.base, c.code), c.dates);
  }
  // 10.17 + 14 days is 10.31, + 31 more 12.1, + 31 more 1.1: 78 days give 1.3.
  EXPECT_EQ(tt::ExpandRunningDays("2019-10-17", std::string(78, '0') + "1"), " 1.3");
  tt::TimetableDb db;
  db.baseDate = "2014-01-01";
  EXPECT_EQ(tt::ExpandRunningDays(db, "011"), " 1.2 1.3");
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::LoadReadable(qtest::Readable("北京 BJ",
                                           "G1|高速|Q|北京 09:00 09:00 0|00000\n"
                                           "D2|动车|0101|北京 09:00 09:00 0|00000\n"
                                           "K3|快速|000000000000000000000001|北京 09:00 09:00 0|00000\n"
                                           "Z4|直达|1|北京 09:00 09:00 0|00000",
                                           "1|2|3|4|", "2014-01-01"),
                           db);
    // train, number, origin, terminus, type, boarding, departure, alighting
    const std::vector<tt::ResultRow> rows = {
        StoredRow({"0", "G1", "北京南", "上海东", "高速", "北京南", "09:00", "上海东"}),
        StoredRow({"1", "D2", "北京", "上海", "动车", "北京", "10:00", "上海"}),
        StoredRow({"2", "K3", "北京西", "杭州", "快速", "北京西", "11:00", "上海南"}),
        StoredRow({"3", "Z4", "天津", "上海", "直达", "北京", "12:00", "上海"}),
        StoredRow({"0", "C5", "广州", "深圳", "动车", "广州", "13:00", "深圳"}),
        StoredRow({"0", "T6", "上海", "北京", "特快", "上海", "14:00", "北京"}),
        StoredRow({"0", "Y7", "北京北", "上海南", "旅游", "北京", "15:00", "上海南"}),
        StoredRow({"0", "1461", "南京", "上海", "普快", "南京", "16:00", "上海"}),
        StoredRow({"0", "A9", "北京", "哈尔滨", "其他", "北京", "17:00", "哈尔滨"}),
        StoredRow({"0", "L10", "哈尔滨", "北京", "临客", "上海", "18:00", "北京"}),
    };
    for (std::size_t r = 0; r < rows.size(); ++r) results.savedResults[r] = rows[r];
  }

  // Train numbers of the current rows, after checking that they are whole
  // copies of saved rows and that the rest is empty.
  std::vector<std::string> Apply(const tt::ResultFilterOptions& o) {
    results.rows[1500][3] = "left over";
    const int n = tt::ApplyResultFilter(db, results, o);
    EXPECT_EQ(n, results.resultCount);
    std::vector<std::string> numbers;
    for (int r = 0; r < n; ++r) {
      const auto& row = results.rows[static_cast<std::size_t>(r)];
      bool copied = false;
      for (const auto& saved : results.savedResults) copied = copied || saved == row;
      EXPECT_TRUE(copied) << "row " << r;
      numbers.push_back(tt::DecodeStoredText(row[1]));
    }
    for (std::size_t r = static_cast<std::size_t>(n); r < tt::kResultRows; ++r)
      for (const auto& f : results.rows[r]) EXPECT_EQ(f, "") << "row " << r;
    return numbers;
  }

  tt::ResultFilterOptions Options(const char* code) {
    from = G("北京");
    to = G("上海");
    tt::ResultFilterOptions o;
    o.code = code;
    o.fromStation = from;
    o.toStation = to;
    return o;
  }

  tt::TimetableDb db;
  tt::ResultSet results;
  std::string from, to, day;
};

using V = std::vector<std::string>;

TEST_F(FilterTest, FilterCodes) {
  struct Case {
    const char* code;
    V kept;
  } cases[] = {
      {"All", {"G1", "D2", "K3", "Z4", "C5", "T6", "Y7", "1461", "A9", "L10"}},
      // Origins beginning with 北京: 北京南, 北京, 北京西, 北京北 (shown names).
      {"SF", {"G1", "D2", "K3", "Y7", "A9"}},
      // 上海东 is shown as 上海虹桥, which begins with 上海 too.
      {"ZD", {"G1", "D2", "Z4", "Y7", "1461"}},
      {"SFZD", {"G1", "D2", "Y7"}},
      {"GLC", {"C5", "T6", "L10"}},
      {"D", {"D2", "C5"}},
      {"G", {"G1"}},
      {"DG", {"G1", "D2", "C5"}},
      {"Z", {"Z4"}},
      // Every train no other class filter takes, letters or digits.
      {"TK", {"K3", "T6", "Y7", "1461", "A9", "L10"}},
      {"all", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Apply(Options(c.code)), c.kept);
  }
}

TEST_F(FilterTest, ShownNamesDecideThePrefix) {
  // 武汉西 is shown as 汉口: it does not begin with 武汉.
  results.savedResults[10] = StoredRow({"0", "W11", "武汉西", "长沙", "x", "武汉西", "19:00", "长沙"});
  results.savedResults[11] = StoredRow({"0", "W12", "武汉", "长沙", "x", "武汉", "19:00", "长沙"});
  auto o = Options("SF");
  const std::string wuhan = G("武汉");
  o.fromStation = wuhan;
  EXPECT_EQ(Apply(o), (V{"W12"}));
  // An empty station name begins nothing.
  o.fromStation = "";
  EXPECT_EQ(Apply(o), V{});
  o.code = "GLC";
  o.toStation = "";
  EXPECT_EQ(Apply(o).size(), 12u);
}

TEST_F(FilterTest, ExactStationNames) {
  auto o = Options("All");
  o.exact = true;
  o.mode = tt::PanelMode::kBetweenStations;
  EXPECT_EQ(Apply(o), (V{"D2", "Z4"}));
  o.mode = tt::PanelMode::kStation;
  o.toStation = o.fromStation;  // a station query sets both
  EXPECT_EQ(Apply(o), (V{"D2", "Z4", "T6", "Y7", "A9", "L10"}));
  o.mode = tt::PanelMode::kTrainNumber;
  EXPECT_EQ(Apply(o).size(), 10u);
  // With a filter code both must hold.
  o = Options("SF");
  o.exact = true;
  EXPECT_EQ(Apply(o), (V{"D2"}));
  // Compared with the shown names.
  const std::string bjn = G("北京南"), hq = G("上海虹桥"), shd = G("上海东");
  o = Options("All");
  o.exact = true;
  o.fromStation = bjn;
  o.toStation = hq;
  EXPECT_EQ(Apply(o), (V{"G1"}));
  o.toStation = shd;
  EXPECT_EQ(Apply(o), V{});
}

TEST_F(FilterTest, RunningDay) {
  struct Case {
    const char* day;
    V kept;
  } cases[] = {
      // G1 and the rows of train 0 run daily; D2 runs 1.2 and 1.4; K3 only
      // 1.24; Z4 only 1.1.
      {"1.2", {"G1", "D2", "C5", "T6", "Y7", "1461", "A9", "L10"}},
      {"1.24", {"G1", "K3", "C5", "T6", "Y7", "1461", "A9", "L10"}},
      {"1.1", {"G1", "Z4", "C5", "T6", "Y7", "1461", "A9", "L10"}},
      {"2.1", {"G1", "C5", "T6", "Y7", "1461", "A9", "L10"}},
      {"", {"G1", "D2", "K3", "Z4", "C5", "T6", "Y7", "1461", "A9", "L10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    auto o = Options("All");
    o.runningDay = c.day;
    EXPECT_EQ(Apply(o), c.kept);
  }
  // Together with a code.
  auto o = Options("D");
  o.runningDay = "1.3";
  EXPECT_EQ(Apply(o), (V{"C5"}));
}

TEST_F(FilterTest, RowWithoutATrainPassesTheRunningDay) {
  results.savedResults[10] = StoredRow({"99", "X1", "a", "b", "x", "a", "19:00", "b"});
  auto o = Options("All");
  o.runningDay = "3.3";
  EXPECT_EQ(Apply(o), (V{"G1", "C5", "T6", "Y7", "1461", "A9", "L10", "X1"}));
}

TEST_F(FilterTest, PassEndsAtTheFirstSavedRowWithoutNumber) {
  results.savedResults[3][1].clear();
  EXPECT_EQ(Apply(Options("All")), (V{"G1", "D2", "K3"}));
}

TEST_F(FilterTest, FilterCanBeRemovedAgain) {
  EXPECT_EQ(Apply(Options("G")).size(), 1u);
  EXPECT_EQ(Apply(Options("All")).size(), 10u);
  // The order is that of savedResults, not of a later sort of the rows.
  std::swap(results.rows[0], results.rows[1]);
  EXPECT_EQ(Apply(Options("All")).front(), "G1");
}

}  // namespace
