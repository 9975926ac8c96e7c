/*
 * Checks the timetable queries that fill a ResultSet and a StopTable from a TimetableDb: between
 * two stations, by train number, by station and by a superlative metric, with MatchesTrainNumber
 * and TrainRunningMinutes also tested on their own. An answer row has a plain train index in field
 * 0 and stored text in its other fields, and RowText renders the row as one "|"-joined line for
 * comparison. FillOfflineDetail reads the StopTable a query leaves behind, so it must run after
 * that query. Several tests bracket queries with StopListsPlain to show that decoded stop lists
 * change no answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "query/detail.h"
#include "query/queries.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/parser.h"
#include "timetable/textform.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

using qtest::RowText;
using testutil::G;
using testutil::U;

namespace {

// Fare sets: 0 = 100.., 1 = 553|933||1748, 2 = 10.., 3 = 11.., 4 = 12.., 5 = 13..
constexpr const char* kFares = "100|200|300|400|553|933||1748|10|20|30|40|11|21|31|41|12|22|32|42|13|23|33|43|";

const std::string kLines = qtest::Readable(
    "北京 BJ\n北京南 BJN\n上海 SH\n上海虹桥 SHHQ\n天津 TJ\n武汉 WH\n汉口 HK\n长沙 CS",
    "G1|高速|Q|北京南 09:00 09:00 0 天津南 09:33 09:35 131 上海东 13:28 13:28 1318|000000000100002\n"
    "K2|快速|Q|上海 20:00 20:00 0 北京 08:00 08:00 1463|00003\n"
    "Z3|直达|Q|天津 21:00 21:10 0 北京 22:00 22:10 137 上海 06:05 06:05 1463|000020000300004\n"
    "D4|动车|Q|北京 07:00 07:00 900 上海 12:00 12:00 0|00005\n"
    "K5|快速|Q|北京 10:00 10:00 0 上海南翔 20:00 20:00 1200|00000\n"
    "K6|快速|Q|上海 08:00 08:00 0 北京 18:00 18:10 1400 上海 23:00 23:00 2800|000000000000000\n"
    "K7|快速|Q|武汉西 06:00 06:00 0 武汉 07:00 07:10 10 长沙 10:00 10:00 350|000000000000000\n"
    "K8|快速|Q|武汉 05:00 05:10 0 武汉西 05:40 05:50 15 长沙 09:00 09:00 360|000000000000000",
    kFares);

// Shares one database, result set and stop table across the queries of a test, so each query
// overwrites what the previous one left.
class QueryTest : public ::testing::Test {
 protected:
  void Load(const std::string& readable) { testutil::LoadReadable(readable, db); }
  // Renders the first n result rows; n should be the count the last query returned.
  std::vector<std::string> Rows(int n) const {
    std::vector<std::string> out;
    for (int r = 0; r < n; ++r) out.push_back(RowText(results.rows[static_cast<std::size_t>(r)]));
    return out;
  }
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
};

TEST_F(QueryTest, BetweenStationsListsTrainsInTableOrder) {
  Load(kLines);
  // Four trains connect 北京 to 上海: K2 runs the other way and K5 is left out. Z3's distance is 1463
  // - 137 = 1326. In every row the last field equals the arrival stop's index minus the departure
  // stop's, so G1, going from stop 0 to stop 2, gets 2.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海")), 4);
  const std::vector<std::string> want = {
      // 北京南 and 上海东 stand for the cities; the train starts at 北京南.
      "0|G1|北京南|上海东|高速|北京南|09:00|上海东|13:28|1318|04:28|553|933|-|1748|Y|2",
      // Starts earlier; overnight leg 22:10 -> 06:05; fares of the pair (1,2).
      "2|Z3|天津|上海|直达|北京|22:10|上海|06:05|1326|07:55|12|22|32|42||1",
      // Distances falling along the run: the absolute difference.
      "3|D4|北京|上海|动车|北京|07:00|上海|12:00|900|05:00|13|23|33|43|Y|1",
      // K6 comes back to 上海: the arrival is looked for after 北京, and the
      // travel time runs from the departure there, not from 上海.
      "5|K6|上海|上海|快速|北京|18:10|上海|23:00|1400|04:50|100|200|300|400||1",
  };
  EXPECT_EQ(Rows(4), want);
  // The row after the last answer is empty, so the count and the filled rows agree.
  EXPECT_EQ(results.rows[4][0], "");
  // Shown names: 上海东 is 上海虹桥.
  EXPECT_EQ(U(tt::ReadableField(results.rows[0], tt::kFieldTo)), "上海虹桥");
  // ReadableField decodes the stored field and shows the display name, for the terminus as for the
  // arrival station above.
  EXPECT_EQ(U(tt::ReadableField(results.rows[0], tt::kFieldTerminus)), "上海虹桥");
}

TEST_F(QueryTest, BetweenStationsOtherDirectionAndFirstOccurrences) {
  Load(kLines);
  // K2 runs 上海 -> 北京; K6 leaves from its first 上海, before 北京.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("上海"), G("北京")), 2);
  // K2's time crosses midnight, 20:00 to 08:00 being 12:00. K6's time ends at its arrival at 北京,
  // 18:00, not at its departure from there at 18:10.
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         "1|K2|上海|北京|快速|上海|20:00|北京|08:00|1463|12:00|11|21|31|41|Y|1",
                         "5|K6|上海|上海|快速|上海|08:00|北京|18:00|1400|10:00|100|200|300|400|Y|1",
                     }));
}

TEST_F(QueryTest, BetweenStationsPrefersTheExactCityStation) {
  Load(kLines);
  // 武汉 itself wins over 武汉西 whichever comes first on the train.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("武汉"), G("长沙")), 2);
  // K7 leaves from 武汉 at 07:10 even though 武汉西 comes first: that gives 2:50 to 长沙 and 350 - 10 =
  // 340 km.
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         "6|K7|武汉西|长沙|快速|武汉|07:10|长沙|10:00|340|02:50|100|200|300|400||1",
                         "7|K8|武汉|长沙|快速|武汉|05:10|长沙|09:00|360|03:50|100|200|300|400|Y|2",
                     }));
  // The display name 汉口 is the internal 武汉西 and matches only that station.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("汉口"), G("长沙")), 2);
  // K8 now leaves from its later stop 武汉西 at 05:50: 3:10 to 09:00 and 360 - 15 = 345 km.
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         "6|K7|武汉西|长沙|快速|武汉西|06:00|长沙|10:00|350|04:00|100|200|300|400|Y|2",
                         "7|K8|武汉|长沙|快速|武汉西|05:50|长沙|09:00|345|03:10|100|200|300|400||1",
                     }));
  EXPECT_EQ(U(tt::ReadableField(results.rows[1], tt::kFieldFrom)), "汉口");
}

TEST_F(QueryTest, BetweenStationsSkipsACompassFormThatOnlyBeginsAName) {
  Load(kLines);
  // On K5, 上海 resolves to 上海南 through 上海南翔, but no stop is 上海南.
  tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海"));
  for (int r = 0; r < 4; ++r) EXPECT_NE(tt::DecodeStoredText(results.rows[static_cast<std::size_t>(r)][1]), "K5");
  EXPECT_EQ(tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海南")), 0);
}

// Both tables are seeded with junk, including row 1500, and a query that finds no train from 长沙 to
// 北京 must still blank every field of both.
TEST_F(QueryTest, NoAnswerLeavesEverythingEmpty) {
  Load(kLines);
  results.rows[0][0] = "9";
  results.rows[0][1] = "junk";
  results.rows[1500][19] = "junk";
  results.savedResults[7][3] = "junk";
  EXPECT_EQ(tt::QueryBetweenStations(db, results, stops, G("长沙"), G("北京")), 0);
  for (const auto* table : {&results.rows, &results.savedResults})
    for (const auto& row : *table)
      for (const auto& f : row) ASSERT_EQ(f, "");
}

// Field 0 stays plain decimal while every other field is in stored form, so field 1 only equals
// "Z3" after DecodeStoredText. An empty field is the empty string in both forms.
TEST_F(QueryTest, RowsAreStoredExceptTheTrainIndex) {
  Load(kLines);
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海")), 4);
  const auto& row = results.rows[1];
  EXPECT_EQ(row[0], "2");
  EXPECT_NE(row[1], "Z3");
  EXPECT_EQ(tt::DecodeStoredText(row[1]), "Z3");
  EXPECT_EQ(tt::DecodeStoredText(row[6]), "22:10");
  EXPECT_EQ(row[17], "");  // empty stays empty in stored form
}

// At rest the queries read stored stop lists and must leave every train's list unchanged. Inside
// the StopListsPlain scope the lists are plain and the same query must return the same count.
// After the scope, the stored lists and the result rows must match the at-rest ones exactly.
TEST_F(QueryTest, StopListsStayStoredAndABracketChangesNoAnswer) {
  Load(kLines);
  std::vector<std::string> before;
  for (const auto& t : db.trains) before.push_back(t.stops);
  struct Q {
    const char* kind;
    const char* a;
    const char* b;
  } queries[] = {{"zz", "北京", "上海"}, {"zz", "武汉", "长沙"}, {"cc", "1", ""}, {"cz", "上海", ""}, {"cz", "北京", ""}};
  for (const auto& q : queries) {
    SCOPED_TRACE(std::string(q.kind) + " " + q.a);
    // Dispatches on the kind as the test names them: "zz" takes two stations, "cc" a train number,
    // and any other kind one station.
    auto run = [&] {
      if (std::string(q.kind) == "zz") return tt::QueryBetweenStations(db, results, stops, G(q.a), G(q.b));
      if (std::string(q.kind) == "cc") return tt::QueryTrainNumber(db, results, stops, q.a);
      return tt::QueryStation(db, results, stops, G(q.a));
    };
    const int n = run();
    ASSERT_GT(n, 0);
    const auto atRest = Rows(n);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(db.trains[i].stops, before[i]);
    {
      tt::StopListsPlain guard(db);
      ASSERT_TRUE(db.StopListsArePlain());
      ASSERT_EQ(run(), n);
    }
    ASSERT_FALSE(db.StopListsArePlain());
    EXPECT_EQ(Rows(n), atRest);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(db.trains[i].stops, before[i]);
  }
}

// With nothing loaded, every query, including each of the seven superlative modes, returns 0 and
// row 0 stays empty.
TEST_F(QueryTest, EmptyTimetableAnswersNothing) {
  EXPECT_EQ(tt::QueryBetweenStations(db, results, stops, G("北京"), G("上海")), 0);
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "G1"), 0);
  EXPECT_EQ(tt::QueryStation(db, results, stops, G("北京")), 0);
  for (const char* mode : {"1", "2", "3", "4", "5", "6", "7"}) EXPECT_EQ(tt::QuerySuperlative(db, results, stops, mode), 0);
  EXPECT_EQ(results.rows[0][0], "");
}

TEST_F(QueryTest, AnswersStopAtRow1500) {
  std::string trains;
  // The 1600 trains are identical, but answers stop at 1501 rows, so row 1500 holds train 1500.
  // The number query "1" also matches, taking K1 as digits after a letter.
  for (int i = 0; i < 1600; ++i) trains += "K1|t|Q|甲 08:00 08:00 0 乙 09:00 09:00 10|00000\n";
  trains.pop_back();
  Load(qtest::Readable("甲 J\n乙 Y", trains, "1|2|3|4|"));
  ASSERT_EQ(db.TrainCount(), 1600);
  EXPECT_EQ(tt::QueryBetweenStations(db, results, stops, G("甲"), G("乙")), 1501);
  EXPECT_EQ(results.rows[1500][0], "1500");
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "1"), 1501);
  EXPECT_EQ(tt::QueryStation(db, results, stops, G("乙")), 1501);
  EXPECT_EQ(RowText(results.rows[1500]), "1500|K1|甲|乙|t|甲|08:00|乙|09:00|10|01:00|1|2|3|4|Y|1");
}

// --- train numbers ---------------------------------------------------------

struct NumberCase {
  const char* field;
  const char* query;
  bool match;
};

// field is the train's number as loaded, query is what is typed, and match says whether
// MatchesTrainNumber must accept the pair. The rejects show that a letter outside the accepted
// prefixes, a suffix after the wrong letter, a following digit, a preceding digit or a lowercase
// letter each prevents a match.
const NumberCase kNumberCases[] = {
    // The twenty search texts: before + query + after.
    {"123", "123", true},   {"K123", "123", true},  {"T123", "123", true},  {"N123", "123", true},
    {"Z123", "123", true},  {"D123", "123", true},  {"S123", "123", true},  {"G123", "123", true},
    {"C123", "123", true},  {"K123A", "123", true}, {"K123B", "123", true}, {"T123A", "123", true},
    {"T123B", "123", true}, {"A123", "123", true},  {"L123", "123", true},  {"L123A", "123", true},
    {"L123B", "123", true}, {"123A", "123", true},  {"123B", "123", true},  {"Y123", "123", true},
    // What they do not accept.
    {"X123", "123", false}, {"K123C", "123", false}, {"G123A", "123", false}, {"D123B", "123", false},
    {"Z123A", "123", false}, {"A123B", "123", false}, {"Y123A", "123", false}, {"KK123", "123", true},
    {"K1234", "123", false}, {"1123", "123", false}, {"k123", "123", false}, {"GD123", "123", true},
    // Several numbers joined by "/".
    {"K1461/K1464", "1461", true}, {"K1461/K1464", "1464", true}, {"K1461/K1464", "K1461", true},
    {"K1461/K1464", "K1464", true}, {"K1461/K1464", "146", false}, {"K1461/K1464", "14611", false},
    {"K1461/K1464", "K1461/K1464", true}, {"K1461/K1464", "61/K14", false},
    // A number typed with its letter.
    {"D301", "D301", true}, {"D301A", "D301", true}, {"D301B", "D301", true}, {"D3011", "D301", false},
    {"D30", "D301", false}, {"GD301", "D301", true},  // "G" + "D301" + "/"
    // A later occurrence can match when an earlier one does not.
    {"X1231/1231", "1231", true}, {"X11/K11", "11", true}, {"K111", "11", false},
};

// A train that comes back to its first station: C6 济南 06:37, 晏城
// 07:02-07:05, 泰山 13:25-13:37, 济南 14:42.
const std::string kLoop = qtest::Readable(
    "济南 JN\n晏城 YC\n泰山 TS",
    "C6|城际|Q|济南 06:37 06:37 0 晏城 07:02 07:05 32 泰山 13:25 13:37 502 济南 14:42 14:42 575|"
    "000000000000000000000000000000",
    "1|2|3|4|");

TEST_F(QueryTest, ALoopTrainServesItsSecondVisitAndTakesItsWholeTime) {
  Load(kLoop);
  struct Case {
    const char* kind;
    const char* a;
    const char* b;
    const char* row;  // fields 1 to 16
  } cases[] = {
      // The arrival after the departure: 泰山 to the 济南 of 14:42.
      {"zz", "泰山", "济南", "C6|济南|济南|城际|泰山|13:37|济南|14:42|73|01:05|1|2|3|4||1"},
      {"zz", "济南", "晏城", "C6|济南|济南|城际|济南|06:37|晏城|07:02|32|00:25|1|2|3|4|Y|1"},
      // The whole run, 济南 to 济南: 8 hours 5 minutes, not nothing.
      {"cc", "C6", "", "C6|济南|济南|城际|济南|06:37|济南|14:42|575|08:05|1|2|3|4||3"},
      {"cz", "济南", "", "C6|济南|济南|城际|济南|06:37|济南|14:42|575|08:05|1|2|3|4|Y|3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.a + " " + c.b);
    const std::string k = c.kind;
    const int n = k == "zz"   ? tt::QueryBetweenStations(db, results, stops, G(c.a), G(c.b))
                  : k == "cc" ? tt::QueryTrainNumber(db, results, stops, c.a)
                              : tt::QueryStation(db, results, stops, G(c.a));
    ASSERT_EQ(n, 1);
    // substr(2) drops the one-digit index and its "|", so each case compares fields 1 to 16.
    EXPECT_EQ(RowText(results.rows[0]).substr(2), c.row);
  }
  // The station window's section of the whole run and of 泰山 to 济南.
  tt::QueryTrainNumber(db, results, stops, "C6");
  // FillOfflineDetail reads the StopTable that the previous query filled, so it must follow the
  // query whose row it is given.
  tt::TrainDetail d = tt::FillOfflineDetail(db, stops, results.rows[0]);
  EXPECT_EQ(d.section, G("08小时05分钟"));
  // kStopTravelled marks each stop inside the travelled section with "Y": all four stops for the
  // whole run, and only 泰山 and the final 济南 after the later query.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stops.At(static_cast<std::size_t>(i), tt::kStopTravelled), "Y") << i;
  tt::QueryBetweenStations(db, results, stops, G("泰山"), G("济南"));
  d = tt::FillOfflineDetail(db, stops, results.rows[0]);
  EXPECT_EQ(d.section, G("01小时05分钟"));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(stops.At(static_cast<std::size_t>(i), tt::kStopTravelled), i >= 2 ? "Y" : "") << i;
}

TEST(MatchesTrainNumber, TwentySearchTexts) {
  for (const auto& c : kNumberCases) {
    SCOPED_TRACE(std::string(c.field) + " ? " + c.query);
    EXPECT_EQ(tt::MatchesTrainNumber(c.field, c.query), c.match);
  }
}

TEST_F(QueryTest, TrainNumberRowsSpanTheWholeRun) {
  Load(qtest::Readable(
      "甲 J\n乙 Y\n丙 B",
      "K1461/K1464|快速|Q|甲 22:00 22:00 0 乙 23:50 00:05 150 丙 06:00 06:00 900|000000000100002\n"
      "T1461|特快|Q|丙 08:00 08:00 500 甲 12:00 12:00 100|00003\n"
      "D301A|动车|Q|甲 07:00 07:00 0 乙 08:00 08:00 100|00001\n"
      "D3011|动车|Q|甲 07:00 07:00 0 乙 08:00 08:00 100|00001",
      kFares));
  // "1461" matches K1461/K1464 through its first part and matches T1461; K1461/K1464 runs from
  // 22:00 to 06:00, which is 08:00.
  ASSERT_EQ(tt::QueryTrainNumber(db, results, stops, "1461"), 2);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         // Fares of the pair (first, last); field 15 stays empty even at the origin.
                         "0|K1461/K1464|甲|丙|快速|甲|22:00|丙|06:00|900|08:00|553|933|-|1748||2",
                         // Distance last minus first, not made absolute.
                         "1|T1461|丙|甲|特快|丙|08:00|甲|12:00|-400|04:00|11|21|31|41||1",
                     }));
  // "D301" takes D301A through its suffix but not D3011, where a digit follows. "146" matches no
  // number, and row 0 is blanked.
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "D301"), 1);
  EXPECT_EQ(tt::DecodeStoredText(results.rows[0][1]), "D301A");
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "146"), 0);
  EXPECT_EQ(results.rows[0][0], "");
}

// --- station query ---------------------------------------------------------

TEST_F(QueryTest, StationQueryThreeCases) {
  Load(qtest::Readable(
      "天津 TJ\n北京 BJ",
      "A1|普快|Q|天津 08:00 08:00 0 济南 11:00 11:10 360 南京 18:00 18:00 1000|000000000100002\n"
      "A2|普快|Q|北京 07:00 07:00 0 天津 08:30 08:40 137 济南 11:40 11:40 497|000000000100002\n"
      "A3|普快|Q|济南 05:00 05:00 0 北京 09:00 09:10 360 天津 10:30 10:30 497|000000000100002\n"
      "A4|普快|Q|北京 12:00 12:00 0 上海 20:00 20:00 1463|00000\n"
      "A5|普快|Q|天津西 06:00 06:00 0 北京 07:00 07:00 130|00000\n"
      "A6|普快|Q|天津南站 06:00 06:00 0 北京 07:00 07:00 130|00000\n"
      "A7|普快|Q|天津 08:00 08:00 0|00000",
      "1|2|3|4|5|6|7|8|9|10|11|12|"));
  // Five of the seven trains answer: A4 never calls at 天津, and A6's 天津南站 is not a form of 天津. A3
  // runs from 05:00 to 10:30, which is 5:30, over 497 km.
  ASSERT_EQ(tt::QueryStation(db, results, stops, G("天津")), 5);
  EXPECT_EQ(Rows(5), (std::vector<std::string>{
                         // Starts there: the whole run, "Y".
                         "0|A1|天津|南京|普快|天津|08:00|南京|18:00|1000|10:00|5|6|7|8|Y|2",
                         // Passes: from the station to the last stop.
                         "1|A2|北京|济南|普快|天津|08:40|济南|11:40|360|03:00|9|10|11|12||1",
                         // Ends there: the whole run from the first station, "Y".
                         "2|A3|济南|天津|普快|济南|05:00|天津|10:30|497|05:30|5|6|7|8|Y|2",
                         // The city through a compass form; A6 (天津南站) is not listed.
                         "4|A5|天津西|北京|普快|天津西|06:00|北京|07:00|130|01:00|1|2|3|4|Y|1",
                         // A train of one stop: no stop pair, so no fares.
                         "6|A7|天津|天津|普快|天津|08:00|天津|08:00|0|00:00|-|-|-|-|Y|0",
                     }));
}

TEST_F(QueryTest, StationQueryOfACityPrefersStationsInOrder) {
  Load(qtest::Readable("上海 SH",
                       "S1|x|Q|上海 08:00 08:00 0 上海东 09:00 09:00 30 杭州 10:00 10:00 200|000000000000000\n"
                       "S2|x|Q|上海南 08:00 08:00 0 上海东 09:00 09:00 30 杭州 10:00 10:00 200|000000000000000\n"
                       "S3|x|Q|上海北 08:00 08:00 0 上海西 09:00 09:00 30 杭州 10:00 10:00 200|000000000000000\n"
                       "S4|x|Q|上海北 08:00 08:00 0 上海南 09:00 09:00 30 杭州 10:00 10:00 200|000000000000000\n"
                       "S5|x|Q|上海北 08:00 08:00 0 杭州 09:00 09:00 30|00000",
                       "1|2|3|4|"));
  // The departure is chosen by station preference, not by position: S2 leaves from its later 上海东
  // rather than 上海南, S3 from 上海西 and S4 from 上海南 rather than 上海北.
  ASSERT_EQ(tt::QueryStation(db, results, stops, G("上海")), 5);
  const char* want[] = {"上海", "上海虹桥", "上海西", "上海南", "上海北"};
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(U(tt::ReadableField(results.rows[static_cast<std::size_t>(r)], tt::kFieldFrom)), want[r]);
  // Entered as the display name, only that station is meant.
  ASSERT_EQ(tt::QueryStation(db, results, stops, G("上海虹桥")), 2);
  // Only S1 and S2 call at 上海东, the internal name of 上海虹桥, so they fill rows 0 and 1.
  EXPECT_EQ(results.rows[0][0], "0");
  EXPECT_EQ(results.rows[1][0], "1");
}

// --- records ---------------------------------------------------------------

struct RecordCase {
  const char* label;
  const char* mode;
  int train;
};

TEST_F(QueryTest, SuperlativesPickByMetric) {
  Load(qtest::Readable("甲 J",
                       "R0|x|Q|甲 08:00 08:00 0 乙 11:20 11:20 300|00000\n"
                       "R1|x|Q|甲 23:00 23:00 0 乙 01:30 01:30 600|00001\n"       // 150 min over midnight
                       "R2|x|Q|甲 10:00 10:00 0 丙 12:00 12:30 450 乙 14:00 14:00 900|000010000100001\n"
                       "R3|x|Q|甲 09:00 09:00 0 乙 11:00 11:00 250|00000\n"
                       "R4|x|Q|甲 13:00 13:00 0 乙 15:00 15:00 80|00000",
                       kFares));
  // Running times in minutes are R0 200, R1 150, R2 240, and R3 and R4 120 each. Speeds in km per
  // minute are R1 4, R2 3.75, R3 about 2.08, R0 1.5 and R4 about 0.67, so R1 is the fastest and R4
  // the slowest. Mode 4's tie goes to the lower index.
  const RecordCase cases[] = {
      {"no train over 1000 km, fewer than 11 trains: train 0", "1", 0},
      {"shortest distance", "2", 4},
      {"longest running time (arrival to arrival, 240)", "3", 2},
      {"shortest running time: the earlier of two at 120", "4", 3},
      {"fastest: 600 km in 150 min across midnight", "5", 1},
      {"slowest: 80 km in 120 min", "6", 4},
      {"longest stop list", "7", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Every mode gives exactly one row and leaves row 1 empty.
    ASSERT_EQ(tt::QuerySuperlative(db, results, stops, c.mode), 1);
    EXPECT_EQ(results.rows[0][0], std::to_string(c.train));
    EXPECT_EQ(results.rows[1][0], "");
  }
  // The row is the whole run with the chosen train's own fares.
  tt::QuerySuperlative(db, results, stops, "5");
  EXPECT_EQ(RowText(results.rows[0]), "1|R1|甲|乙|x|甲|23:00|乙|01:30|600|02:30|553|933|-|1748||1");
  // An unknown mode, "8" or empty, returns 0 and blanks the row left by mode 5.
  EXPECT_EQ(tt::QuerySuperlative(db, results, stops, "8"), 0);
  EXPECT_EQ(tt::QuerySuperlative(db, results, stops, ""), 0);
  EXPECT_EQ(results.rows[0][0], "");
}

// The twelve trains run 500 to 511 km, none over 1000, so with at least eleven trains mode 1 picks
// index 10, while mode 2 takes the shortest, N0.
TEST_F(QueryTest, SuperlativeFallsBackToTrain10) {
  std::string trains;
  for (int i = 0; i < 12; ++i) {
    trains += 'N';
    trains += std::to_string(i) + "|x|Q|甲 08:00 08:00 0 乙 09:00 09:00 " + std::to_string(500 + i) + "|00000\n";
  }
  trains.pop_back();
  Load(qtest::Readable("甲 J", trains, kFares));
  ASSERT_EQ(tt::QuerySuperlative(db, results, stops, "1"), 1);  // none beats 1000 km
  EXPECT_EQ(results.rows[0][0], "10");
  EXPECT_EQ(tt::DecodeStoredText(results.rows[0][1]), "N10");
  ASSERT_EQ(tt::QuerySuperlative(db, results, stops, "2"), 1);  // 500 km < 1000
  EXPECT_EQ(results.rows[0][0], "0");
}

TEST_F(QueryTest, SuperlativeSkipsZeroRunningTimeAndCountsBytes) {
  Load(qtest::Readable("甲 J",
                       "Z0|x|Q|甲 08:00 08:00 0 乙 08:00 08:00 500|00000\n"  // 0 minutes
                       "Z1|x|Q|甲 08:00 08:00 0 乙 10:00 10:00 300|00000\n"
                       "Z2|x|Q|A 08:00 08:00 0 B 09:00 09:00 1 C 10:00 10:00 2|000000000000000\n"
                       "Z3|x|Q|甲乙丙丁戊己 08:00 08:00 0 庚辛壬癸子丑 10:00 10:00 2|00000",
                       kFares));
  // Z0 covers 500 km in 0 minutes and is passed over, so Z1, 300 km in 120 minutes, is the
  // fastest.
  ASSERT_EQ(tt::QuerySuperlative(db, results, stops, "5"), 1);
  EXPECT_EQ(results.rows[0][0], "1");
  // Z2 has more stops, Z3 the longer list in bytes.
  ASSERT_EQ(tt::QuerySuperlative(db, results, stops, "7"), 1);
  EXPECT_EQ(results.rows[0][0], "3");
}

// The running time of the records, against its definition over the
// StopTable, on random lists: odd token counts, empty tokens, bad times,
// lists past 256 stops; in plain and in stored form.
TEST(TrainRunningMinutes, MatchesTheDefinitionOverTheStopTable) {
  const std::vector<std::string> pool = {"08:00", "23:50", "00:20", "12:05", "00:00", "9:5", "ab:cd",
                                         "",      "1200",  "07:3",  "A",     "B",   "23:59", "12:00x"};
  // The fixed seed gives the same lists on every run. Every 40th train gets 1000 to 1099 tokens
  // and the rest fewer than 30.
  std::mt19937 rng(11);
  tt::TimetableDb db;
  for (int i = 0; i < 400; ++i) {
    const std::size_t n = i % 40 == 0 ? 1000 + rng() % 100 : rng() % 30;
    std::string list;
    for (std::size_t t = 0; t < n; ++t) {
      if (t) list += ' ';
      list += pool[rng() % pool.size()];
    }
    db.trains.push_back({"N", "x", "Q", list, ""});
  }
  tt::StopTable stops;
  // The definition runs from stop 0's departure to stop 1's arrival, then arrival to arrival for
  // each later leg up to the last index LoadTrainStops returns. TrainRunningMinutes must agree for
  // every train, including lists whose tokens are not times.
  auto definition = [&](int n) {
    const int last = tt::LoadTrainStops(db, n, stops);
    auto at = [&](int row, int field) -> const std::string& {
      return stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(field));
    };
    int m = tt::MinutesBetween(at(1, tt::kStopArrival), at(0, tt::kStopDeparture));
    for (int b = 1; b < last; ++b) m += tt::MinutesBetween(at(b + 1, tt::kStopArrival), at(b, tt::kStopArrival));
    return m;
  };
  for (bool stored : {false, true}) {
    // Encoding happens once, so the second pass checks the same trains in stored form.
    if (stored) tt::EncodeAllStopLists(db);
    for (int n = 0; n < static_cast<int>(db.trains.size()); ++n)
      ASSERT_EQ(tt::TrainRunningMinutes(db, n), definition(n)) << "train " << n << (stored ? " stored" : " plain");
  }
  // Indexes outside the train list give 0.
  EXPECT_EQ(tt::TrainRunningMinutes(db, -1), 0);
  EXPECT_EQ(tt::TrainRunningMinutes(db, 400), 0);
}

// On the embedded timetable: every answer is the same whether the stop lists
// are searched in stored form (at rest) or decoded inside the bracket.
TEST(EmbeddedTimetable, SameAnswersAtRestAndInsideTheBracket) {
  auto db = std::make_unique<tt::TimetableDb>();
  ASSERT_TRUE(tt::LoadTimetableFrom(tt::EmbeddedResource("TXT", "DUV"), *db).ok);
  auto results = std::make_unique<tt::ResultSet>();
  tt::StopTable stops;
  std::vector<std::string> names;
  // Steps of 1 + size / 18 take at most 18 stations spread over the table, and seven city names
  // follow, including the display name 汉口.
  for (std::size_t i = 0; i < db->stations.size(); i += 1 + db->stations.size() / 18) names.push_back(db->stations[i].name);
  for (const char* city : {"北京", "上海", "广州", "武汉", "汉口", "苏州", "西安"}) names.push_back(G(city));

  // Every query once, each answer as its rows.
  auto runAll = [&] {
    std::vector<std::vector<tt::ResultRow>> answers;
    // Copies the first n rows at once, since the next query overwrites the table.
    auto keep = [&](int n) { answers.emplace_back(results->rows.begin(), results->rows.begin() + n); };
    for (const auto& a : names) {
      // Each name gets a station query, then a between-stations query with every other name as the
      // arrival.
      keep(tt::QueryStation(*db, *results, stops, a));
      for (const auto& b : names)
        if (a != b) keep(tt::QueryBetweenStations(*db, *results, stops, a, b));
    }
    return answers;
  };
  const auto atRest = runAll();
  std::vector<std::vector<tt::ResultRow>> inBracket;
  {
    tt::StopListsPlain plain(*db);
    inBracket = runAll();
  }
  EXPECT_FALSE(db->StopListsArePlain());
  ASSERT_EQ(atRest.size(), inBracket.size());
  std::size_t rows = 0;
  for (std::size_t i = 0; i < atRest.size(); ++i) {
    ASSERT_EQ(atRest[i], inBracket[i]) << "query " << i;
    rows += atRest[i].size();
  }
  // A timetable of more than 100 trains must yield more than 100 rows in all, so the equality
  // cannot pass on empty answers alone.
  if (db->TrainCount() > 100) {
    EXPECT_GT(rows, 100u);
  }
}

}  // namespace

// While the loader is still filling the tables the train count is 0, and a
// query sees no train at all.
TEST(QueryBeforeLoad, FindsNothingUntilTheCountIsPublished) {
  tt::TimetableDb db;
  // Parsing alone fills db.trains but publishes no count, and the queries go by the published
  // count, not by trains.size(). After PublishTrainCount(1), the same number query finds K1.
  tt::ParseTimetableText(tt::TimetableTextFromReadable("v\n#\nd\n#\n甲 J\n乙 Y\n#\nK1|t|Q|甲 08:00 08:00 0 乙 09:00 09:00 10|00000\n"), db);
  ASSERT_EQ(db.trains.size(), 1u);
  tt::ResultSet results;
  tt::StopTable stops;
  EXPECT_EQ(tt::QueryBetweenStations(db, results, stops, G("甲"), G("乙")), 0);
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "K1"), 0);
  db.PublishTrainCount(1);
  EXPECT_EQ(tt::QueryTrainNumber(db, results, stops, "K1"), 1);
}
