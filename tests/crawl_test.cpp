// The reader of the ticketing service's stop-list answers (a crawl), its
// JSON and archive readers, the derivation of distances and the pinyin
// initials the importer makes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_util.h"
#include "tools/ttpack/archive.h"
#include "tools/ttpack/crawl.h"
#include "tools/ttpack/distances.h"
#include "tools/ttpack/importer.h"
#include "tools/ttpack/json.h"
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
  const ttpack::JsonValue v = ttpack::ParseJson(
      "\xEF\xBB\xBF {\"a\": [1, -2.5e3, true, null, \"x\\u00e9\\ud83d\\ude00\\\"\\n\"], \"b\": {}, \"a\": 0}");
  ASSERT_TRUE(v.IsObject());
  const ttpack::JsonValue* a = v.Find("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Items().size(), 5u);
  EXPECT_EQ(a->Items()[0].Text(), "1");
  EXPECT_EQ(a->Items()[1].Text(), "-2.5e3");
  EXPECT_EQ(a->Items()[2].Text(), "true");
  EXPECT_EQ(a->Items()[3].kind(), ttpack::JsonValue::Kind::kNull);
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
  for (const char* c : cases) EXPECT_THROW(ttpack::ParseJson(c), ttpack::JsonError) << c;
  EXPECT_THROW(ttpack::ParseJson(std::string(100, '[') + std::string(100, ']')), ttpack::JsonError) << "depth";
  EXPECT_NO_THROW(ttpack::ParseJson(std::string(60, '[') + std::string(60, ']')));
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
// of longitude apart (96.5 km on the great circle); the reference trains
// run 甲-乙 120 km and 乙-丙 117 km (1.25 and 1.21 times the great circle).

ttpack::SourceStop At(const std::string& name, const std::string& arr, const std::string& dep, int km = -1) {
  ttpack::SourceStop s;
  s.name = name;
  s.arrive = arr;
  s.depart = dep;
  s.km = km;
  return s;
}

TEST(Distances, DirectThenShortestPathThenEstimateNeverDecreasing) {
  ttpack::DistanceInputs in;
  ttpack::SourceTrain ref;
  ref.stops = {At("甲", "08:00", "08:00", 0), At("乙", "09:00", "09:00", 120), At("丙", "10:00", "10:00", 237)};
  ttpack::SourceTrain broken;  // 500 km in 10 minutes: a defect of the reference, left out
  broken.stops = {At("丙", "08:00", "08:00", 0), At("丁", "08:10", "08:10", 500)};
  EXPECT_EQ(in.network.ObserveTrains({ref, broken}), 1u);
  EXPECT_EQ(in.network.Between("丙", "丁"), -1);
  const char* names[] = {"甲", "乙", "丙", "丁", "戊"};
  for (int i = 0; i < 5; ++i) in.coordinates[names[i]] = {100.0 + i, 30.0};
  const double gc = ttpack::GreatCircleKm({100, 30}, {101, 30});
  EXPECT_NEAR(gc, 96.3, 0.3);

  ttpack::SourceTrain direct, skipping, newLine;
  direct.numbers = {"G1"};
  direct.stops = {At("甲", "07:00", "07:00"), At("乙", "07:40", "07:42"), At("丙", "08:20", "08:20")};
  skipping.numbers = {"G3"};  // passes 乙: the path 甲-乙-丙
  skipping.stops = {At("甲", "09:00", "09:00"), At("丙", "10:10", "10:10")};
  newLine.numbers = {"G5"};  // 丙-丁-戊 is no reference line: estimated
  newLine.stops = {At("乙", "11:00", "11:00"), At("丙", "11:30", "11:32"), At("丁", "12:00", "12:00"),
                   At("戊", "12:30", "12:30")};
  std::vector<ttpack::SourceTrain> trains = {direct, skipping, newLine};
  ttpack::DistanceReport report;
  ttpack::DeriveDistances(trains, in, report);

  auto kms = [](const ttpack::SourceTrain& t) {
    std::vector<int> v;
    for (const auto& s : t.stops) v.push_back(s.km);
    return v;
  };
  EXPECT_EQ(kms(trains[0]), (std::vector<int>{0, 120, 237}));
  EXPECT_EQ(kms(trains[1]), (std::vector<int>{0, 237}));
  // The factor is the median (by nearest rank, the lower of two) of the
  // known segments' km / great circle: 117 / gc.
  EXPECT_NEAR(report.factors.at(0).factor, 117 / gc, 1e-9);
  const int estimate = 117;
  EXPECT_EQ(kms(trains[2]), (std::vector<int>{0, 117, 117 + estimate, 117 + 2 * estimate}));
  for (const auto& t : trains)
    for (std::size_t k = 1; k < t.stops.size(); ++k) EXPECT_GE(t.stops[k].km, t.stops[k - 1].km);

  EXPECT_EQ(report.segments, 6u);
  EXPECT_EQ(report.direct, 3u);
  EXPECT_EQ(report.shortestPath, 1u);
  EXPECT_EQ(report.fromCoordinates, 2u);
  EXPECT_EQ(report.trainsKnown, 2u);
  ASSERT_EQ(report.estimatedRuns.size(), 1u);
  EXPECT_EQ(report.estimatedRuns[0].train, "G5");
  EXPECT_EQ(report.estimatedRuns[0].estimated, 2u);
  EXPECT_EQ(report.estimatedRuns[0].estimatedKm, 2 * estimate);
}

TEST(Distances, ImplausibleShortestPathsAndCoordinatesGiveWayToTheRunningTime) {
  ttpack::DistanceInputs in;
  // A long way round between 甲 and 乙: 300 km, 1.5 degrees apart.
  in.network.Observe("甲", "丙", 150);
  in.network.Observe("丙", "乙", 150);
  in.network.Observe("乙", "丁", 100);
  in.coordinates["甲"] = {100.0, 30.0};
  in.coordinates["乙"] = {101.5, 30.0};
  in.coordinates["丁"] = {102.5, 30.0};
  in.coordinates["戊"] = {120.0, 30.0};  // another station of the same name, far away
  ttpack::SourceTrain t, known;
  t.numbers = {"D9"};
  t.trainClass = "动车";
  t.stops = {At("甲", "08:00", "08:00"), At("乙", "08:50", "08:52"), At("戊", "09:22", "09:22")};
  known.numbers = {"D11"};
  known.trainClass = "动车";
  known.stops = {At("乙", "10:00", "10:00"), At("丁", "10:30", "10:30")};  // 100 km in 30 minutes
  std::vector<ttpack::SourceTrain> trains = {t, known};
  ttpack::DistanceReport report;
  ttpack::DeriveDistances(trains, in, report);
  EXPECT_EQ(report.pathsRefused, 1u);
  EXPECT_EQ(report.fromCoordinates, 1u);  // 甲-乙 by the great circle
  EXPECT_EQ(report.fromRunningTime, 1u);  // 乙-戊: 1,700 km in 30 minutes cannot be
  EXPECT_EQ(trains[0].stops[2].km - trains[0].stops[1].km, 100) << "30 minutes at the 100 km per 30 minutes known";
  EXPECT_EQ(report.withoutCoordinates, (std::vector<std::string>{"乙 (coordinates too far apart)",
                                                                  "戊 (coordinates too far apart)"}));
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
