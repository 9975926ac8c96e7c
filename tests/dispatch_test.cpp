/*
 * Checks the query dispatcher behind the panel. RunPanelQuery runs the between-stations,
 * train-number or station query that the mode selects, orders the rows by departure, keeps a copy
 * of them in savedResults and reports how many it found and how many it shows. ApplyResultFilter
 * rebuilds the shown rows from that saved copy. CheckPanelInput validates and normalizes the panel
 * fields in a fixed order. Every test gets a new fixture that reloads the same small timetable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/dispatch.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"

using qtest::RowText;
using testutil::G;
using testutil::U;

namespace {

// Z3 calls at 北京 from 22:00 to 22:10, and a departure from there uses 22:10. G1 calls at 天津南 and
// 上海东, neither of which is in the station list, yet the city queries below reach them. No train
// here calls at 上海 before 天津.
const std::string kTimetable = qtest::Readable(
    "北京 BJ\n北京南 BJN\n上海 SH\n上海虹桥 SHHQ\n天津 TJ",
    "G1|高速|Q|北京南 09:00 09:00 0 天津南 09:33 09:35 131 上海东 13:28 13:28 1318|000000000100002\n"
    "Z3|直达|0101|天津 21:00 21:10 0 北京 22:00 22:10 137 上海 06:05 06:05 1463|000020000300004\n"
    "D4|动车|Q|北京 07:00 07:00 900 上海 12:00 12:00 0|00005\n"
    "G7|高速|Q|北京南 09:00 09:00 0 上海东 13:00 13:00 1318|00000",
    "100|200|300|400|553|933||1748|10|20|30|40|11|21|31|41|12|22|32|42|13|23|33|43|", "2014-01-01");

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::LoadReadable(kTimetable, db); }
  // Reads stored field 1, the train number, of each shown row up to resultCount, decoded, so a
  // test can compare the display order as one list.
  std::vector<std::string> Numbers() const {
    std::vector<std::string> out;
    for (int r = 0; r < results.resultCount; ++r)
      out.push_back(tt::DecodeStoredText(results.rows[static_cast<std::size_t>(r)][1]));
    return out;
  }
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
};

using V = std::vector<std::string>;

TEST_F(DispatchTest, BetweenStationsSortedByDepartureAndSaved) {
  // Copies every train's stop string so that the end of the test can show the query read the
  // timetable without changing it.
  std::vector<std::string> before;
  for (const auto& t : db.trains) before.push_back(t.stops);
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = G("北京");
  q.to = G("上海");
  const auto out = tt::RunPanelQuery(db, results, stops, q);
  EXPECT_EQ(out.found, 4);
  EXPECT_EQ(out.shown, 4);
  EXPECT_EQ(results.resultCount, 4);
  // 07:00, then the two 09:00 trains in table order, then 22:10.
  EXPECT_EQ(Numbers(), (V{"D4", "G1", "G7", "Z3"}));
  // Z3 from 北京 to 上海 covers 1463 - 137 = 1326 km, and 22:10 to 06:05 the next morning is 07:55.
  EXPECT_EQ(RowText(results.rows[3]), "1|Z3|天津|上海|直达|北京|22:10|上海|06:05|1326|07:55|12|22|32|42||1");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(results.savedResults[static_cast<std::size_t>(r)], results.rows[static_cast<std::size_t>(r)]);
  // The saved copy holds exactly the four rows, and the slot after them stays empty.
  EXPECT_EQ(results.savedResults[4][0], "");
  EXPECT_EQ(stops.UsedRows(), 0u);  // the stop table is cleared after a query with rows
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(db.trains[i].stops, before[i]);
}

TEST_F(DispatchTest, RunningDayLimitsTheShownRowsOnly) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = G("北京");
  q.to = G("上海");
  q.runningDay = "1.3";  // Z3 runs on 1.2 and 1.4
  const auto out = tt::RunPanelQuery(db, results, stops, q);
  EXPECT_EQ(out.found, 4);
  // found counts every matching train, while shown counts only the rows left after the running-day
  // check.
  EXPECT_EQ(out.shown, 3);
  EXPECT_EQ(Numbers(), (V{"D4", "G1", "G7"}));
  // The train that was hidden stays in savedResults at its sorted place, index 3.
  EXPECT_EQ(tt::DecodeStoredText(results.savedResults[3][1]), "Z3");
  // Removing the running-day filter brings it back in the saved order.
  tt::ResultFilterOptions all;
  // ApplyResultFilter returns the number of rows it now shows.
  EXPECT_EQ(tt::ApplyResultFilter(db, results, all), 4);
  EXPECT_EQ(Numbers(), (V{"D4", "G1", "G7", "Z3"}));
}

TEST_F(DispatchTest, TrainNumberAndStationModes) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kTrainNumber;
  q.number = "G";
  // "G" alone: only "/G/"-like forms would match; nothing here.
  EXPECT_EQ(tt::RunPanelQuery(db, results, stops, q).found, 0);
  // The digit 3 picks out Z3 alone, since no other number here contains it.
  q.number = "3";
  EXPECT_EQ(tt::RunPanelQuery(db, results, stops, q).found, 1);
  EXPECT_EQ(Numbers(), (V{"Z3"}));

  q.mode = tt::PanelMode::kStation;
  q.station = G("天津");
  const auto out = tt::RunPanelQuery(db, results, stops, q);
  EXPECT_EQ(out.found, 2);
  // Z3 starts at 天津 at 21:10; G1 passes 天津南 at 09:35.
  EXPECT_EQ(Numbers(), (V{"G1", "Z3"}));
  // The row names the station actually served, 天津南, not the city that was queried.
  EXPECT_EQ(U(tt::DecodeStoredText(results.rows[0][tt::kFieldFrom])), "天津南");
}

TEST_F(DispatchTest, EmptyAnswerEmptiesAPreviousFilteredDisplay) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = G("北京");
  q.to = G("上海");
  tt::RunPanelQuery(db, results, stops, q);
  tt::ResultFilterOptions g;
  g.code = "G";
  // Only G1 and G7 are left on display before the next query.
  EXPECT_EQ(tt::ApplyResultFilter(db, results, g), 2);
  q.from = G("上海");
  q.to = G("天津");
  // No train runs from 上海 to 天津, so this query finds nothing and must also wipe the two G rows
  // left from the filter.
  const auto out = tt::RunPanelQuery(db, results, stops, q);
  EXPECT_EQ(out.found, 0);
  EXPECT_EQ(out.shown, 0);
  EXPECT_EQ(results.resultCount, 0);
  EXPECT_EQ(results.rows[0][0], "");
  // Both tables are emptied: the shown rows and the saved copy alike.
  EXPECT_EQ(results.savedResults[0][0], "");
}

TEST_F(DispatchTest, RecordsQuerySetsTheCountOnly) {
  // The records query fills rows and sets resultCount itself, but it leaves savedResults
  // untouched.
  EXPECT_EQ(tt::RunRecordsQuery(db, results, stops, "1"), 1);
  EXPECT_EQ(results.resultCount, 1);
  EXPECT_EQ(results.rows[0][0], "1");  // Z3, 1463 km
  EXPECT_EQ(results.savedResults[0][0], "");
}

TEST_F(DispatchTest, InputChecksInPanelOrder) {
  struct Case {
    const char* label;
    tt::PanelMode mode;
    const char* a;
    const char* b;
    tt::PanelInputError error;
    const char* message;
  } cases[] = {
      {"from empty", tt::PanelMode::kBetweenStations, "  ", "", tt::PanelInputError::kFromEmpty, "【发站】内容不能为空。"},
      {"to empty", tt::PanelMode::kBetweenStations, "北京", " ", tt::PanelInputError::kToEmpty, "【到站】内容不能为空。"},
      {"from unknown", tt::PanelMode::kBetweenStations, "北平", "上海", tt::PanelInputError::kFromUnknown,
       "【发站】站名输入错误。"},
      {"to unknown", tt::PanelMode::kBetweenStations, "北京", "上海西", tt::PanelInputError::kToUnknown,
       "【到站】站名输入错误。"},
      {"same names", tt::PanelMode::kBetweenStations, " 北京", "北京 ", tt::PanelInputError::kSameStations,
       "【发站】、【到站】站名重复。"},
      {"city and station", tt::PanelMode::kBetweenStations, "北京", "北京南", tt::PanelInputError::kNone, ""},
      {"number empty", tt::PanelMode::kTrainNumber, " \t", "", tt::PanelInputError::kNumberEmpty, "【车次】内容不能为空。"},
      {"number", tt::PanelMode::kTrainNumber, " g1 ", "", tt::PanelInputError::kNone, ""},
      {"station empty", tt::PanelMode::kStation, "", "", tt::PanelInputError::kStationEmpty, "【站名】内容不能为空。"},
      {"station unknown", tt::PanelMode::kStation, "天津西", "", tt::PanelInputError::kStationUnknown,
       "【站名】输入错误。"},
      {"station", tt::PanelMode::kStation, "天津 ", "", tt::PanelInputError::kNone, ""},
  };
  // The cases run in the panel's order of checks: empty from, empty to, unknown from, unknown to,
  // then duplicate names. Whitespace alone counts as empty, and names are trimmed before they are
  // compared, so a city and one of its own stations are accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tt::PanelQuery q;
    q.mode = c.mode;
    // One string fills from, number and station alike, so a single table covers all three modes,
    // and the mode decides which field is checked.
    q.from = q.number = q.station = G(c.a);
    q.to = G(c.b);
    const auto check = tt::CheckPanelInput(db, q);
    EXPECT_EQ(check.error, c.error);
    EXPECT_EQ(U(check.message), c.message);
  }
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kTrainNumber;
  q.number = " g1a\t";
  // CheckPanelInput also rewrites the query it is given: the number is trimmed and uppercased, so
  // " g1a\t" becomes G1A, and the station name is trimmed.
  tt::CheckPanelInput(db, q);
  EXPECT_EQ(q.number, "G1A");
  q.mode = tt::PanelMode::kStation;
  q.station = G(" 天津 ");
  tt::CheckPanelInput(db, q);
  EXPECT_EQ(q.station, G("天津"));
}

}  // namespace
