#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "planner_bruteforce.h"
#include "query/planner.h"
#include "query_test_util.h"
#include "cli_run.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

using testutil::G;
using testutil::U;

namespace {

constexpr int kDay = 1440;

int At(int day, int h, int m) { return day * kDay + h * 60 + m; }

// A small timetable shaped like the real one. Times are worked out by hand
// in the tests below.
//   - D1 reaches 郑州 at 10:00: K1 at 10:14 is missed by one minute, K3 at
//     10:15 is just caught.
//   - G1 reaches 武汉 at 12:30: K5 from 武汉南 (武昌) at 14:00 is just caught
//     across the city, K7 from 武汉西 (汉口) at 13:59 is missed by one minute.
//   - Z1 runs overnight, T69 over two nights (乌鲁木齐 on the third day).
//   - Y1 runs only on 10.18 and 10.19 (base date 10.17, pattern 0110).
//   - The places: the three 武汉 stations are one city (L1 links them); so
//     are 深圳 and 福海西, while 福海 (far west) only shares a name with it.
const char kLinesPlaces[] =
    "北京 BJ 北京 北京西 北京南\n郑州 ZZ 郑州 郑州东\n武汉 WH 武汉 汉口 武昌\n广州 GZ 广州 广州南\n"
    "兰州 LZ 兰州 兰州西\n深圳 SZ 深圳 福海西";
const std::string kLines = qtest::Readable(
    "北京 BJ\n北京西 BJX\n北京南 BJN\n郑州 ZZ\n郑州东 ZZD\n武汉 WH\n汉口 HK\n武昌 WC\n广州 GZ\n广州南 GZN\n"
    "西安 XA\n长沙 CS\n兰州 LZ\n兰州西 LZX\n哈密 HM\n乌鲁木齐 WLMQ\n深圳 SZ\n福海 FH\n福海西 FHX",
    "G1|高速动车|Q|北京西 08:00 08:00 0 郑州东 10:30 10:32 693 武汉 12:30 12:35 1229 广州南 17:00 17:00 2298|"
    "000000000000000000000000000000\n"
    "Z1|直达特快|Q|北京西 20:00 20:00 0 郑州 02:30 02:40 689 武汉南 07:00 07:10 1225 广州 16:00 16:00 2294|"
    "000000000000000000000000000000\n"
    "D1|动车组|Q|北京 06:00 06:00 0 郑州 10:00 10:00 700|00000\n"
    "K1|快速|Q|郑州 10:14 10:14 0 西安 16:00 16:00 511|00000\n"
    "K3|快速|Q|郑州 10:15 10:15 0 西安 17:30 17:30 511|00000\n"
    "T1|特快|Q|北京西 07:00 07:00 0 西安 21:00 21:00 1200|00000\n"
    "K5|快速|Q|武汉南 14:00 14:00 0 长沙 17:00 17:00 360|00000\n"
    "K7|快速|Q|武汉西 13:59 13:59 0 长沙 16:00 16:00 380|00000\n"
    "K9|快速|Q|武汉 12:50 12:50 0 长沙 18:00 18:00 360|00000\n"
    "T69|特快|Q|北京西 10:00 10:00 0 兰州 08:00 08:20 1880 哈密 02:00 02:10 3200 乌鲁木齐 09:00 09:00 3770|"
    "000000000000000000000000000000\n"
    "G2|高速动车|Q|北京西 09:00 09:00 0 兰州西 15:00 15:00 1800|00001\n"
    "D2|动车组|Q|兰州西 16:00 16:00 0 乌鲁木齐 23:00 23:00 1780|00002\n"
    "Y1|临客|0110|北京 12:00 12:00 0 西安 20:00 20:00 1100|00000\n"
    "L1|普客|Q|武汉 05:00 05:00 0 武汉南 05:20 05:22 12 武汉西 05:45 05:45 25|000000000000000\n"
    "C1|城际|Q|深圳 08:00 08:00 0 福海西 08:30 08:30 40|00000\n"
    "X1|快速|Q|福海 10:00 10:00 0 乌鲁木齐 18:00 18:00 500|00000",
    "100|200|||" "300.5|||400|" "|||55|", "2019-10-17", kLinesPlaces);

// One line per leg: "G1 北京西 08:00 > 武汉 12:30", change legs as
// "换乘 武汉 > 武汉南 12:30-14:00"; a day after the travel day as "+1".
std::string Clock(int t) {
  const int day = tt::PlanDay(t);
  return tt::PlanClock(t) + (day ? "+" + std::to_string(day) : "");
}

std::string LegsText(const tt::TimetableDb& db, const tt::Journey& j) {
  std::string out;
  for (const tt::JourneyLeg& l : j.legs) {
    if (!out.empty()) out += " | ";
    if (l.train < 0) {
      out += "换乘 " + U(l.from) + " > " + U(l.to) + " " + Clock(l.depart) + "-" + Clock(l.arrive);
    } else {
      out += U(db.trains[static_cast<std::size_t>(l.train)].number) + " " + U(l.from) + " " + Clock(l.depart) + " > " +
             U(l.to) + " " + Clock(l.arrive);
    }
  }
  return out;
}

std::vector<bruteforce::Outcome> Outcomes(const std::vector<tt::Journey>& js) {
  std::vector<bruteforce::Outcome> out;
  for (const tt::Journey& j : js) out.push_back({j.depart, j.arrive, j.changes});
  return out;
}

std::string OutcomesText(const std::vector<bruteforce::Outcome>& os) {
  std::string s;
  for (const auto& o : os) s += Clock(o.depart) + ">" + Clock(o.arrive) + "/" + std::to_string(o.changes) + " ";
  return s;
}

class PlannerTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::LoadReadable(kLines, db); }
  std::vector<tt::Journey> Earliest(const char* from, const char* to, int depart, tt::PlanOptions o = {}) {
    tt::JourneyPlanner planner(db);
    return planner.Earliest(G(from), G(to), depart, o);
  }
  std::vector<std::string> Texts(const std::vector<tt::Journey>& js) const {
    std::vector<std::string> out;
    for (const auto& j : js) out.push_back(LegsText(db, j));
    return out;
  }
  tt::TimetableDb db;
};

// ------------------------------------------------------------ hand-worked answers

TEST_F(PlannerTest, AChangeNeedsTheFullMinimumAtOneStation) {
  // 0 changes: Y1 (daily without a calendar) beats T1. 1 change: D1, then
  // K3 at 10:15 (15 minutes at 郑州); K1 at 10:14 leaves one minute early.
  EXPECT_EQ(Texts(Earliest("北京", "西安", At(0, 5, 0))),
            (std::vector<std::string>{"Y1 北京 12:00 > 西安 20:00",
                                      "D1 北京 06:00 > 郑州 10:00 | K3 郑州 10:15 > 西安 17:30"}));
  tt::PlanOptions o;
  o.minChange = 14;
  EXPECT_EQ(Texts(Earliest("北京", "西安", At(0, 5, 0), o))[1], "D1 北京 06:00 > 郑州 10:00 | K1 郑州 10:14 > 西安 16:00");
}

TEST_F(PlannerTest, AChangeBetweenTwoStationsOfACityIsALegOfItsOwn) {
  // G1 reaches 武汉 at 12:30; 武昌 (武汉南) at 14:00 is 90 minutes later,
  // 汉口 (武汉西) at 13:59 one minute too soon; K9 at 武汉 itself is slower.
  const auto js = Earliest("北京", "长沙", At(0, 7, 0));
  ASSERT_EQ(js.size(), 1u);
  EXPECT_EQ(LegsText(db, js[0]), "G1 北京西 08:00 > 武汉 12:30 | 换乘 武汉 > 武汉南 12:30-14:00 | K5 武汉南 14:00 > 长沙 17:00");
  EXPECT_EQ(js[0].changes, 1);
  EXPECT_EQ(js[0].km, 1229 + 360);
  tt::PlanOptions o;
  o.cityChange = 89;
  EXPECT_EQ(Texts(Earliest("北京", "长沙", At(0, 7, 0), o)),
            (std::vector<std::string>{"G1 北京西 08:00 > 武汉 12:30 | 换乘 武汉 > 武汉西 12:30-13:59 | K7 武汉西 13:59 > 长沙 16:00"}));
}

TEST_F(PlannerTest, StationsThatOnlyShareANameAreNoPlace) {
  // 福海西 is a station of 深圳, 福海 of no place: no change between them,
  // so 深圳 has no way to 乌鲁木齐. 福海 as a name still reaches 福海西 by
  // its compass form, as the station-to-station query takes it.
  EXPECT_TRUE(Earliest("深圳", "乌鲁木齐", At(0, 7, 0)).empty());
  EXPECT_EQ(Texts(Earliest("深圳", "福海", At(0, 7, 0))), (std::vector<std::string>{"C1 深圳 08:00 > 福海西 08:30"}));
  // A timetable without places knows places by their names only: 福海西
  // and 福海 are one.
  tt::TimetableDb byNames;
  testutil::LoadReadable(kLines.substr(0, kLines.rfind("#\n")), byNames);
  ASSERT_TRUE(byNames.places.Empty());
  tt::JourneyPlanner planner(byNames);
  EXPECT_EQ(Texts(planner.Earliest(G("深圳"), G("乌鲁木齐"), At(0, 7, 0), {})),
            (std::vector<std::string>{
                "C1 深圳 08:00 > 福海西 08:30 | 换乘 福海西 > 福海 08:30-10:00 | X1 福海 10:00 > 乌鲁木齐 18:00"}));
}

TEST_F(PlannerTest, RunsOverOneAndTwoNightsCountTheirDays) {
  const auto js = Earliest("北京", "乌鲁木齐", At(0, 8, 0));
  EXPECT_EQ(Texts(js), (std::vector<std::string>{"T69 北京西 10:00 > 乌鲁木齐 09:00+2",
                                                 "G2 北京西 09:00 > 兰州西 15:00 | D2 兰州西 16:00 > 乌鲁木齐 23:00"}));
  // Z1 leaves in the evening and reaches 武昌 (武汉南) the next morning.
  const auto z = Earliest("北京西", "武昌", At(0, 19, 0));
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(LegsText(db, z[0]), "Z1 北京西 20:00 > 武汉南 07:00+1");
  EXPECT_EQ(z[0].Minutes(), 11 * 60);
}

TEST_F(PlannerTest, TheFirstTrainIsTheNextDaysWhenTodaysHasLeft) {
  // After 12:00 no train to 西安 is left today but Z1 at 20:00, which
  // reaches 郑州 at 02:30 and has K1 at 10:14; the direct trains leave
  // tomorrow, Y1 first to arrive.
  EXPECT_EQ(Texts(Earliest("北京", "西安", At(0, 12, 1))),
            (std::vector<std::string>{"Y1 北京 12:00+1 > 西安 20:00+1",
                                      "Z1 北京西 20:00 > 郑州 02:30+1 | K1 郑州 10:14+1 > 西安 16:00+1"}));
}

TEST_F(PlannerTest, RunningDaysDecideWhichRunsExist) {
  tt::PlanOptions o;
  struct Case {
    const char* day;
    int depart;
    const char* direct;  // the journey without a change
  };
  const Case cases[] = {
      // Y1 does not run on the 17th; its run of the 18th leaves more than
      // 24 hours after 11:00, but not after 13:00.
      {"10.17", At(0, 11, 0), "T1 北京西 07:00+1 > 西安 21:00+1"},
      {"10.17", At(0, 13, 0), "Y1 北京 12:00+1 > 西安 20:00+1"},
      {"10.18", At(0, 11, 0), "Y1 北京 12:00 > 西安 20:00"},
      // Y1's run of the 19th has left and it has no later one.
      {"10.19", At(0, 13, 0), "T1 北京西 07:00+1 > 西安 21:00+1"},
      {"10.20", At(0, 11, 0), "T1 北京西 07:00+1 > 西安 21:00+1"},
  };
  for (const Case& c : cases) {
    o.calendar.travelDay = tt::TravelDayOf(db.baseDate, c.day);
    ASSERT_TRUE(o.calendar.travelDay) << c.day;
    const auto js = Earliest("北京", "西安", c.depart, o);
    ASSERT_FALSE(js.empty()) << c.day;
    EXPECT_EQ(LegsText(db, js[0]), c.direct) << c.day << " " << tt::PlanClock(c.depart);
  }
}

TEST_F(PlannerTest, ADayListsEveryJourneyNoOtherBeats) {
  tt::JourneyPlanner planner(db);
  // T1 (07:00 > 21:00) is beaten by Y1 (12:00 > 20:00); G1 then a change
  // across 郑州 reaches 西安 only tomorrow.
  EXPECT_EQ(Texts(planner.Day(G("北京"), G("西安"), {})),
            (std::vector<std::string>{"D1 北京 06:00 > 郑州 10:00 | K3 郑州 10:15 > 西安 17:30",
                                      "Y1 北京 12:00 > 西安 20:00",
                                      "Z1 北京西 20:00 > 郑州 02:30+1 | K1 郑州 10:14+1 > 西安 16:00+1"}));
}

// ------------------------------------------------------------ against the enumeration

struct Query {
  const char* from;
  const char* to;
  int depart;
  int minChange = tt::kDefaultMinChange;
  int cityChange = tt::kDefaultCityChange;
  int maxChanges = 2;
  const char* day = nullptr;  // travel day "M.d"; none: every train daily
};

// "北京 → 西安 from 05:00, changes of 15 and 90 min, at most 2, day 10.17".
void PrintTo(const Query& q, std::ostream* os) {
  const int minutes = q.depart % kDay;
  *os << q.from << " → " << q.to << " from " << (minutes / 60 < 10 ? "0" : "") << minutes / 60 << ':'
      << (minutes % 60 < 10 ? "0" : "") << minutes % 60 << (q.depart >= kDay ? "+" + std::to_string(q.depart / kDay) : "")
      << ", changes of " << q.minChange << " and " << q.cityChange << " min, at most " << q.maxChanges << ", "
      << (q.day ? std::string("day ") + q.day : std::string("every day"));
}

class PlannerAgreesTest : public PlannerTest, public ::testing::WithParamInterface<Query> {};

TEST_P(PlannerAgreesTest, SameAnswersAsTheEnumerationAndEveryJourneyIsReal) {
  const Query& q = GetParam();
  tt::PlanOptions o;
  o.minChange = q.minChange;
  o.cityChange = q.cityChange;
  o.maxChanges = q.maxChanges;
  if (q.day) o.calendar.travelDay = tt::TravelDayOf(db.baseDate, q.day);
  tt::JourneyPlanner planner(db);
  const bruteforce::Enumerator all(db);
  const auto earliest = planner.Earliest(G(q.from), G(q.to), q.depart, o);
  EXPECT_EQ(OutcomesText(Outcomes(earliest)), OutcomesText(all.Earliest(G(q.from), G(q.to), q.depart, o)));
  for (const auto& j : earliest)
    EXPECT_EQ(all.Check(j, G(q.from), G(q.to), q.depart, q.depart + kDay, o), "") << LegsText(db, j);
  const auto day = planner.Day(G(q.from), G(q.to), o);
  EXPECT_EQ(OutcomesText(Outcomes(day)), OutcomesText(all.Day(G(q.from), G(q.to), o)));
  for (const auto& j : day) EXPECT_EQ(all.Check(j, G(q.from), G(q.to), 0, kDay, o), "") << LegsText(db, j);
}

const Query kQueries[] = {
    {"北京", "西安", At(0, 5, 0)},
    {"北京", "西安", At(0, 12, 1)},
    {"北京", "西安", At(0, 5, 0), 14},
    {"北京", "西安", At(0, 5, 0), 15, 90, 0},
    {"北京", "西安", At(0, 11, 0), 15, 90, 2, "10.17"},
    {"北京", "西安", At(0, 11, 0), 15, 90, 2, "10.19"},
    {"北京", "西安", At(0, 13, 0), 15, 90, 2, "10.17"},
    {"北京", "西安", At(0, 13, 0), 15, 90, 2, "10.19"},
    {"北京", "长沙", At(0, 7, 0)},
    {"北京", "长沙", At(0, 7, 0), 15, 89},
    {"北京", "长沙", At(0, 7, 0), 15, 90, 1},
    {"北京西", "长沙", At(0, 21, 0)},
    {"北京", "乌鲁木齐", At(0, 8, 0)},
    {"北京", "广州", At(0, 0, 0)},
    {"郑州", "长沙", At(0, 10, 0)},
    {"汉口", "长沙", At(0, 13, 0)},
    {"武汉", "广州", At(0, 6, 0)},
    {"兰州", "乌鲁木齐", At(0, 9, 0)},
    {"深圳", "乌鲁木齐", At(0, 7, 0)},
    {"武汉西", "郑州", At(0, 4, 0)},
};
INSTANTIATE_TEST_SUITE_P(Fixture, PlannerAgreesTest, ::testing::ValuesIn(kQueries),
                         [](const auto& info) { return "Query" + std::to_string(info.index); });

// Places on a small timetable:
//   - K411 leaves 北京 for 天津西 in the evening, Z160 comes back to 北京 the
//     next morning, and Z69 leaves 北京西 for 乌鲁木齐 every morning: a
//     journey that comes back to its departure place is no journey.
//   - L2 runs 汉口 (武汉西), 武昌 (武汉南), 武汉: 汉口 to 武汉 leaves 汉口 for the
//     other stations of 武汉.
//   - C1 reaches 承德南, K3 leaves 承德: one town, though no rails join them.
//   - T9 passes 北京西 on its way from 天津西 to 保定, B1 comes back to 北京.
const std::string kPlaces = qtest::Readable(
    "北京 BJ\n北京西 BJX\n北京朝阳 BJCY\n天津西 TJX\n乌鲁木齐 WLMQ\n汉口 HK\n武昌 WC\n武汉 WH\n承德南 CDN\n"
    "承德 CD\n赤峰 CF\n保定 BD",
    "K411|快速|Q|北京 22:00 22:00 0 天津西 23:30 23:30 137|00000\n"
    "Z160|直达特快|Q|天津西 06:00 06:00 0 北京 07:30 07:30 137|00000\n"
    "Z69|直达特快|Q|北京西 09:00 09:00 0 乌鲁木齐 10:00 10:00 3770|00000\n"
    "L2|普客|Q|武汉西 06:00 06:00 0 武汉南 06:20 06:22 12 武汉 06:40 06:40 25|000000000000000\n"
    "C1|城际|Q|北京朝阳 08:00 08:00 0 承德南 09:30 09:30 200|00000\n"
    "K3|快速|Q|承德 11:30 11:30 0 赤峰 14:00 14:00 250|00000\n"
    "T9|特快|Q|天津西 08:00 08:00 0 北京西 09:30 09:40 137 保定 11:00 11:00 280|000000000000000\n"
    "B1|快速|Q|保定 12:00 12:00 0 北京 13:30 13:30 140|00000",
    "100|200|||", "2019-10-17", "北京 BJ 北京 北京西 北京朝阳\n武汉 WH 武汉 汉口 武昌\n承德 CD 承德 承德南");

class PlannerPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::LoadReadable(kPlaces, db); }
  tt::TimetableDb db;
};

TEST_F(PlannerPlacesTest, TheDepartureStationInsideTheArrivalPlaceIsThatStation) {
  tt::JourneyPlanner planner(db);
  const auto js = planner.Earliest(G("汉口"), G("武汉"), At(0, 5, 0), {});
  ASSERT_EQ(js.size(), 1u);
  // The first station of 武汉 the train reaches ends the journey.
  EXPECT_EQ(LegsText(db, js[0]), "L2 武汉西 06:00 > 武汉南 06:20");
  // The other way round the place leaves from its stations but 汉口.
  EXPECT_TRUE(planner.Earliest(G("武汉"), G("汉口"), At(0, 5, 0), {}).empty());
}

TEST_F(PlannerPlacesTest, NoJourneyComesBackToItsDeparturePlace) {
  tt::JourneyPlanner planner(db);
  // Without the rule K411 at 22:00, Z160 back to 北京, a change to 北京西
  // and the next day's Z69 would be a journey of its own (it leaves later).
  std::vector<std::string> day;
  for (const auto& j : planner.Day(G("北京"), G("乌鲁木齐"), {})) day.push_back(LegsText(db, j));
  EXPECT_EQ(day, (std::vector<std::string>{"Z69 北京西 09:00 > 乌鲁木齐 10:00"}));
  // Nor does it pass its arrival place: T9 passes 北京西 and does not go
  // on to 保定 for B1 back to 北京.
  std::vector<std::string> toBeijing;
  for (const auto& j : planner.Day(G("天津西"), G("北京"), {})) toBeijing.push_back(LegsText(db, j));
  EXPECT_EQ(toBeijing, (std::vector<std::string>{"Z160 天津西 06:00 > 北京 07:30", "T9 天津西 08:00 > 北京西 09:30"}));
}

TEST_F(PlannerPlacesTest, StationsOfOnePlaceJoinWithoutRails) {
  tt::JourneyPlanner planner(db);
  const auto js = planner.Earliest(G("北京"), G("赤峰"), At(0, 7, 0), {});
  ASSERT_EQ(js.size(), 1u);
  EXPECT_EQ(LegsText(db, js[0]), "C1 北京朝阳 08:00 > 承德南 09:30 | 换乘 承德南 > 承德 09:30-11:00 | K3 承德 11:30 > 赤峰 14:00");
}

TEST_F(PlannerPlacesTest, SameAnswersAsTheEnumeration) {
  tt::JourneyPlanner planner(db);
  const bruteforce::Enumerator all(db);
  const char* names[] = {"北京", "北京西", "天津西", "乌鲁木齐", "汉口", "武汉", "武昌", "承德", "赤峰", "保定"};
  for (const char* from : names)
    for (const char* to : names) {
      if (std::string(from) == to) continue;
      for (int depart : {At(0, 0, 0), At(0, 7, 0), At(0, 21, 0)}) {
        const std::string where = std::string(from) + ">" + to + " " + tt::PlanClock(depart);
        const auto e = planner.Earliest(G(from), G(to), depart, {});
        EXPECT_EQ(OutcomesText(Outcomes(e)), OutcomesText(all.Earliest(G(from), G(to), depart, {}))) << where;
        for (const auto& j : e) EXPECT_EQ(all.Check(j, G(from), G(to), depart, depart + kDay, {}), "") << where;
      }
      const auto d = planner.Day(G(from), G(to), {});
      EXPECT_EQ(OutcomesText(Outcomes(d)), OutcomesText(all.Day(G(from), G(to), {}))) << from << ">" << to;
      for (const auto& j : d) EXPECT_EQ(all.Check(j, G(from), G(to), 0, kDay, {}), "") << from << ">" << to;
    }
}

// Random timetables over a few stations, some of them of one city, with
// runs across midnight and running-day patterns: every pair of places, a few
// departure times, both answers against the enumeration.
TEST(PlannerRandom, AgreesWithTheEnumerationOnRandomTimetables) {
  const char* names[] = {"甲", "乙", "丙", "丁", "戊", "北京", "北京西", "北京南", "淮南", "淮北"};
  const char* places[] = {"甲", "乙", "丙", "丁", "戊", "北京", "北京西", "淮南", "淮北"};
  int twoChanges = 0, cityChanges = 0, journeys = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string stations, trains;
    for (const char* n : names) stations += std::string(stations.empty() ? "" : "\n") + n + " X";
    for (int t = 0; t < 30; ++t) {
      std::vector<int> order(std::size(names));
      for (int i = 0; i < static_cast<int>(order.size()); ++i) order[static_cast<std::size_t>(i)] = i;
      std::shuffle(order.begin(), order.end(), rng);
      const int stops = 2 + pick(4);
      int clock = pick(kDay), km = 0;
      auto hhmm = [](int m) {
        m %= kDay;
        char b[8];
        std::snprintf(b, sizeof b, "%02d:%02d", m / 60, m % 60);
        return std::string(b);
      };
      std::string list;
      for (int s = 0; s < stops; ++s) {
        const int arrive = clock;
        const int depart = s == 0 ? arrive : arrive + pick(3) * 5;
        if (s) list += ' ';
        list += std::string(names[order[static_cast<std::size_t>(s)]]) + " " + hhmm(arrive) + " " + hhmm(depart) + " " +
                std::to_string(km);
        clock = depart + 20 + pick(900);
        km += 50 + pick(500);
      }
      const std::string days = pick(4) == 0 ? "0110101" : "Q";
      trains += "R" + std::to_string(t) + "|快速|" + days + "|" + list + "|00000\n";
    }
    trains.pop_back();
    tt::TimetableDb db;
    testutil::LoadReadable(qtest::Readable(stations, trains, "1|2|3|4|"), db);
    tt::JourneyPlanner planner(db);
    const bruteforce::Enumerator all(db);
    for (const char* from : places)
      for (const char* to : places) {
        if (std::string(from) == to) continue;
        tt::PlanOptions o;
        o.minChange = 10 + pick(30);
        o.cityChange = 60 + pick(60);
        if (pick(2)) o.calendar.travelDay = pick(6);
        const int depart = pick(kDay);
        const std::string where = std::string(from) + ">" + to + " seed " + std::to_string(seed) + " at " +
                                  std::to_string(depart);
        const auto e = planner.Earliest(G(from), G(to), depart, o);
        ASSERT_EQ(OutcomesText(Outcomes(e)), OutcomesText(all.Earliest(G(from), G(to), depart, o))) << where;
        for (const auto& j : e) ASSERT_EQ(all.Check(j, G(from), G(to), depart, depart + kDay, o), "") << where;
        const auto d = planner.Day(G(from), G(to), o);
        ASSERT_EQ(OutcomesText(Outcomes(d)), OutcomesText(all.Day(G(from), G(to), o))) << where;
        for (const auto& j : d) ASSERT_EQ(all.Check(j, G(from), G(to), 0, kDay, o), "") << where;
        for (const auto* list : {&e, &d})
          for (const auto& j : *list) {
            ++journeys;
            twoChanges += j.changes == 2;
            cityChanges += j.legs.size() > static_cast<std::size_t>(j.changes) + 1;
          }
      }
  }
  // The timetables are rich enough to need every kind of journey.
  EXPECT_GT(twoChanges, 20);
  EXPECT_GT(cityChanges, 20);
  EXPECT_GT(journeys, 500);
}

// ------------------------------------------------------------ edges

TEST_F(PlannerTest, NamesThatFindNoJourney) {
  tt::JourneyPlanner planner(db);
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"", "西安"}, {"北京", ""}, {"上海", "西安"}, {"北京", "北京"}, {"西安", "北京"}, {"北京西", "北京"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(planner.Earliest(G(c.from), G(c.to), 0, {}).empty()) << c.from << ">" << c.to;
    EXPECT_TRUE(planner.Day(G(c.from), G(c.to), {}).empty()) << c.from << ">" << c.to;
  }
}

TEST(PlannerEdges, MalformedStopListsAndAnEmptyTimetable) {
  tt::TimetableDb db;
  testutil::LoadReadable(qtest::Readable("甲 J\n乙 Y\n丙 B",
                                         "K1|快速|Q|甲 10:00 10:00 0 乙 11:00 11:00 50|00000\n"
                                         // An incomplete last stop, a stop alone, a shifted list,
                                         // times that do not read.
                                         "K2|快速|Q|乙 12:00 12:00 5 丙|00000\n"
                                         "K3|快速|Q|甲|00000\n"
                                         "K4|快速|Q|乙  08:00 丙 09:00 09:00 7|00000\n"
                                         "K5|快速|Q|乙 xx:yy 12:30 0 丙 2x:00 ab 9|00000",
                                         "10|20|30|40|"),
                         db);
  tt::JourneyPlanner planner(db);
  const bruteforce::Enumerator all(db);
  for (const char* to : {"乙", "丙"}) {
    const auto e = planner.Earliest(G("甲"), G(to), 0, {});
    EXPECT_EQ(OutcomesText(Outcomes(e)), OutcomesText(all.Earliest(G("甲"), G(to), 0, {}))) << to;
    for (const auto& j : e) EXPECT_EQ(all.Check(j, G("甲"), G(to), 0, kDay, {}), "") << LegsText(db, j);
    const auto d = planner.Day(G("甲"), G(to), {});
    EXPECT_EQ(OutcomesText(Outcomes(d)), OutcomesText(all.Day(G("甲"), G(to), {}))) << to;
  }
  // K5's times that do not read add nothing: it leaves 乙 at 12:30 and
  // reaches 丙 at once.
  const auto viaK5 = planner.Earliest(G("甲"), G("丙"), 0, {});
  ASSERT_EQ(viaK5.size(), 1u);
  EXPECT_EQ(LegsText(db, viaK5[0]), "K1 甲 10:00 > 乙 11:00 | K5 乙 12:30 > 丙 12:30");

  tt::TimetableDb empty;
  tt::JourneyPlanner none(empty);
  EXPECT_EQ(none.Events().StationCount(), 0);
  EXPECT_TRUE(none.Earliest(G("甲"), G("乙"), 0, {}).empty());
  EXPECT_TRUE(none.Day(G("甲"), G("乙"), {}).empty());
}

TEST_F(PlannerTest, TheFormOfTheStopListsMakesNoDifference) {
  const auto stored = Texts(Earliest("北京", "长沙", At(0, 7, 0)));
  tt::StopListsPlain plain(db);
  EXPECT_EQ(Texts(Earliest("北京", "长沙", At(0, 7, 0))), stored);
}

TEST_F(PlannerTest, ChangesOutsideZeroToTwoAreTakenAsTheNearest) {
  tt::PlanOptions o;
  o.maxChanges = -3;
  EXPECT_EQ(Earliest("北京", "西安", At(0, 5, 0), o).size(), 1u);
  o.maxChanges = 9;
  EXPECT_EQ(Earliest("北京", "西安", At(0, 5, 0), o).size(), 2u);
}

TEST(PlannerDates, TravelDayCountsFromTheBaseDate) {
  struct Case {
    const char* base;
    const char* day;
    int expected;  // -1: no day
  } cases[] = {
      {"2019-10-17", "10.17", 0}, {"2019-10-17", "10.18", 1},  {"2019-10-17", "11.1", 15},
      {"2019-10-17", "1.1", 76},  {"2019-10-17", "10.16", 365}, {"2019-10-17", "2.30", -1},
      {"2019-10-17", "x", -1},    {"2019-10-17", "", -1},      {"no date", "10.17", -1},
  };
  for (const Case& c : cases) {
    const auto d = tt::TravelDayOf(c.base, c.day);
    EXPECT_EQ(d ? *d : -1, c.expected) << c.base << " " << c.day;
  }
}

TEST(PlannerTexts, ClocksDurationsAndFares) {
  EXPECT_EQ(tt::PlanClock(At(2, 9, 5)), "09:05");
  EXPECT_EQ(tt::PlanDay(At(2, 9, 5)), 2);
  EXPECT_EQ(tt::PlanDay(At(0, 23, 59)), 0);
  EXPECT_EQ(tt::PlanDuration(50 * 60 + 5), "50:05");
  EXPECT_EQ(tt::PlanDuration(45), "0:45");
  EXPECT_EQ(tt::FareText(5450), "54.5");
  EXPECT_EQ(tt::FareText(55300), "553");
  EXPECT_EQ(tt::FareText(1005), "10.05");
}

TEST_F(PlannerTest, FareSumTakesEachLegsLowestFare) {
  // G2 has fare set 1 (300.5, -, -, 400), D2 set 2 (-, -, -, 55).
  const auto js = Earliest("北京", "乌鲁木齐", At(0, 8, 0));
  ASSERT_EQ(js.size(), 2u);
  EXPECT_EQ(tt::JourneyFareCents(db, js[1]), 30050 + 5500);
  // T69 has fare set 0 (100, 200, -, -) for every stop pair.
  EXPECT_EQ(tt::JourneyFareCents(db, js[0]), 10000);
}

TEST(PlannerOrder, SortsByEachKeyKeepingTies) {
  std::vector<tt::Journey> js(3);
  js[0].depart = 600, js[0].arrive = 1200, js[0].changes = 1;
  js[1].depart = 500, js[1].arrive = 1300, js[1].changes = 0;
  js[2].depart = 700, js[2].arrive = 1200, js[2].changes = 1;
  auto order = [&](tt::JourneyOrder o, bool down) {
    auto v = js;
    tt::SortJourneys(v, o, down);
    std::string s;
    for (const auto& j : v) s += std::to_string(j.depart) + " ";
    return s;
  };
  EXPECT_EQ(order(tt::JourneyOrder::kDeparture, false), "500 600 700 ");
  EXPECT_EQ(order(tt::JourneyOrder::kDeparture, true), "700 600 500 ");
  EXPECT_EQ(order(tt::JourneyOrder::kArrival, false), "600 700 500 ");
  EXPECT_EQ(order(tt::JourneyOrder::kMinutes, false), "700 600 500 ");
  EXPECT_EQ(order(tt::JourneyOrder::kChanges, false), "500 600 700 ");
  EXPECT_EQ(order(tt::JourneyOrder::kChanges, true), "600 700 500 ");
}

TEST_F(PlannerTest, LegsBecomeGridRowsWithTheChangeMark) {
  const auto js = Earliest("北京", "长沙", At(0, 7, 0));
  ASSERT_EQ(js.size(), 1u);
  tt::ResultSet results;
  tt::StopTable stops;
  ASSERT_EQ(tt::WriteJourneyLegs(db, results, stops, js[0]), 2);
  EXPECT_EQ(results.resultCount, 2);
  EXPECT_EQ(qtest::RowText(results.rows[0]).substr(2), "G1|北京西|广州南|高速动车|北京西|08:00|武汉|12:30|1229|04:30|100|200|-|-||2");
  EXPECT_EQ(qtest::RowText(results.rows[1]).substr(2), "K5|武汉南|长沙|快速|武汉南|14:00|长沙|17:00|360|03:00|100|200|-|-|C|1");
  EXPECT_TRUE(results.rows[2][tt::kFieldTrain].empty());
}

}  // namespace

// ------------------------------------------------------------ wexur-cli plan

namespace {

using testutil::Cli;
using testutil::CliRun;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// The small timetable above as a resource file.
std::string LinesFile() {
  const std::string path = ::testing::TempDir() + "wexur_plan_lines_" + std::to_string(getpid()) + ".res";
  std::ofstream(path, std::ios::binary) << testutil::PackReadable(kLines);
  return path;
}

}  // namespace

TEST(PlanCli, JourneysOfAResourceFileAsTextAndTsv) {
  const std::string file = LinesFile();
  const CliRun text = Cli("plan 北京 长沙 --depart 07:00 --format text --timetable '" + file + "'");
  EXPECT_EQ(text.code, 0) << text.err;
  // Each leg's lowest fare: G1 100 (set 0), K5 100.
  EXPECT_EQ(text.out,
            "方案1  08:00 → 17:00  历时 9:00  换乘1次  1589公里  参考票价 200元\n"
            "  G1          北京西      08:00    →  武汉        12:30\n"
            "  换乘        武汉        12:30    →  武昌        14:00\n"
            "  K5          武昌        14:00    →  长沙        17:00\n"
            "共1个方案\n");
  const CliRun tsv = Cli("plan 北京 西安 --format tsv --timetable '" + file + "'");
  EXPECT_EQ(tsv.code, 0) << tsv.err;
  EXPECT_EQ(tsv.out,
            "J\t1\t06:00\t0\t17:30\t0\t11:30\t1\t1211\t200\n"
            "L\t1\tD1\t北京\t06:00\t0\t郑州\t10:00\t0\n"
            "L\t1\tK3\t郑州\t10:15\t0\t西安\t17:30\t0\n"
            "J\t2\t12:00\t0\t20:00\t0\t8:00\t0\t1100\t100\n"
            "L\t2\tY1\t北京\t12:00\t0\t西安\t20:00\t0\n"
            "J\t3\t20:00\t0\t16:00\t1\t20:00\t1\t1200\t200\n"
            "L\t3\tZ1\t北京西\t20:00\t0\t郑州\t02:30\t1\n"
            "L\t3\tK1\t郑州\t10:14\t1\t西安\t16:00\t1\n");
  // The options reach the planner: 14 minutes catch K1, 0 changes leave Y1.
  EXPECT_NE(Cli("plan 北京 西安 --depart 05:00 --min-change 14 --format tsv --timetable '" + file + "'")
                .out.find("L\t2\tK1\t郑州\t10:14\t0\t西安\t16:00\t0\n"),
            std::string::npos);
  EXPECT_EQ(Cli("plan 北京 西安 --depart 05:00 --changes 0 --format tsv --timetable '" + file + "'").out,
            "J\t1\t12:00\t0\t20:00\t0\t8:00\t0\t1100\t100\nL\t1\tY1\t北京\t12:00\t0\t西安\t20:00\t0\n");
  // On the 17th Y1 does not run.
  EXPECT_EQ(Cli("plan 北京 西安 --depart 11:00 --changes 0 --date 10.17 --format tsv --timetable '" + file + "'").out,
            "J\t1\t07:00\t1\t21:00\t1\t14:00\t0\t1200\t100\nL\t1\tT1\t北京西\t07:00\t1\t西安\t21:00\t1\n");
  std::remove(file.c_str());
}

TEST(PlanCli, ALongTrainNumberKeepsABlankBeforeTheStation) {
  const std::string path = ::testing::TempDir() + "wexur_plan_long_" + std::to_string(getpid()) + ".res";
  std::ofstream(path, std::ios::binary) << testutil::PackReadable(
      qtest::Readable("甲 J\n乙 Y", "G1234/G1235/G1236|高速|Q|甲 08:00 08:00 0 乙 09:00 09:00 100|00000", "1|2|3|4|"));
  const CliRun r = Cli("plan 甲 乙 --depart 07:00 --format text --timetable '" + path + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\n  G1234/G1235/G1236 甲          08:00    →  乙          09:00\n"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

TEST(PlanCli, BadInputIsRefusedWithAMessage) {
  struct Case {
    const char* args;
    int code;
    const char* message;  // a piece of stderr
  } cases[] = {
      {"plan 北京", 2, "two stations"},
      {"plan 北京 乌鲁木齐 --depart 25:00", 2, "--depart"},
      {"plan 北京 乌鲁木齐 --depart 8:00", 2, "--depart"},
      {"plan 北京 乌鲁木齐 --changes 3", 2, "--changes"},
      {"plan 北京 乌鲁木齐 --min-change -5", 2, "--min-change"},
      {"plan 北京 乌鲁木齐 --city-change x", 2, "--city-change"},
      {"plan 北京 乌鲁木齐 --date 2.30", 2, "--date"},
      {"plan 北京 乌鲁木齐 --format xml", 2, "--format"},
      {"plan 北京 乌鲁木齐 --filter G", 2, "unknown option"},
      {"plan 火星 乌鲁木齐", 2, "【发站】站名输入错误。"},
      {"plan 北京 北京", 2, "站名重复"},
      {"plan 北京 乌鲁木齐 --timetable /nonexistent/file.res", 1, "/nonexistent/file.res"},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

TEST(PlanCli, NoJourneyIsAnAnswerWithAMessage) {
  const std::string file = LinesFile();
  const CliRun r = Cli("plan 西安 北京 --timetable '" + file + "'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("没有找到"), std::string::npos) << r.err;
  std::remove(file.c_str());
}

// On the built-in timetable, whichever it is: the journeys of a long trip
// hold together and keep the change times.
TEST(PlanCli, BuiltInTimetableJourneysKeepTheChangeTimes) {
  for (const char* args : {"plan 北京 乌鲁木齐 --depart 08:00 --format tsv", "plan 拉萨 三亚 --format tsv",
                           "plan 广州 哈尔滨 --depart 12:00 --min-change 30 --format tsv"}) {
    const CliRun r = Cli(args);
    ASSERT_EQ(r.code, 0) << args << r.err;
    const int minChange = std::string(args).find("--min-change 30") != std::string::npos ? 30 : 15;
    int journeys = 0;
    std::vector<std::string> previous;  // the previous leg of the same journey
    for (const std::string& line : Lines(r.out)) {
      const auto f = Fields(line);
      if (f[0] == "J") {
        ASSERT_EQ(f.size(), 10u) << line;
        ++journeys;
        previous.clear();
        continue;
      }
      ASSERT_EQ(f[0], "L") << line;
      ASSERT_EQ(f.size(), 9u) << line;
      auto at = [](const std::string& clock, const std::string& day) {
        return std::stoi(day) * kDay + std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
      };
      if (!previous.empty()) {
        EXPECT_EQ(previous[6], f[3]) << line;  // the next leg leaves where the last one arrived
        const int gap = at(f[4], f[5]) - at(previous[7], previous[8]);
        if (previous[2] == "换乘") {
          EXPECT_GE(gap, 0) << line;  // the change between stations allows for the whole change
        } else if (f[2] == "换乘") {
          EXPECT_EQ(gap, 0) << line;
          EXPECT_EQ(at(f[7], f[8]) - at(f[4], f[5]), tt::kDefaultCityChange) << line;
        } else {
          EXPECT_GE(gap, minChange) << line;
        }
      }
      EXPECT_LE(at(f[4], f[5]), at(f[7], f[8])) << line;
      previous = f;
    }
    EXPECT_GE(journeys, 1) << args;
  }
}
