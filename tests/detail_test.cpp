/*
 * Checks how FillOfflineDetail turns one result row into a filled StopTable, and how TrainNearStop
 * reads that table. Each test loads a readable timetable with testutil::LoadReadable, runs a query
 * that fills a ResultSet, passes one of its rows to FillOfflineDetail, and then reads the stop
 * fields back by row and field index. TrainNearStop only sees what the last FillOfflineDetail call
 * wrote to the shared StopTable, so the detail must be filled first.
 */
#include <gtest/gtest.h>

#include "query/detail.h"
#include "query/queries.h"
#include "test_util.h"

using testutil::G;

namespace {

// Z1 runs into the next day: 22:10, 23:50-23:58, 00:40-00:46, 06:00.
const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
天津 TJ
济南 JN
上海 SH
#
Z1|直达特快|Q|北京 22:10 22:10 0 天津 23:50 23:58 137 济南 00:40 00:46 497 上海 06:00 06:00 1463|000000000000000000000000000000
K2|快速|Q|北京 08:00 08:00 0 天津 08:30 08:30 0|00000
#
1|2|||
)";

// One timetable per test; results and stops are refilled by the query each test runs.
struct Fixture : ::testing::Test {
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
  void SetUp() override { testutil::LoadReadable(kTimetable, db); }
  // F returns a field in the form the table stores it; Plain decodes it for fields kept encoded.
  std::string F(int row, int field) { return stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(field)); }
  std::string Plain(int row, int field) { return tt::DecodeStoredText(F(row, field)); }
};

TEST_F(Fixture, OfflineDetailOfAJourneyAcrossMidnight) {
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("天津"), G("济南")), 1);
  // Z1 is train 0 and 上海 is stop 3, the last of its four stops.
  const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, results.rows[0]);
  ASSERT_TRUE(d.complete);
  EXPECT_EQ(d.train, 0);
  EXPECT_EQ(d.lastStop, 3);
  // Days: the clock goes back between 23:58 and 00:46.
  EXPECT_EQ(F(0, tt::kStopDay), G("当天"));
  EXPECT_EQ(F(1, tt::kStopDay), G("当天"));
  EXPECT_EQ(F(2, tt::kStopDay), G("第2天"));
  EXPECT_EQ(F(3, tt::kStopDay), G("第2天"));
  // Travelled section 天津 to 济南.
  EXPECT_EQ(F(0, tt::kStopTravelled), "");
  // Only the boarding and alighting stops carry "Y"; 北京 and 上海 lie outside the section.
  EXPECT_EQ(F(1, tt::kStopTravelled), "Y");
  EXPECT_EQ(F(2, tt::kStopTravelled), "Y");
  EXPECT_EQ(F(3, tt::kStopTravelled), "");
  // Running times, legs and speeds.
  const std::string expected[4][5] = {
      // number, running time, leg time, leg km, leg speed
      {"1", "-", "-", "-", "-"},
      {"2", "01:40", "01:40", "137", "82.2"},
      {"3", "02:30", "00:42", "360", "514.3"},
      {"4", "07:50", "05:14", "966", "184.6"},
  };
  // A leg runs from the previous departure to this arrival. 济南: 23:58 to 00:40 is 42 minutes, and
  // 360 km × 60 / 42 = 514.3. 上海: 00:46 to 06:00 is 314 minutes, and 966 km gives 184.6.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(F(i, tt::kStopNumber), expected[i][0]) << i;
    EXPECT_EQ(F(i, tt::kStopRunningTime), expected[i][1]) << i;
    EXPECT_EQ(F(i, tt::kStopLegTime), expected[i][2]) << i;
    EXPECT_EQ(F(i, tt::kStopLegLength), expected[i][3]) << i;
    EXPECT_EQ(F(i, tt::kStopLegSpeed), expected[i][4]) << i;
  }
  EXPECT_EQ(d.whole, G("07小时50分钟 共4站"));
  EXPECT_EQ(d.section, G("00小时42分钟"));  // 23:58 to 00:40
  // 1463 km over 470 minutes from 22:10 to 06:00 averages 186.8 km/h.
  EXPECT_EQ(d.trainLine, G("车次：Z1 全程1463公里 平均时速：186.8公里"));
  // Fields 0 to 3 are left in stored form, the rest plain.
  EXPECT_EQ(Plain(2, tt::kStopStation), G("济南"));
  EXPECT_NE(F(2, tt::kStopStation), G("济南"));
}

TEST_F(Fixture, ZeroKilometresInTheSameMinuteGivesSpeedZero) {
  ASSERT_EQ(tt::QueryTrainNumber(db, results, stops, "K2"), 1);
  const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, results.rows[0]);
  ASSERT_TRUE(d.complete);
  // 0 km over a 30-minute leg gives a speed of "0.0" rather than failing.
  EXPECT_EQ(F(1, tt::kStopLegTime), "00:30");
  EXPECT_EQ(F(1, tt::kStopLegSpeed), "0.0");
}

// Fare distances may go down along a train (上饶 450 km, then 鹰潭北 442 km):
// a leg is the absolute difference, 8 km in 26 minutes, never -8 km.
TEST(OfflineDetail, LegsAreAbsoluteDifferencesOfTheDistances) {
  tt::TimetableDb db;
  testutil::LoadReadable(R"(t
#
2019-10-17
#
杭州东 HZD
上饶 SR
鹰潭北 YTB
南昌西 NCX
#
G1461|高速动车|Q|杭州东 08:00 08:00 0 上饶 09:00 09:02 450 鹰潭北 09:28 09:30 442 南昌西 10:12 10:12 560|000000000000000000000000000000
#
1|2|||
)",
                         db);
  tt::ResultSet results;
  tt::StopTable stops;
  ASSERT_EQ(tt::QueryTrainNumber(db, results, stops, "G1461"), 1);
  const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, results.rows[0]);
  ASSERT_TRUE(d.complete);
  auto field = [&](int row, int f) { return stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(f)); };
  // Legs are 08:00-09:00 for 450 km, 09:02-09:28 for 8 km (8 × 60 / 26 = 18.5), and 09:30-10:12
  // for 118 km (168.6).
  const std::string expected[3][2] = {{"450", "450.0"}, {"8", "18.5"}, {"118", "168.6"}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(field(i, tt::kStopLegLength), expected[i - 1][0]) << i;
    EXPECT_EQ(field(i, tt::kStopLegSpeed), expected[i - 1][1]) << i;
  }
}

TEST_F(Fixture, UnreadableRowLeavesTheTableEmpty) {
  tt::ResultRow row;
  // Train 99 does not exist in a two-train timetable, so the detail is incomplete and no row is
  // written.
  row[tt::kFieldTrain] = "99";
  const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, row);
  EXPECT_FALSE(d.complete);
  EXPECT_EQ(stops.UsedRows(), 0u);
}

TEST(TrainNearStop, MarksTheStopsAroundTheTrain) {
  tt::TimetableDb db;
  testutil::LoadReadable(kTimetable, db);
  tt::ResultSet results;
  tt::StopTable stops;
  tt::QueryTrainNumber(db, results, stops, "Z1");
  tt::FillOfflineDetail(db, stops, results.rows[0]);
  struct Case {
    const char* now;
    bool near[4];
  };
  // 23:55 falls inside 天津's 23:50-23:58 stop, so only that stop is near. 00:10 and 23:59 both lie
  // on the leg that crosses midnight.
  const Case cases[] = {
      {"22:10", {true, true, false, false}},   // leaving 北京
      {"23:55", {false, true, false, false}},  // standing at 天津
      {"00:10", {false, true, true, false}},   // between 天津 and 济南, across midnight
      {"23:59", {false, true, true, false}},
      {"03:00", {false, false, true, true}},
      {"12:00", {false, false, false, false}},
  };
  for (const Case& c : cases)
    for (int b = 0; b < 4; ++b) EXPECT_EQ(tt::TrainNearStop(stops, b, c.now), c.near[b]) << c.now << " stop " << b;
  // A stop index past the four filled rows is never near.
  EXPECT_FALSE(tt::TrainNearStop(stops, 10, "03:00"));
}

}  // namespace
