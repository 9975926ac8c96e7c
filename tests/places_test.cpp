// Places as travellers mean them: what a typed name stands for, on a small
// timetable where 成都 has no station of its own name and 犀浦 and 沙坪坝 are
// stations of 成都 and 重庆 outside the compass names; the names a query
// takes, the queries, the filters, the typing lists and the transfer search
// on it; and the internal names a timetable uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "query/dispatch.h"
#include "query/planner.h"
#include "query/filter.h"
#include "query/queries.h"
#include "query/transfer.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/places.h"
#include "timetable/records.h"
#include "timetable/results.h"
#include "timetable/station_match.h"

using qtest::RowText;
using testutil::G;
using testutil::U;

namespace {

const char kStations[] =
    "犀浦 XP\n成都东 CDD\n成都南 CDN\n重庆北 CQB\n重庆西 CQX\n沙坪坝 SPB\n遂宁 SN\n绵阳 MY\n万州 WZ\n"
    "北京 BJ\n北京北 BJB\n北京朝阳 BJCY\n北京大兴 BJDX\n清河 QH\n宝鸡 BJ";
// G1 ends outside 重庆, D7 starts outside 成都, D8 does both.
const char kTrains[] =
    "G1|高速|Q|成都东 08:00 08:00 0 遂宁 09:00 09:02 150 重庆北 10:00 10:05 300 万州 12:00 12:00 550|"
    "000000000000000000000000000000\n"
    // 犀浦 comes first, but 成都东 is a compass form of 成都.
    "G2|高速|Q|犀浦 07:30 07:30 0 成都东 07:50 07:52 20 重庆西 09:30 09:30 320|000000000000000\n"
    // Only the places' other stations.
    "C3|城际|Q|犀浦 06:00 06:00 0 沙坪坝 08:00 08:00 300|00000\n"
    // 沙坪坝 comes first, but 重庆西 is a compass form of 重庆.
    "K4|快速|Q|成都南 10:00 10:00 0 犀浦 10:30 10:32 15 沙坪坝 12:00 12:05 300 重庆西 12:30 12:30 310|"
    "000000000000000000000000000000\n"
    "D5|动车|Q|重庆北 06:00 06:00 0 成都东 08:00 08:00 300|00000\n"
    "D7|动车|Q|绵阳 07:00 07:00 0 成都东 08:00 08:02 120 重庆北 10:00 10:00 420|000000000000000\n"
    "D8|动车|Q|绵阳 11:00 11:00 0 成都东 12:00 12:02 120 重庆北 14:00 14:05 420 万州 16:00 16:00 670|"
    "000000000000000000000000000000\n"
    "K9|快速|Q|沙坪坝 13:00 13:00 0 万州 17:00 17:00 260|00000\n"
    "K10|快速|Q|北京朝阳 08:00 08:00 0 清河 08:20 08:22 20 北京大兴 09:00 09:00 60 宝鸡 20:00 20:00 1200|"
    "000000000000000000000000000000";
const char kPlaces[] = "成都 CD 成都东 成都南 犀浦\n重庆 CQ 重庆北 重庆西 沙坪坝\n北京 BJ 北京 北京北 北京朝阳 清河";

class PlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::LoadReadable(qtest::Readable(kStations, kTrains, "1|2|3|4|", "2019-10-17", kPlaces), db);
  }
  // "number from>to" of the rows of the current answer.
  std::vector<std::string> Journeys(int n) const {
    std::vector<std::string> out;
    for (int r = 0; r < n; ++r) {
      const tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
      out.push_back(U(tt::ReadableField(db, row, tt::kFieldNumber)) + " " +
                    U(tt::ReadableField(db, row, tt::kFieldFrom)) + ">" + U(tt::ReadableField(db, row, tt::kFieldTo)));
    }
    return out;
  }
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
};

using V = std::vector<std::string>;

TEST_F(PlacesTest, NamesTheQueriesTake) {
  struct Case {
    const char* typed;
    const char* taken;  // empty: refused
  } cases[] = {
      {"成都", "成都"},          // a place without a station of its name
      {"成都东", "成都东"},      // a station
      {"成都东站", "成都东"},    // 站 is read without it
      {"成都站", "成都"},
      {"北京", "北京"},          // a place and a station
      {"上海", ""},              // neither
      {"站", ""},
      {"成都东站站", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U(tt::QueryNameOf(db, G(c.typed))), c.taken) << c.typed;
    EXPECT_EQ(tt::StationExists(db, G(c.typed)), *c.taken != '\0') << c.typed;
  }
  // A station whose name ends in 站 keeps it.
  tt::TimetableDb withZhan;
  testutil::LoadReadable(qtest::Readable("车站 CZ\n车 C", "K1|快速|Q|车站 08:00 08:00 0 车 09:00 09:00 9|00000",
                                         "1|2|3|4|", "2019-10-17", "车 C 车"),
                         withZhan);
  EXPECT_EQ(U(tt::QueryNameOf(withZhan, G("车站"))), "车站");
  // A timetable without places takes its stations' names only, as before.
  tt::TimetableDb old;
  testutil::LoadReadable(qtest::Readable(kStations, kTrains, "1|2|3|4|"), old);
  EXPECT_FALSE(tt::StationExists(old, G("成都")));
  EXPECT_FALSE(tt::StationExists(old, G("成都东站")));
  EXPECT_TRUE(tt::StationExists(old, G("成都东")));
}

TEST_F(PlacesTest, WhatANameStandsFor) {
  const tt::TypedPlace chengdu(db, G("成都")), chengduEast(db, G("成都东")), beijing(db, G("北京"));
  struct Case {
    const tt::TypedPlace* place;
    const char* station;
    bool in;
  } cases[] = {
      {&chengdu, "成都东", true},   {&chengdu, "成都南", true},   {&chengdu, "犀浦", true},
      {&chengdu, "成都", true},     {&chengdu, "成都西", true},   {&chengdu, "重庆北", false},
      {&chengduEast, "成都东", true}, {&chengduEast, "犀浦", false}, {&chengduEast, "成都南", false},
      {&beijing, "清河", true},     {&beijing, "北京朝阳", true}, {&beijing, "北京大兴", false},
      {&beijing, "宝鸡", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.place->Contains(G(c.station)), c.in) << c.station;
  EXPECT_EQ(chengdu.OtherStations(), (V{G("犀浦")}));
  // The trains that call at them (G2, C3, K4), found once when the
  // timetable is read, spare the search on the others.
  ASSERT_NE(chengdu.Trains(), nullptr);
  EXPECT_EQ(*chengdu.Trains(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(chengduEast.Trains(), nullptr);
  const tt::PlaceOnTrain onTrain(chengdu, false);
  const std::string list = G("遂宁 07:30 07:30 0 犀浦 07:50 07:52 20");
  const std::size_t xipu = G("遂宁 07:30 07:30 0 ").size() + 1;
  EXPECT_EQ(onTrain.Find(list, 0, 2).position, xipu);
  EXPECT_EQ(onTrain.Find(list, 0, 0).position, 0u) << "train 0 calls at none of them";
  EXPECT_EQ(onTrain.Find(list).position, xipu);
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("沙坪坝")), G("重庆"));
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("遂宁")), "");
  // The display filters: the place, or before places the name's beginning.
  EXPECT_TRUE(tt::StationInPlace(db, G("北京"), G("清河")));
  EXPECT_FALSE(tt::StationInPlace(db, G("北京"), G("北京大兴")));
  tt::TimetableDb old;
  testutil::LoadReadable(qtest::Readable(kStations, kTrains, "1|2|3|4|"), old);
  EXPECT_FALSE(tt::StationInPlace(old, G("北京"), G("清河")));
  EXPECT_TRUE(tt::StationInPlace(old, G("北京"), G("北京大兴")));
}

TEST_F(PlacesTest, OnATrainTheFormsOfTheNameComeFirstThenTheFirstOtherStation) {
  const tt::TypedPlace chengdu(db, G("成都"));
  struct Case {
    const char* stops;
    std::size_t from;
    const char* found;  // empty: none
  } cases[] = {
      {"犀浦 07:30 07:30 0 成都东 07:50 07:52 20", 0, "成都东"},
      {"犀浦 07:30 07:30 0 成都南 07:50 07:52 20 成都东 08:00 08:00 30", 0, "成都东"},
      {"遂宁 07:30 07:30 0 犀浦 07:50 07:52 20", 0, "犀浦"},
      {"遂宁 07:30 07:30 0 重庆北 07:50 07:52 20", 0, ""},
      // From an offset: the stops that begin there or later.
      {"成都东 07:30 07:30 0 遂宁 07:50 07:52 20 犀浦 08:00 08:00 30", 9, "犀浦"},
  };
  for (bool stored : {false, true}) {
    const tt::PlaceOnTrain onTrain(chengdu, stored);
    for (const Case& c : cases) {
      std::string list = G(c.stops);
      if (stored) tt::EncodeStoredInPlace(list);
      const std::size_t from = c.from == 0 ? 0 : G(c.stops).find(' ', c.from);
      const auto hit = onTrain.Find(list, from);
      EXPECT_EQ(hit.position == 0 ? "" : U(onTrain.NameOf(hit)), c.found) << c.stops << " stored " << stored;
      if (hit.position > 0) {
        EXPECT_EQ(G(c.stops).compare(hit.position - 1, onTrain.NameLength(hit), onTrain.NameOf(hit)), 0) << c.stops;
      }
    }
  }
}

TEST_F(PlacesTest, QueriesBetweenAndAtPlaces) {
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("成都"), G("重庆")), 6);
  EXPECT_EQ(Journeys(6), (V{"G1 成都东>重庆北", "G2 成都东>重庆西", "C3 犀浦>沙坪坝", "K4 成都南>重庆西",
                            "D7 成都东>重庆北", "D8 成都东>重庆北"}));
  // A station of the place alone is that station.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("犀浦"), G("重庆")), 3);
  EXPECT_EQ(Journeys(3), (V{"G2 犀浦>重庆西", "C3 犀浦>沙坪坝", "K4 犀浦>重庆西"}));
  // The station query takes the same station of the place on each train.
  ASSERT_EQ(tt::QueryStation(db, results, stops, G("成都")), 7);
  EXPECT_EQ(Journeys(7), (V{"G1 成都东>万州", "G2 成都东>重庆西", "C3 犀浦>沙坪坝", "K4 成都南>重庆西",
                            "D5 重庆北>成都东", "D7 成都东>重庆北", "D8 成都东>万州"}));
  // The whole row of a journey from a place's other station.
  ASSERT_EQ(tt::QueryBetweenStations(db, results, stops, G("北京"), G("宝鸡")), 1);
  EXPECT_EQ(RowText(results.rows[0]), "8|K10|北京朝阳|宝鸡|快速|北京朝阳|08:00|宝鸡|20:00|1200|12:00|1|2|3|4|Y|3");
}

TEST_F(PlacesTest, FiltersCompareWithThePlaces) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = G("成都");
  q.to = G("重庆");
  ASSERT_EQ(tt::CheckPanelInput(db, q).error, tt::PanelInputError::kNone);
  tt::RunPanelQuery(db, results, stops, q);
  auto apply = [&](const char* code, bool exact = false) {
    tt::ResultFilterOptions o;
    o.code = code;
    o.exact = exact;
    o.fromStation = q.from;
    o.toStation = q.to;
    V numbers;
    const int n = tt::ApplyResultFilter(db, results, o);
    for (int r = 0; r < n; ++r) numbers.push_back(U(tt::ReadableField(db, results.rows[static_cast<std::size_t>(r)], 1)));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  };
  // G1 ends in 万州, D7 starts in 绵阳, D8 does both; G2 and C3 start at 犀浦.
  EXPECT_EQ(apply("SF"), (V{"C3", "G1", "G2", "K4"}));
  EXPECT_EQ(apply("ZD"), (V{"C3", "D7", "G2", "K4"}));
  EXPECT_EQ(apply("SFZD"), (V{"C3", "G2", "K4"}));
  EXPECT_EQ(apply("GLC"), (V{"D8"}));
  // 站名精确匹配 keeps the typed station only: no station is named 成都.
  EXPECT_EQ(apply("All", true), V{});
  q.from = G("成都东站");
  q.to = G("重庆北");
  ASSERT_EQ(tt::CheckPanelInput(db, q).error, tt::PanelInputError::kNone);
  EXPECT_EQ(U(q.from), "成都东");
  tt::RunPanelQuery(db, results, stops, q);
  EXPECT_EQ(apply("All", true), (V{"D7", "D8", "G1"}));
}

TEST_F(PlacesTest, TypingListsOfferAPlaceBeforeItsFirstStation) {
  auto names = [&](const char* letters) {
    V out;
    for (const std::string* n : tt::MatchStationCodes(db, letters)) out.push_back(U(*n));
    return out;
  };
  // 成都 carries no station: offered where its first station (犀浦) is.
  EXPECT_EQ(names("CD"), (V{"成都", "成都东", "成都南"}));
  EXPECT_EQ(names("C"), (V{"成都", "成都东", "成都南", "重庆", "重庆北", "重庆西"}));
  EXPECT_EQ(names("XP"), (V{"犀浦"}));
  // 北京 is a station: offered once, in its row.
  EXPECT_EQ(names("BJ"), (V{"北京", "北京北", "北京朝阳", "北京大兴", "宝鸡"}));
  EXPECT_EQ(names(""), V{});
}

TEST_F(PlacesTest, TransferSearchMergesAPlacesStations) {
  const tt::TransferStations found = tt::FindTransferStations(db, G("成都"), G("万州"));
  V names;
  for (const auto& c : found.candidates) names.push_back(U(c.texts[tt::kTransferStation]));
  // 重庆北, 重庆西 and 沙坪坝 are one change point; K9 leaves 沙坪坝.
  EXPECT_EQ(names, (V{"重庆"}));
  // The legs into and out of any station of 重庆.
  ASSERT_EQ(tt::BuildTransferLegs(db, results, stops, G("成都"), G("万州"), G("重庆")), 9);
  V legs = Journeys(9);
  std::sort(legs.begin(), legs.end());
  EXPECT_EQ(legs, (V{"C3 犀浦>沙坪坝", "D7 成都东>重庆北", "D8 成都东>重庆北", "D8 重庆北>万州", "G1 成都东>重庆北",
                     "G1 重庆北>万州", "G2 成都东>重庆西", "K4 成都南>重庆西", "K9 沙坪坝>万州"}));
}

// A station of today's list under one of the eleven internal names (咸阳西)
// is that station; a timetable that calls it by its display name keeps
// the pair.
TEST(PlaceNames, TheInternalNamesATimetableUses) {
  const char trains[] = "D1|动车|Q|咸阳西 08:00 08:00 0 西安北 08:20 08:20 30|00000";
  tt::TimetableDb today, before;
  testutil::LoadReadable(qtest::Readable("咸阳西 XYX\n西安北 XAB", trains, "1|2|3|4|", "2019-10-17", "西安 XA 西安北"),
                         today);
  testutil::LoadReadable(qtest::Readable("咸阳秦都 XYQD\n西安北 XAB", trains, "1|2|3|4|"), before);
  EXPECT_EQ(U(tt::DisplayStationName(today, G("咸阳西"))), "咸阳西");
  EXPECT_EQ(U(tt::DisplayStationName(before, G("咸阳西"))), "咸阳秦都");
  EXPECT_EQ(U(tt::InternalStationName(today, G("咸阳秦都"))), "咸阳秦都");
  EXPECT_EQ(U(tt::InternalStationName(before, G("咸阳秦都"))), "咸阳西");
  // The other pairs stay in force.
  EXPECT_EQ(U(tt::DisplayStationName(today, G("武汉西"))), "汉口");
  tt::ResultSet results;
  tt::StopTable stops;
  for (auto* db : {&today, &before}) {
    const char* typed = db == &today ? "咸阳西" : "咸阳秦都";
    ASSERT_TRUE(tt::StationExists(*db, G(typed)));
    ASSERT_EQ(tt::QueryStation(*db, results, stops, G(typed)), 1) << typed;
    EXPECT_EQ(U(tt::ReadableField(*db, results.rows[0], tt::kFieldFrom)), typed);
  }
  EXPECT_FALSE(tt::StationExists(today, G("咸阳秦都")));
}

}  // namespace

// ---------------------------------------------------------------------------
// The built-in timetable of December 2023.


namespace {

class RealPlaces : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new tt::TimetableDb;
    if (!tt::LoadTimetableFrom(tt::EmbeddedResource("TXT", "DUV"), *db_).ok) db_->versionText.clear();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    if (db_->versionText != "2023.12.15") GTEST_SKIP() << "this build embeds another timetable";
  }
  // "from>to" of every row of a station-to-station answer, by train number.
  std::map<std::string, std::string> Between(const char* from, const char* to) {
    std::map<std::string, std::string> out;
    const int n = tt::QueryBetweenStations(*db_, results, stops, G(from), G(to));
    for (int r = 0; r < n; ++r) {
      const tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
      out[U(tt::ReadableField(*db_, row, tt::kFieldNumber))] =
          U(tt::ReadableField(*db_, row, tt::kFieldFrom)) + ">" + U(tt::ReadableField(*db_, row, tt::kFieldTo));
    }
    return out;
  }
  static tt::TimetableDb* db_;
  tt::ResultSet results;
  tt::StopTable stops;
};
tt::TimetableDb* RealPlaces::db_ = nullptr;

TEST_F(RealPlaces, CitiesWithoutAStationOfTheirNameAnswer) {
  const auto trains = Between("成都", "重庆");
  EXPECT_GE(trains.size(), 100u);
  std::set<std::string> journeys;
  for (const auto& [number, journey] : trains) journeys.insert(journey);
  EXPECT_TRUE(journeys.count("成都东>重庆北"));
  EXPECT_TRUE(journeys.count("成都东>重庆西"));
  EXPECT_GT(tt::QueryStation(*db_, results, stops, G("成都")), 500);
  EXPECT_GT(tt::QueryStation(*db_, results, stops, G("重庆")), 400);
}

TEST_F(RealPlaces, BeijingHoldsItsNewStations) {
  const auto city = Between("北京", "沈阳");
  const auto chaoyang = Between("北京朝阳", "沈阳");
  ASSERT_FALSE(chaoyang.empty());
  for (const auto& [number, journey] : chaoyang) EXPECT_EQ(city.count(number), 1u) << number;
  // Typing bj offers 北京 and its stations before 宝鸡.
  V bj;
  for (const std::string* n : tt::MatchStationCodes(*db_, "BJ")) bj.push_back(U(*n));
  auto at = [&](const char* name) { return std::find(bj.begin(), bj.end(), name) - bj.begin(); };
  EXPECT_EQ(at("北京"), 0);
  EXPECT_LT(at("北京朝阳"), at("宝鸡"));
  EXPECT_LT(at("北京丰台"), at("宝鸡"));
  V cd;
  for (const std::string* n : tt::MatchStationCodes(*db_, "CD")) cd.push_back(U(*n));
  ASSERT_GE(cd.size(), 2u);
  EXPECT_EQ(cd[0], "成都");
  EXPECT_EQ(cd[1], "成都东");
}

TEST_F(RealPlaces, JourneysLeaveTheirDeparturePlaceOnce) {
  tt::JourneyPlanner planner(*db_);
  EXPECT_FALSE(planner.Earliest(G("汉口"), G("武汉"), 8 * 60, {}).empty());
  EXPECT_FALSE(planner.Earliest(G("郑州"), G("重庆"), 8 * 60, {}).empty());
  const tt::TypedPlace beijing(*db_, G("北京"));
  for (int changes = 0; changes <= 2; ++changes) {
    tt::PlanOptions o;
    o.maxChanges = changes;
    auto journeys = planner.Day(G("北京"), G("乌鲁木齐"), o);
    const auto earliest = planner.Earliest(G("北京"), G("乌鲁木齐"), 8 * 60, o);
    journeys.insert(journeys.end(), earliest.begin(), earliest.end());
    EXPECT_FALSE(journeys.empty());
    for (const tt::Journey& j : journeys) {
      int boardings = 0;
      for (const tt::JourneyLeg& l : j.legs)
        if (l.train >= 0 && beijing.Contains(l.from)) ++boardings;
      EXPECT_EQ(boardings, 1) << tt::PlanClock(j.depart) << " with " << j.changes << " changes";
    }
  }
}

}  // namespace
