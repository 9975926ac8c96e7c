// The reader of the ticketing service's stop-list answers (a crawl), its
// JSON and archive readers, the derivation of distances and the pinyin
// initials the importer makes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "test_util.h"
#include "tools/ttpack/archive.h"
#include "tools/ttpack/crawl.h"
#include "tools/ttpack/distance_rules.h"
#include "tools/ttpack/distances.h"
#include "tools/ttpack/importer.h"
#include "timetable/json.h"
#include "tools/ttpack/pinyin.h"

namespace {

const std::string kFixture = std::string(WEXUR_SOURCE_DIR) + "/tests/fixtures/crawl";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// JSON

TEST(Json, ReadsTheAnswersValues) {
  const tt::JsonValue v = tt::ParseJson(
      "\xEF\xBB\xBF {\"a\": [1, -2.5e3, true, null, \"x\\u00e9\\ud83d\\ude00\\\"\\n\"], \"b\": {}, \"a\": 0}");
  ASSERT_TRUE(v.IsObject());
  const tt::JsonValue* a = v.Find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Items().size(), 5u);
  EXPECT_EQ(a->Items()[0].Text(), "1");
  EXPECT_EQ(a->Items()[1].Text(), "-2.5e3");
  EXPECT_EQ(a->Items()[2].Text(), "true");
  EXPECT_EQ(a->Items()[3].kind(), tt::JsonValue::Kind::kNull);
  EXPECT_EQ(a->Items()[4].Text(), "x\xC3\xA9\xF0\x9F\x98\x80\"\n");
  EXPECT_TRUE(v.Find("b")->IsObject());
  EXPECT_EQ(v.Find("c"), nullptr);
}

TEST(Json, RefusesWhatIsNotJson) {
  const char* const cases[] = {
      "",           "{",         "{\"a\" 1}",      "[1,]",         "[1 2]",       "\"abc",
      "\"\\x\"",    "\"\\ud800\"", "\"\\udc00\"",  "tru",          "01",          "1.",
      "{} x",       "\"\t\"",    "\"\xff\"",       "\"\xc0\xaf\"", "-",           "[\"\\u12\"]",
  };
  for (const char* c : cases) EXPECT_THROW(tt::ParseJson(c), tt::JsonError) << c;
  EXPECT_THROW(tt::ParseJson(std::string(100, '[') + std::string(100, ']')), tt::JsonError) << "depth";
  EXPECT_NO_THROW(tt::ParseJson(std::string(60, '[') + std::string(60, ']')));
}

// ---------------------------------------------------------------------------
// Archives

TEST(Archive, AFolderAndItsTarXzHoldTheSameFiles) {
  const auto folder = ttpack::ReadSourceFiles(kFixture);
  const auto archive = ttpack::ReadSourceFiles(kFixture + ".tar.xz");
  ASSERT_EQ(folder.size(), 6u);
  ASSERT_EQ(archive.size(), folder.size());
  for (std::size_t i = 0; i < folder.size(); ++i) {
    EXPECT_EQ(archive[i].path, folder[i].path);
    EXPECT_EQ(archive[i].bytes, folder[i].bytes) << folder[i].path;
  }
  EXPECT_EQ(folder[1].path, "gbk/D/550000D71000.json");
}

TEST(Archive, DamagedArchivesAreRefused) {
  const std::string xz = FileBytes(kFixture + ".tar.xz");
  const std::string tar = ttpack::XzDecompress(xz);
  std::string badSum = tar;
  badSum[0] = static_cast<char>(badSum[0] ^ 1);  // the first header's name, under its checksum
  EXPECT_THROW(ttpack::XzDecompress(xz.substr(0, xz.size() - 10)), ttpack::ImportError);
  EXPECT_THROW(ttpack::XzDecompress(xz, 100), ttpack::ImportError) << "more than the limit";
  EXPECT_THROW(ttpack::XzDecompress("not xz at all"), ttpack::ImportError);
  EXPECT_THROW(ttpack::TarFiles(badSum), ttpack::ImportError);
  EXPECT_THROW(ttpack::TarFiles(tar.substr(0, 700)), ttpack::ImportError) << "an entry cut short";
  EXPECT_THROW(ttpack::TarFiles(tar.substr(0, 100)), ttpack::ImportError) << "a header cut short";
}

// ---------------------------------------------------------------------------
// The crawl reader, on four real answers: C246/C247 changes its number, D710
// runs overnight from an origin with the arrival "----", C5806 returns to
// "贵  阳北" written with blanks, C5501 has a single stop.

std::string Stops(const ttpack::SourceTrain& t) {
  std::string s;
  for (const auto& st : t.stops)
    s += st.name + " " + st.arrive + " " + st.depart + " " + std::to_string(st.arriveDay) + "/" +
         std::to_string(st.departDay) + "; ";
  return s;
}

TEST(CrawlReader, ReadsRunsIntoTheModel) {
  for (const std::string& source : {kFixture, kFixture + ".tar.xz"}) {
    SCOPED_TRACE(source);
    ttpack::CrawlReport report;
    const auto trains = ttpack::ReadCrawl(ttpack::ReadSourceFiles(source), report);
    EXPECT_EQ(report.answers, 4u) << "the GBK copy is not read";
    EXPECT_EQ(report.stops, 14u);
    EXPECT_EQ(report.numberChanges, 1u);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0], "utf8/C/4e000C550109.json (C5501): a single stop, no train");
    EXPECT_EQ(report.repairedNames, std::vector<std::string>{"\"贵  阳北\" -> 贵阳北"});
    EXPECT_TRUE(report.backwards.empty());

    ASSERT_EQ(trains.size(), 3u);  // ordered by number: C246, C5806, D710
    EXPECT_EQ(trains[0].numbers, (std::vector<std::string>{"C246", "C247"}));
    EXPECT_EQ(trains[0].key, "250000C24604");
    EXPECT_EQ(trains[0].trainClass, "动车");
    EXPECT_EQ(Stops(trains[0]), "曹妃甸东 15:35 15:35 0/0; 唐山 16:18 16:18 0/0; ");
    EXPECT_EQ(trains[1].numbers, std::vector<std::string>{"C5806"});
    EXPECT_EQ(trains[1].stops.front().name, "贵阳北");
    EXPECT_EQ(trains[1].stops.back().name, "贵阳北");
    EXPECT_EQ(trains[2].numbers, std::vector<std::string>{"D710"});
    // The origin's "----" and the terminus's departure are ignored; the day
    // after midnight from arrive_day_diff, and the departure 00:02 after the
    // arrival 23:56 on the next day.
    EXPECT_EQ(Stops(trains[2]),
              "上海 21:21 21:21 0/0; 苏州 22:08 22:10 0/0; 南京 23:56 00:02 0/1; 沧州 07:15 07:17 1/1; "
              "北京南 09:24 09:24 1/1; ");
    for (const auto& t : trains)
      for (const auto& s : t.stops) EXPECT_EQ(s.km, ttpack::kUnknownKm);
    EXPECT_EQ(ttpack::RunningMinutes(trains[2].stops[2], trains[2].stops[3]), 433);  // 00:02 to 07:15
  }
}

ttpack::SourceFile Answer(const std::string& path, const std::string& stops) {
  return {path, "{\"data\":{\"data\":[" + stops + "]}}"};
}

std::string Stop(const std::string& name, const std::string& number, const std::string& arrive,
                 const std::string& depart, const std::string& day) {
  return "{\"station_name\":\"" + name + "\",\"station_train_code\":\"" + number + "\",\"arrive_time\":\"" + arrive +
         "\",\"start_time\":\"" + depart + "\",\"arrive_day_diff\":\"" + day + "\"}";
}

TEST(CrawlReader, ReportsTimesGoingBackwardsAndRefusesBrokenAnswers) {
  ttpack::CrawlReport report;
  const auto trains = ttpack::ReadCrawl(
      {Answer("utf8/K/k1.json", Stop("甲", "K1", "----", "23:00", "0") + "," + Stop("乙", "K1", "22:00", "22:05", "0") +
                                    "," + Stop("丙", "K1", "01:00", "01:00", "1"))},
      report);
  ASSERT_EQ(trains.size(), 1u);
  ASSERT_EQ(report.backwards.size(), 1u);
  EXPECT_NE(report.backwards[0].find("stop 2 乙: arrives 22:00 on day 0, before the departure 23:00"), std::string::npos)
      << report.backwards[0];

  struct Case {
    const char* what;
    ttpack::SourceFile file;
    const char* message;
  };
  const Case cases[] = {
      {"not JSON", {"a.json", "{\"data\":"}, "a.json: JSON: unexpected end"},
      {"no list", {"b.json", "{\"data\":{\"data\":{}}}"}, "b.json: not a stop-list answer"},
      {"time", Answer("c.json", Stop("甲", "K1", "----", "8:00", "0") + "," + Stop("乙", "K1", "09:00", "09:00", "0")),
       "c.json, stop 1 (甲): start_time \"8:00\" is not hh:mm"},
      {"number", Answer("d.json", Stop("甲", "K 1", "----", "08:00", "0") + "," + Stop("乙", "K1", "09:00", "09:00", "0")),
       "d.json, stop 1 (甲): station_train_code \"K 1\" is not a train number"},
      {"no name", Answer("e.json", Stop(" ", "K1", "----", "08:00", "0") + "," + Stop("乙", "K1", "09:00", "09:00", "0")),
       "e.json, stop 1: no station_name"},
  };
  for (const Case& c : cases) {
    ttpack::CrawlReport r;
    try {
      ttpack::ReadCrawl({c.file}, r);
      ADD_FAILURE() << c.what << ": read";
    } catch (const ttpack::ImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// The answer names the run's ends on its first stop; a stop list that does
// not reach them is a run the crawl cut short (G7568 runs from 苍南, its
// stops begin at 杭州东).
TEST(CrawlReader, ReportsRunsTheCrawlCutsShort) {
  auto first = [](const std::string& name, const std::string& origin, const std::string& terminus) {
    return "{\"station_name\":\"" + name + "\",\"station_train_code\":\"G7568\",\"arrive_time\":\"----\","
           "\"start_time\":\"08:00\",\"arrive_day_diff\":\"0\",\"start_station_name\":\"" + origin +
           "\",\"end_station_name\":\"" + terminus + "\"}";
  };
  ttpack::CrawlReport report;
  ttpack::ReadCrawl({Answer("utf8/G/g1.json", first("杭州东", "苍南", "南京南") + "," +
                                                  Stop("南京南", "G7568", "09:30", "09:30", "0")),
                     Answer("utf8/G/g2.json", first("杭州东", "杭  州东", "南京南") + "," +
                                                  Stop("南京南", "G7570", "09:30", "09:30", "0"))},
                    report);
  EXPECT_EQ(report.cutShort,
            std::vector<std::string>{"G7568 (utf8/G/g1.json): runs 苍南 -> 南京南, its stops 杭州东 -> 南京南"});
}

// ---------------------------------------------------------------------------
// Distances on a tiny network. Stations on a line of latitude 30, one degree
// of longitude apart (96.3 km on the great circle).

ttpack::SourceStop At(const std::string& name, const std::string& arr, const std::string& dep, int km = -1) {
  ttpack::SourceStop s;
  s.name = name;
  s.arrive = arr;
  s.depart = dep;
  s.km = km;
  return s;
}

ttpack::SourceTrain Train(const std::string& number, std::vector<ttpack::SourceStop> stops) {
  ttpack::SourceTrain t;
  t.numbers = {number};
  t.stops = std::move(stops);
  return t;
}

std::vector<int> Kms(const ttpack::SourceTrain& t) {
  std::vector<int> v;
  for (const auto& s : t.stops) v.push_back(s.km);
  return v;
}

void OnALine(ttpack::DistanceInputs& in) {
  const char* names[] = {"甲", "乙", "丙", "丁", "戊"};
  for (int i = 0; i < 5; ++i) in.coordinates[names[i]] = {100.0 + i, 30.0};
}

std::vector<int> TopSpeeds(const std::vector<ttpack::SourceTrain>& trains) {
  std::vector<int> v;
  for (const auto& t : trains) v.push_back(ttpack::TopSpeedOfTrain(t));
  return v;
}

// The derived trains measured against the rules, as ttpack check-distances does.
ttpack::DistanceFigures Measure(const std::vector<ttpack::SourceTrain>& trains, const ttpack::DistanceInputs& in) {
  std::vector<ttpack::MeasuredTrain> measured;
  for (const auto& t : trains) {
    ttpack::MeasuredTrain m{t.numbers.front(), ttpack::TopSpeedOfTrain(t), {}, {}};
    for (std::size_t k = 0; k < t.stops.size(); ++k) {
      m.stops.push_back({t.stops[k].name, t.stops[k].km});
      if (k + 1 < t.stops.size()) m.legMinutes.push_back(ttpack::RunningMinutes(t.stops[k], t.stops[k + 1]));
    }
    measured.push_back(m);
  }
  return ttpack::MeasureDistances(measured, in.coordinates);
}

TEST(Distances, DirectThenShortestPathThenEstimateNeverDecreasing) {
  ttpack::DistanceInputs in;
  OnALine(in);
  // 甲-乙 120 km and 乙-丙 117 km (1.25 and 1.21 times the great circle).
  const ttpack::SourceTrain ref = Train("K1", {At("甲", "08:00", "08:00", 0), At("乙", "09:00", "09:00", 120),
                                             At("丙", "10:00", "10:00", 237)});
  // 500 km in 10 minutes: a defect of the reference, left out.
  const ttpack::SourceTrain broken = Train("D2", {At("丙", "08:00", "08:00", 0), At("丁", "08:10", "08:10", 500)});
  EXPECT_EQ(in.network.ObserveTrains({ref, broken}), 1u);
  const double gc = ttpack::GreatCircleKm({100, 30}, {101, 30});
  EXPECT_NEAR(gc, 96.3, 0.3);

  std::vector<ttpack::SourceTrain> trains = {
      Train("G1", {At("甲", "07:00", "07:00"), At("乙", "07:40", "07:42"), At("丙", "08:20", "08:20")}),
      // Passes 乙: the path 甲-乙-丙.
      Train("G3", {At("甲", "09:00", "09:00"), At("丙", "10:10", "10:10")}),
      // 丙-丁-戊 is no reference line: estimated.
      Train("G5", {At("乙", "11:00", "11:00"), At("丙", "11:30", "11:32"), At("丁", "12:00", "12:00"),
                 At("戊", "12:30", "12:30")}),
  };
  ttpack::DistanceReport report;
  ttpack::DeriveDistances(trains, TopSpeeds(trains), in, report);

  EXPECT_EQ(Kms(trains[0]), (std::vector<int>{0, 120, 237}));
  EXPECT_EQ(Kms(trains[1]), (std::vector<int>{0, 237}));
  // The factor is the median (by nearest rank, the lower of two) of the
  // known segments' km / great circle: 117 / gc.
  EXPECT_NEAR(report.factors.at(0).factor, 117 / gc, 1e-9);
  EXPECT_EQ(Kms(trains[2]), (std::vector<int>{0, 117, 234, 351}));

  EXPECT_EQ(report.segments, 6u);
  EXPECT_EQ(report.direct, 3u);
  EXPECT_EQ(report.shortestPath, 1u);
  EXPECT_EQ(report.fromCoordinates, 2u);
  EXPECT_EQ(report.trainsKnown, 2u);
  ASSERT_EQ(report.estimatedRuns.size(), 1u);
  EXPECT_EQ(report.estimatedRuns[0].train, "G5");
  EXPECT_EQ(report.estimatedRuns[0].estimated, 2u);
  EXPECT_EQ(report.estimatedRuns[0].estimatedKm, 234);
  const ttpack::DistanceFigures f = Measure(trains, in);
  EXPECT_EQ(f.zero + f.belowStraightLine + f.tooFast + f.tooSlow, 0u) << ttpack::FormatFigures(f, true);
}

// A reference that breaks the rules leaves the network before any path is
// looked for: 2 km between 甲 and 乙 (96 km apart) takes no part in the
// path of a run that passes 乙, and 400 km between 丙 and 丁, more than the
// runs between them could cover, gives way too.
TEST(Distances, ARefusedReferenceIsNotFoundAgainByAPath) {
  ttpack::DistanceInputs in;
  OnALine(in);
  in.network.Observe("甲", "乙", 2);
  in.network.Observe("乙", "丙", 110);
  in.network.Observe("丙", "丁", 400);
  in.network.Observe("丁", "戊", 120);
  in.network.Observe("戊", "己", 0);
  std::vector<ttpack::SourceTrain> trains = {
      Train("D1", {At("甲", "08:00", "08:00"), At("乙", "08:40", "08:40")}),
      Train("D2", {At("甲", "09:00", "09:00"), At("丙", "10:00", "10:00")}),
      Train("D3", {At("丙", "11:00", "11:00"), At("丁", "11:30", "11:30")}),
      Train("D5", {At("丁", "14:00", "14:00"), At("戊", "14:40", "14:40")}),
      Train("D7", {At("乙", "15:00", "15:00"), At("丙", "15:40", "15:40")}),
  };
  ttpack::DistanceReport report;
  ttpack::DeriveDistances(trains, TopSpeeds(trains), in, report);
  // 甲-乙 and 丙-丁 from the great circle times the factor (110 / 96.3, the
  // lower median of 110 and 120), 甲-丙 along them: 110 + 110.
  EXPECT_EQ(Kms(trains[0]), (std::vector<int>{0, 110}));
  EXPECT_EQ(Kms(trains[1]), (std::vector<int>{0, 220}));
  EXPECT_EQ(Kms(trains[2]), (std::vector<int>{0, 110}));
  EXPECT_EQ(Kms(trains[3]), (std::vector<int>{0, 120}));
  EXPECT_EQ(report.referenceShort, 2u);  // 2 km and 0 km
  EXPECT_EQ(report.directRefused, 1u);   // 400 km in 30 minutes
  EXPECT_EQ(in.network.Between("甲", "乙"), 110) << "the derived length, not the reference";
  EXPECT_EQ(in.network.Between("戊", "己"), -1);
  const ttpack::DistanceFigures f = Measure(trains, in);
  EXPECT_EQ(f.zero + f.belowStraightLine + f.tooFast + f.tooSlow, 0u) << ttpack::FormatFigures(f, true);
}

TEST(Distances, OneLengthForEveryRunBetweenTwoStationsUnlessTheirTimesShowTwoLines) {
  ttpack::DistanceInputs in;
  OnALine(in);
  in.network.Observe("丙", "丁", 110);
  std::vector<ttpack::SourceTrain> trains = {
      Train("D1", {At("丙", "08:00", "08:00"), At("丁", "08:40", "08:40")}),
      // A fast and a slow run between 甲 and 乙: one length for both.
      Train("G3", {At("甲", "09:00", "09:00"), At("乙", "09:20", "09:20")}),
      Train("K5", {At("乙", "10:00", "10:00"), At("甲", "11:30", "11:30")}),
      // 庚 and 辛 have no coordinates: 10 minutes at 350 km/h and 1,000
      // minutes at 5 km/h allow no common length.
      Train("G7", {At("庚", "08:00", "08:00"), At("辛", "08:10", "08:10")}),
      Train("K9", {At("庚", "06:00", "06:00"), At("辛", "22:40", "22:40")}),
  };
  ttpack::DistanceReport report;
  ttpack::DeriveDistances(trains, TopSpeeds(trains), in, report);
  EXPECT_EQ(Kms(trains[1]).back(), Kms(trains[2]).back());
  EXPECT_GE(Kms(trains[1]).back(), 95);  // the straight line less 2 km, or more
  const int fast = Kms(trains[3]).back(), slow = Kms(trains[4]).back();
  EXPECT_LE(fast, 350 * 11 / 60);
  EXPECT_GE(slow, (5 * 999 + 59) / 60);
  ASSERT_EQ(report.twoLines.size(), 1u);
  EXPECT_EQ(report.twoLines[0].rfind("庚 - 辛:", 0), 0u) << report.twoLines[0];
  const ttpack::DistanceFigures f = Measure(trains, in);
  EXPECT_EQ(f.zero + f.belowStraightLine + f.tooFast + f.tooSlow, 0u) << ttpack::FormatFigures(f, true);
  EXPECT_EQ(f.severalLengths.size(), 1u);  // 庚 - 辛, the two lines
}

// The measurement of ttpack check-distances on a tiny timetable: each rule
// broken once, one pair with two lengths, one pair of stations whose
// lengths differ on two trains, and coordinates that belong to another
// station of the same name.
TEST(DistanceRules, MeasureEveryRule) {
  std::unordered_map<std::string, ttpack::Coordinates> at;
  const char* names[] = {"甲", "乙", "丙", "丁", "戊"};
  for (int i = 0; i < 5; ++i) at[names[i]] = {100.0 + i, 30.0};
  at["己"] = {130.0, 30.0};  // 2,500 km from its neighbours: another 己
  std::vector<ttpack::MeasuredTrain> trains = {
      {"K1", 160, {{"甲", 0}, {"乙", 0}}, {60}},                            // 0 km
      {"K2", 160, {{"乙", 0}, {"丙", 50}}, {60}},                           // shorter than the straight line
      {"G3", 350, {{"丙", 0}, {"丁", 150}, {"戊", 250}}, {20, 30}},         // 150 km in 20 minutes
      {"K4", 160, {{"丁", 0}, {"戊", 100}, {"己", 200}}, {1500, 60}},       // 5 km/h over 1,500 minutes is 125 km
      {"K5", 160, {{"丙", 0}, {"丁", 100}, {"戊", 300}}, {60, 60}},         // 丁-戊 100 and 200 km
  };
  const ttpack::DistanceFigures f = ttpack::MeasureDistances(trains, at);
  EXPECT_EQ(f.segments, 8u);
  EXPECT_EQ(f.zero, 1u);
  EXPECT_EQ(f.belowStraightLine, 1u);
  EXPECT_EQ(f.tooFast, 2u);  // G3 丙-丁, K5 丁-戊 (200 km in an hour at 160 km/h)
  EXPECT_EQ(f.tooSlow, 1u);
  EXPECT_EQ(f.faults.size(), 5u);
  EXPECT_EQ(f.droppedCoordinates.size(), 1u);
  EXPECT_EQ(f.droppedCoordinates[0].rfind("己:", 0), 0u) << f.droppedCoordinates[0];
  EXPECT_EQ(f.withoutCoordinates, 1u);  // 戊-己, once 己's are dropped
  // 丙-丁 is run twice, 丁-戊 three times; each at two lengths.
  EXPECT_EQ(f.sharedSegments, 2u);
  EXPECT_EQ(f.severalLengths, (std::vector<std::string>{"丁 - 丙: 100 km (K5) 150 km (G3)",
                                                        "丁 - 戊: 100 km (G3) 200 km (K5)"}));
  // 丙>丁 (150, 100), 丙>戊 (250, 300), 丁>戊 (100, 100, 200) differ by more
  // than 15 % and 20 km; 丁>己 and 戊>己 are served by K4 alone.
  EXPECT_EQ(f.servedPairs, 3u);
  EXPECT_EQ(f.divergingPairs, 3u);
  EXPECT_NE(ttpack::FormatFigures(f, false).find("segments at 0 km: 1\n"), std::string::npos);
}

TEST(DistanceRules, TopSpeedsAndAllowedLengths) {
  EXPECT_EQ(ttpack::TopSpeedKmh("高速动车", "G1"), 350);
  EXPECT_EQ(ttpack::TopSpeedKmh("动车组", "G54"), 350);  // a G train of the 动车 class
  EXPECT_EQ(ttpack::TopSpeedKmh("城际动车", "C1"), 250);
  EXPECT_EQ(ttpack::TopSpeedKmh("动车组", "D1"), 250);
  EXPECT_EQ(ttpack::TopSpeedKmh("直达特快", "Z1"), 160);
  EXPECT_EQ(ttpack::TopSpeedKmh("市郊列车", "S1"), 160);
  // 60 minutes at 160 km/h with a minute's margin: 162 km; 5 km/h over
  // 59 minutes: 5 km; the straight line less 2 km.
  const ttpack::KmSpan s = ttpack::AllowedKm(60, 160, 96.3);
  EXPECT_EQ(s.low, 95);
  EXPECT_EQ(s.high, 162);
  EXPECT_EQ(ttpack::AllowedKm(0, 350, -1).high, 5);
  EXPECT_EQ(ttpack::AllowedKm(0, 350, -1).low, 1);
  EXPECT_EQ(ttpack::AllowedKm(121, 160, -1).low, 10);
  EXPECT_TRUE(ttpack::Intersect({10, 20}, {21, 30}).Empty());
}

// ---------------------------------------------------------------------------
// Pinyin initials

TEST(Pinyin, InitialsOfStationNames) {
  struct Case {
    const char* name;
    const char* initials;
  };
  const Case cases[] = {
      {"北京南", "BJN"},  {"长春", "CC"},       {"重庆北", "CQB"},      {"厦门北", "XMB"},
      {"柴沟堡", "CGP"},  {"三十里堡", "SSLP"}, {"乌鲁木齐南", "WLMQN"}, {"齐哈日格图", "QHRGT"},
      {"乌鲁木齐南站", "WLMQN"},
  };
  for (const Case& c : cases) EXPECT_EQ(ttpack::MakeInitials(c.name).value_or("?"), c.initials) << c.name;
  EXPECT_EQ(ttpack::MakeInitials("北京㐀"), std::nullopt) << "a character outside GBK";
  EXPECT_EQ(ttpack::MakeInitials(""), std::nullopt);
}

}  // namespace
