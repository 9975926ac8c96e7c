// The importer of the national timetable: merging, naming, stop lists,
// distances, the station table, fares through the whole text, and the
// refusal of every broken rule.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/parser.h"
#include "timetable/places.h"
#include "timetable/resource.h"
#include "tools/ttpack/importer.h"
#include "tools/ttpack/place_list.h"

using testutil::G;
using testutil::U;

namespace {

// Returns a gtest assertion result, so a failure prints both the text searched and the missing
// piece.
testing::AssertionResult Holds(const std::string& text, const std::string& piece) {
  if (text.find(piece) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << text << "\" lacks \"" << piece << "\"";
}

// ---------------------------------------------------------------------------
// Small source data written in the test.

struct StopRow {
  // Every field is kept as text because it is written verbatim into the tab-separated source; a km
  // of "-1" marks an unknown distance in the filling test.
  std::string key;
  std::string numbers;
  std::string station;
  std::string arrive;
  std::string depart;
  std::string km;
  std::string seq;  // empty: counted per key from 1
};

struct Station {
  std::string name;
  std::string initials;
};

// Builds the importer's source files as tab-separated text with their header lines, so each test
// states only the rows it needs.
struct Source {
  std::vector<StopRow> rows;
  std::vector<Station> current;  // the current station list, in its order
  std::vector<Station> all;      // the full station table
  std::vector<std::string> segments;  // "a\tb\tkm"
  std::string places;                 // places.tsv rows "place\tkind\tcode\tstation\twhy", one a line
  std::string placeOverrides;         // rows "action\tplace\tstation\tnote"
  std::string renamed;                // rows "old\tnew"
  // Default limits unless a refusal case lowers one.
  ttpack::ImportLimits limits;

  // Writes each row with arrive_day and depart_day of 0, including the train that runs past
  // midnight.
  ttpack::SourceData Data() const {
    ttpack::SourceData d;
    d.trains = "train_key\ttrain_numbers\tseq\tstation\tarrive\tdepart\tkm\tarrive_day\tdepart_day\n";
    std::string lastKey;
    int seq = 0;
    for (const StopRow& r : rows) {
      // The count restarts at 1 whenever the key changes from the previous row, so it counts
      // consecutive rows only: keys K1, K1, K1, G2, G2 get 1, 2, 3, 1, 2.
      seq = r.key == lastKey ? seq + 1 : 1;
      lastKey = r.key;
      d.trains += r.key + '\t' + r.numbers + '\t' + (r.seq.empty() ? std::to_string(seq) : r.seq) + '\t' + r.station +
                  '\t' + r.arrive + '\t' + r.depart + '\t' + r.km + "\t0\t0\n";
    }
    d.stationOrder = "name\tpinyin_initials\ttelecode\n";
    for (const Station& s : current) d.stationOrder += s.name + '\t' + s.initials + "\tXXX\n";
    d.stations = "name\tpinyin_initials\ttelecode\tpinyin\n";
    for (const Station& s : all) d.stations += s.name + '\t' + s.initials + "\tXXX\t\n";
    d.segments = "station_a\tstation_b\tkm\n";
    for (const std::string& s : segments) d.segments += s + '\n';
    // The optional files are set only when a test gives rows, and are left empty otherwise.
    if (!places.empty()) d.places = "place\tkind\tcity_code\tstation\twhy\n" + places;
    if (!placeOverrides.empty()) d.placeOverrides = "action\tplace\tstation\tnote\n" + placeOverrides;
    if (!renamed.empty()) d.renamed = "old_name_in_trains\tname_in_2026_list\n" + renamed;
    return d;
  }

  // All options but the limits keep their defaults, including the version text and base date that
  // TextParsesBack checks.
  ttpack::ImportResult Import() const {
    ttpack::ImportOptions o;
    o.limits = limits;
    return ttpack::ImportTimetable(Data(), o);
  }
};

// One train per call: stations with arrival, departure and km.
void AddTrain(Source& s, const std::string& key, const std::string& numbers,
              const std::vector<std::vector<std::string>>& stops) {
  // Each stop is {station, arrive, depart, km}; seq stays empty, so consecutive calls with one key
  // keep counting.
  for (const auto& st : stops) s.rows.push_back({key, numbers, st[0], st[1], st[2], st[3], ""});
}

// Splits on each single blank: "a b" gives {"a", "b"}, two blanks in a row give an empty token,
// and an empty string gives one empty token.
std::vector<std::string> Tokens(const std::string& stops) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t p = stops.find(' ', start);
    out.push_back(stops.substr(start, p - start));
    if (p == std::string::npos) return out;
    start = p + 1;
  }
}

std::vector<std::string> Numbers(const ttpack::BuiltTimetable& t) {
  std::vector<std::string> out;
  for (const auto& r : t.trains) out.push_back(r.number);
  return out;
}

// Fare set of the stop pair (i, j) of a parsed train, as the program looks it up.
std::vector<std::string> FaresOf(const tt::TimetableDb& db, const tt::TrainRow& t, std::size_t i, std::size_t j) {
  const std::size_t n = Tokens(t.stops).size() / 4;
  std::size_t k = j - i;
  for (std::size_t x = 0; x < i; ++x) k += n - 1 - x;
  const std::size_t l = std::stoul(t.fareKeys.substr(5 * (k - 1), 5));
  return {db.fares[4 * l], db.fares[4 * l + 1], db.fares[4 * l + 2], db.fares[4 * l + 3]};
}

// A plain dataset every station of which has initials.
Source Base() {
  Source s;
  s.current = {{"北京", "BJ"}, {"天津", "TJ"}, {"济南", "JN"}, {"上海", "SH"}, {"南京", "NJ"}};
  AddTrain(s, "K1", "K1", {{"北京", "", "08:00", "0"}, {"天津", "09:30", "09:35", "137"}, {"济南", "12:00", "", "497"}});
  AddTrain(s, "G2", "G2", {{"上海", "", "07:00", "0"}, {"南京", "08:10", "", "301"}});
  return s;
}

// ---------------------------------------------------------------------------

TEST(Importer, MergesTrainsWithEqualStopListsInSourceOrder) {
  Source s;
  s.current = {{"大连北", "DLB"}, {"北京", "BJ"}, {"天津", "TJ"}, {"甲", "J"}, {"乙", "Y"}};
  AddTrain(s, "D31", "D31", {{"大连北", "", "09:21", "0"}, {"北京", "15:12", "", "873"}});
  AddTrain(s, "K1", "K1", {{"北京", "", "08:00", "0"}, {"天津", "09:30", "", "137"}});
  // Same stations and times as D31, other distances: merged, D31's kept.
  AddTrain(s, "D34", "D34", {{"大连北", "", "09:21", "0"}, {"北京", "15:12", "", "880"}});
  AddTrain(s, "D7165", "D7165", {{"甲", "", "10:00", "0"}, {"乙", "10:30", "", "40"}});
  // Same stations as K1 at another time: a train of its own.
  AddTrain(s, "K2", "K2", {{"北京", "", "18:00", "0"}, {"天津", "19:30", "", "137"}});
  // A second source row of the same number and stops adds no number.
  AddTrain(s, "D7165#2", "D7165", {{"甲", "", "10:00", "0"}, {"乙", "10:30", "", "40"}});
  // The arrival of the origin left empty or given: the same stop list.
  AddTrain(s, "D7166", "D7166", {{"甲", "10:00", "10:00", "0"}, {"乙", "10:30", "10:30", "40"}});

  ttpack::ImportResult r = s.Import();
  EXPECT_EQ(Numbers(r.timetable), (std::vector<std::string>{"D31/D34", "K1", "D7165/D7166", "K2"}));
  // The origin's departure is copied into its arrival and the terminus's arrival into its
  // departure; the distance is D31's 873, not D34's 880.
  EXPECT_EQ(r.timetable.trains[0].stops, G("大连北 09:21 09:21 0 北京 15:12 15:12 873"));
  EXPECT_EQ(r.report.sourceTrains, 7u);
  EXPECT_EQ(r.report.numbers, 6u);
  EXPECT_EQ(r.report.mergedRows, 2u);
}

// 上海虹桥 is written as its internal name 上海东, the G train is typed 高速动车 and the K train 快速.
TEST(Importer, WritesStopListsWithTimesAtBothEndsAndDistancesAsGiven) {
  Source s;
  s.current = {{"北京南", "BJN"}, {"济南西", "JNX"}, {"南京南", "NJN"}, {"上海虹桥", "SHHQ"}};
  AddTrain(s, "G1", "G1",
           {{"北京南", "", "09:00", "0"},
            {"济南西", "10:22", "10:24", "406"},
            {"南京南", "12:24", "12:26", "1023"},
            {"上海虹桥", "13:28", "", "1318"}});
  // Distances going down along the train are fare distances: kept.
  AddTrain(s, "K9", "K9", {{"南京南", "", "23:50", "0"}, {"上海虹桥", "00:20", "00:30", "300"}, {"济南西", "05:00", "", "290"}});
  ttpack::ImportResult r = s.Import();
  ASSERT_EQ(r.timetable.trains.size(), 2u);
  const tt::TrainRow& g1 = r.timetable.trains[0];
  EXPECT_EQ(g1.stops, G("北京南 09:00 09:00 0 济南西 10:22 10:24 406 南京南 12:24 12:26 1023 上海东 13:28 13:28 1318"));
  EXPECT_EQ(g1.type, G("高速动车"));
  EXPECT_EQ(g1.days, "Q");
  // Four stops give 4·3/2 = 6 stop pairs of 5 digits each, 30 in all.
  EXPECT_EQ(g1.fareKeys.size(), 5u * 4 * 3 / 2);
  EXPECT_EQ(r.timetable.trains[1].stops, G("南京南 23:50 23:50 0 上海东 00:20 00:30 300 济南西 05:00 05:00 290"));
  EXPECT_EQ(r.timetable.trains[1].type, G("快速"));
}

// The eleven stations are given only in the full table with placeholder initials. The stop list
// must hold each internal name, and the station table only the display names.
TEST(Importer, StoresTheElevenStationsUnderTheirInternalNames) {
  struct Pair {
    const char* display;
    const char* internal;
  };
  const Pair pairs[] = {{"汉口", "武汉西"},     {"武昌", "武汉南"},     {"洛阳龙门", "洛阳南"},
                        {"上海虹桥", "上海东"}, {"苏州新区", "苏州西"}, {"苏州园区", "苏州东"},
                        {"无锡新区", "无锡南"}, {"泰安", "泰山西"},     {"厦门高崎", "厦门西"},
                        {"咸阳秦都", "咸阳西"}, {"平遥古城", "平遥东"}};
  Source s;
  std::vector<std::vector<std::string>> stops;
  int minute = 0;
  for (const Pair& p : pairs) {
    s.all.push_back({p.display, "X"});
    // Six bytes fit "hh:mm" and its terminator; stops run every 20 minutes from 08:00 to 11:20, at
    // twice the minute count in km.
    char t[6];
    std::snprintf(t, sizeof t, "%02d:%02d", 8 + minute / 60, minute % 60);
    stops.push_back({p.display, t, t, std::to_string(minute * 2)});
    minute += 20;
  }
  AddTrain(s, "K7", "K7", stops);
  ttpack::ImportResult r = s.Import();

  const std::vector<std::string> tok = Tokens(r.timetable.trains[0].stops);
  ASSERT_EQ(tok.size(), 4 * std::size(pairs));
  std::set<std::string> tableNames;
  for (const auto& st : r.timetable.stations) tableNames.insert(st.name);
  for (std::size_t k = 0; k < std::size(pairs); ++k) {
    EXPECT_EQ(tok[4 * k], G(pairs[k].internal)) << pairs[k].display;
    EXPECT_TRUE(tableNames.count(G(pairs[k].display))) << pairs[k].display;
    EXPECT_FALSE(tableNames.count(G(pairs[k].internal))) << pairs[k].internal;
  }
}

// What a traveller most likely means comes first: a city's plain name, then
// its other stations (those the queries widen it to) by the trains calling
// there; cities and single stations by the trains of the whole group.
TEST(Importer, StationTableOrderedByCitiesAndTrains) {
  // 宝鸡 shares the initials BJ with 北京 yet sorts by its own group, so the order follows train
  // counts rather than initials. Within 北京's group the plain name leads, then 北京南 (3 trains), 北京西
  // (2) and 北京东 (1).
  Source s;
  s.current = {{"宝鸡", "BJ"},   {"北京东", "BJD"}, {"北京朝阳", "BJCY"}, {"上海", "SH"},
               {"北京", "BJ"},   {"北京南", "BJN"}, {"北京西", "BJX"},    {"上海虹桥", "SHHQ"}};
  int hour = 6;
  auto run = [&](const std::string& key, const std::string& from, const std::string& to) {
    const std::string h = std::to_string(++hour);
    // Departure hours run 07 to 14, zero-padded to hh:mm.
    AddTrain(s, key, key, {{from, "", (h.size() < 2 ? "0" : "") + h + ":00", "0"}, {to, "23:00", "", "900"}});
  };
  run("T1", "北京西", "宝鸡");
  run("G1", "北京南", "上海虹桥");
  run("G3", "北京南", "上海虹桥");
  run("G5", "北京南", "上海虹桥");
  run("K1", "北京西", "上海");
  run("K3", "北京东", "宝鸡");
  run("T7", "北京", "上海");
  run("D9", "北京朝阳", "宝鸡");
  ttpack::ImportResult r = s.Import();
  std::vector<std::string> order;
  for (const auto& st : r.timetable.stations) order.push_back(U(st.name));
  // 北京's group: 7 trains; 上海 (上海虹桥 is stored as 上海东): 5; 宝鸡: 3; 北京朝阳: 1.
  EXPECT_EQ(order, (std::vector<std::string>{"北京", "北京南", "北京西", "北京东", "上海", "上海虹桥", "宝鸡", "北京朝阳"}));
}

TEST(Importer, InitialsFromTheCurrentListOrMadeAndChecked) {
  Source s;
  s.current = {{"上海", "SH"}, {"宋", "SON"}, {"天津", "tj"}};
  s.all = {{"余杭", "YH"}, {"普湾", ""}};
  AddTrain(s, "K3", "K3",
           {{"余杭", "", "08:00", "0"}, {"天津", "09:00", "09:05", "60"}, {"普湾", "10:00", "10:05", "120"},
            {"宋", "10:30", "10:35", "150"}, {"长春南", "11:00", "", "180"}});
  ttpack::ImportResult r = s.Import();
  std::set<std::string> rows;
  for (const auto& st : r.timetable.stations) rows.insert(U(st.name) + " " + st.code);
  EXPECT_EQ(rows, (std::set<std::string>{"余杭 YH", "天津 TJ", "普湾 PW", "宋 SON", "长春南 CCN"}));
  EXPECT_EQ(std::set<std::string>(r.report.initialsMade.begin(), r.report.initialsMade.end()),
            (std::set<std::string>{"余杭 YH", "普湾 PW", "长春南 CCN"}));
  EXPECT_EQ(r.report.initialsChecked, 2u);
  ASSERT_EQ(r.report.initialsMismatches.size(), 1u);
  EXPECT_EQ(r.report.initialsMismatches[0].station, "宋");
  EXPECT_EQ(r.report.initialsMismatches[0].listed, "SON");
  EXPECT_EQ(r.report.initialsMismatches[0].made, "S");
  EXPECT_TRUE(Holds(ttpack::FormatReport(r), "2 stations, 1 agree (50.00 %); mismatches: 1\n  宋 SON/S\n"));
}

// A source that calls a station by one of the internal names (咸阳西, the
// 2019 咸阳秦都) means the station the program shows under the display name.
TEST(Importer, AStationCalledByAnInternalNameIsThatStation) {
  // Base has two trains, so D5 and D7 are trains[2] and [3]; both stops store 咸阳西, and one table
  // row shows 咸阳秦都.
  Source s = Base();
  AddTrain(s, "D5", "D5", {{"咸阳西", "", "08:00", "0"}, {"北京", "18:00", "", "1200"}});
  AddTrain(s, "D7", "D7", {{"咸阳秦都", "", "09:00", "0"}, {"北京", "19:00", "", "1200"}});
  ttpack::ImportResult r = s.Import();
  EXPECT_EQ(Tokens(r.timetable.trains[2].stops)[0], G("咸阳西"));
  EXPECT_EQ(Tokens(r.timetable.trains[3].stops)[0], G("咸阳西"));
  std::size_t rows = 0;
  for (const auto& st : r.timetable.stations) {
    EXPECT_NE(st.name, G("咸阳西"));
    rows += st.name == G("咸阳秦都");
  }
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(r.report.internalNamed, std::vector<std::string>{"咸阳西 (shown as 咸阳秦都)"});
}

// The same station, now in today's list under the internal name, is that
// station: shown and typed as it is.
TEST(Importer, AStationOfTodaysListUnderAnInternalNameKeepsIt) {
  // Listing 咸阳西 in today's list keeps it as its own name throughout, and no internal-name mapping
  // is reported.
  Source s = Base();
  s.current.push_back({"咸阳西", "XYX"});
  AddTrain(s, "D5", "D5", {{"咸阳西", "", "08:00", "0"}, {"北京", "18:00", "", "1200"}});
  ttpack::ImportResult r = s.Import();
  EXPECT_EQ(Tokens(r.timetable.trains[2].stops)[0], G("咸阳西"));
  std::set<std::string> names;
  for (const auto& st : r.timetable.stations) names.insert(U(st.name));
  EXPECT_TRUE(names.count("咸阳西"));
  EXPECT_FALSE(names.count("咸阳秦都"));
  EXPECT_EQ(r.report.ownNamed, std::vector<std::string>{"咸阳西"});
  EXPECT_TRUE(r.report.internalNamed.empty());
  // The loader shows it under its own name too.
  tt::TimetableDb db;
  // Round trip through the text and the program's parser.
  tt::ParseTimetableText(ttpack::TimetableText(r.timetable), db);
  EXPECT_EQ(U(tt::DisplayStationName(db, G("咸阳西"))), "咸阳西");
}

// The place list on the stations of the timetable: listed stations the
// timetable calls otherwise (咸阳西 is 咸阳秦都 there, 临平南 was 余杭) are
// found, the others left out; the places travel in the text and group the
// station table.
TEST(Importer, PlacesOnTheTimetablesStations) {
  // 北京南 and 上海虹桥 call at no train, so they are left out, and 上海 disappears as a place. 清河 joins 北京
  // by the override, 咸阳西 matches the 咸阳秦都 stop, and 余杭 is found through the rename to 临平南. Of the
  // eight rows, 3 + 2 + 2 = 7 stations remain.
  Source s;
  s.current = {{"宝鸡", "BJ"}, {"北京", "BJ"}, {"北京朝阳", "BJCY"}, {"清河", "QH"}, {"咸阳", "XY"},
               {"杭州东", "HZD"}};
  s.all = {{"咸阳秦都", "XYQD"}, {"余杭", "YH"}};
  AddTrain(s, "K1", "K1", {{"北京朝阳", "", "08:00", "0"}, {"清河", "08:20", "08:22", "20"}, {"宝鸡", "20:00", "", "1200"}});
  AddTrain(s, "K3", "K3", {{"宝鸡", "", "08:00", "0"}, {"咸阳秦都", "10:00", "", "160"}});
  AddTrain(s, "K5", "K5", {{"宝鸡", "", "09:00", "0"}, {"咸阳", "11:00", "", "170"}});
  AddTrain(s, "K7", "K7", {{"北京", "", "09:00", "0"}, {"宝鸡", "21:00", "", "1200"}});
  AddTrain(s, "K9", "K9", {{"余杭", "", "09:00", "0"}, {"杭州东", "09:20", "", "20"}});
  s.places =
      "北京\tcity\t0357\t北京\tname\n北京\tcity\t0357\t北京朝阳\tname\n北京\tcity\t0357\t北京南\tname\n"
      "咸阳\tcity\t2004\t咸阳\tname\n咸阳\tcity\t2004\t咸阳西\tname\n"
      "杭州\tcity\t0902\t杭州东\tname\n杭州\tcity\t0902\t临平南\t20.1 km from 杭州东\n"
      "上海\tcity\t0712\t上海虹桥\tname\n";
  s.placeOverrides = "add\t北京\t清河\tno coordinates\n";
  s.renamed = "余杭\t临平南\n";
  const ttpack::ImportResult r = s.Import();
  std::vector<std::string> places;
  for (const ttpack::BuiltPlace& p : r.timetable.places) {
    // The place codes come out as letters (BJ, XY, HZ), not as the city_code column.
    std::string line = U(p.name) + " " + p.code + ":";
    for (const std::string& st : p.stations) line += " " + U(st);
    places.push_back(line);
  }
  // Stations in station-table order; 上海 has none here.
  EXPECT_EQ(places, (std::vector<std::string>{"北京 BJ: 北京 北京朝阳 清河", "咸阳 XY: 咸阳 咸阳秦都",
                                              "杭州 HZ: 杭州东 余杭"}));
  EXPECT_EQ(r.report.places, 3u);
  EXPECT_EQ(r.report.placeStations, 7u);
  EXPECT_EQ(r.report.placeOverrides, std::vector<std::string>{"added 清河 to 北京 (no coordinates)"});
  std::vector<std::string> order;
  for (const auto& st : r.timetable.stations) order.push_back(U(st.name));
  // Groups by their trains: 宝鸡 4, 北京 2 (北京朝阳 and 清河 with it), 咸阳
  // 2 (listed after 北京), 杭州 1; the place's own name first.
  EXPECT_EQ(order, (std::vector<std::string>{"宝鸡", "北京", "北京朝阳", "清河", "咸阳", "咸阳秦都", "杭州东", "余杭"}));

  tt::TimetableDb db;
  tt::ParseTimetableText(ttpack::TimetableText(r.timetable), db);
  ASSERT_EQ(db.places.Places().size(), 3u);
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("清河")), G("北京"));
  // 咸阳秦都 is stored as 咸阳西.
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("咸阳西")), G("咸阳"));

  // A station in two places is an error of the list.
  Source twice = s;
  twice.placeOverrides += "add\t咸阳\t清河\t\n";
  try {
    twice.Import();
    FAIL() << "the import passed";
  } catch (const ttpack::ImportError& e) {
    EXPECT_TRUE(Holds(e.what(), "清河 is in two places, 北京 and 咸阳"));
  }
}

// D1's 平阳 takes 温州南's 300 km plus the 40 km segment: 340. D2's 乙 cannot use its 900 km segment,
// which passes 丙's 100 km, so it takes 0 + 100 · 30/60 = 50. Report stops count from 1.
TEST(Importer, FillsUnknownDistancesAndReportsThem) {
  Source s;
  s.current = {{"杭州东", "HZD"}, {"温州南", "WZN"}, {"平阳", "PY"}, {"福州南", "FZN"}, {"甲", "J"}, {"乙", "Y"}, {"丙", "B"}};
  s.segments = {"温州南\t平阳\t40", "乙\t丙\t900"};
  // From the segment to the previous stop.
  AddTrain(s, "D1", "D1",
           {{"杭州东", "", "08:00", "0"}, {"温州南", "10:00", "10:02", "300"}, {"平阳", "10:20", "10:22", "-1"},
            {"福州南", "12:00", "", "500"}});
  // No usable segment (900 km lies beyond the next stop): by running time,
  // 30 of 60 minutes between 0 and 100 km.
  AddTrain(s, "D2", "D2", {{"甲", "", "10:00", "0"}, {"乙", "10:30", "10:30", "-1"}, {"丙", "11:00", "", "100"}});
  ttpack::ImportResult r = s.Import();
  // Token 11 is the km of the third stop (4·2 + 3), token 7 that of the second (4·1 + 3).
  EXPECT_EQ(Tokens(r.timetable.trains[0].stops)[11], "340");
  EXPECT_EQ(Tokens(r.timetable.trains[1].stops)[7], "50");
  ASSERT_EQ(r.report.filled.size(), 2u);
  EXPECT_EQ(r.report.filled[0].train, "D1");
  EXPECT_EQ(r.report.filled[0].stop, 3u);
  EXPECT_EQ(r.report.filled[0].station, "平阳");
  EXPECT_EQ(r.report.filled[0].km, 340);
  EXPECT_EQ(r.report.filled[1].km, 50);
  EXPECT_TRUE(Holds(ttpack::FormatReport(r), "D1 stop 3 平阳: 340 km"));
}

TEST(Importer, TextParsesBackWithTheReferenceFares) {
  Source s;
  s.current = {{"北京南", "BJN"}, {"济南西", "JNX"}, {"上海虹桥", "SHHQ"}, {"北京", "BJ"}, {"上海", "SH"}};
  AddTrain(s, "G1", "G1",
           {{"北京南", "", "09:00", "0"}, {"济南西", "10:22", "10:24", "406"}, {"上海虹桥", "13:28", "", "1318"}});
  AddTrain(s, "G3", "G3",
           {{"北京南", "", "10:00", "0"}, {"济南西", "11:22", "11:24", "406"}, {"上海虹桥", "14:28", "", "1318"}});
  AddTrain(s, "T109", "T109", {{"北京", "", "19:00", "0"}, {"上海", "09:00", "", "1463"}});
  ttpack::ImportResult r = s.Import();
  const std::string text = ttpack::TimetableText(r.timetable);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "|\r\n") << "the fare stream ends with a separator";

  tt::TimetableDb db;
  tt::ParseCounts c = tt::ParseTimetableText(text, db);
  EXPECT_EQ(db.versionText, "2019.10.17");
  EXPECT_EQ(db.baseDate, "2019-10-17");
  EXPECT_EQ(c.stations, 5u);
  ASSERT_EQ(c.trains, 3u);
  EXPECT_EQ(db.trains[0].stops, r.timetable.trains[0].stops);

  // 北京南 -> 上海虹桥, 1,318 km: 553 / 933 yuan within 2 %.
  std::vector<std::string> g = FaresOf(db, db.trains[0], 0, 2);
  EXPECT_NEAR(std::stod(g[0]), 553.0, 553 * 0.02);
  EXPECT_NEAR(std::stod(g[1]), 933.0, 933 * 0.02);
  EXPECT_EQ(g[2], "");
  EXPECT_EQ(g[3], "");
  // Equal journeys share their fare sets.
  EXPECT_EQ(db.trains[1].fareKeys, db.trains[0].fareKeys);
  // A conventional train of 1,463 km carries sleepers: four fares, rising.
  std::vector<std::string> t = FaresOf(db, db.trains[2], 0, 1);
  EXPECT_LT(std::stod(t[0]), std::stod(t[1]));
  EXPECT_LT(std::stod(t[0]), std::stod(t[2]));
  EXPECT_LT(std::stod(t[1]), std::stod(t[3]));
  // Fare sets are distinct.
  std::set<std::string> sets;
  // i + 3 < size keeps the loop within whole sets of four.
  for (std::size_t i = 0; i + 3 < db.fares.size(); i += 4)
    EXPECT_TRUE(sets.insert(db.fares[i] + '|' + db.fares[i + 1] + '|' + db.fares[i + 2] + '|' + db.fares[i + 3]).second);
}

// ---------------------------------------------------------------------------
// Refusals of broken source data. Each case changes the base data once.

struct SourceCase {
  const char* name;
  std::function<void(Source&)> change;
  std::vector<std::string> message;  // pieces the error message must hold
};

// Failure output and test names show the case by its name.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// One gtest suite, instantiated with a case list below.
class ImporterRefuses : public testing::TestWithParam<SourceCase> {};

// The base data must import cleanly first, so the error can only come from the case's one change.
TEST_P(ImporterRefuses, NamingTheTrainAndStop) {
  Source s = Base();
  ASSERT_NO_THROW(s.Import());
  GetParam().change(s);
  try {
    s.Import();
    FAIL() << "the import passed";
  } catch (const ttpack::ImportError& e) {
    for (const std::string& piece : GetParam().message) EXPECT_TRUE(Holds(e.what(), piece));
  }
}

// Replaces K1's second stop (天津) and lists the new name with initials, so only the name itself
// breaks a rule.
void SetStation(Source& s, const std::string& name, const std::string& initials = "X") {
  s.rows[1].station = name;
  s.all.push_back({name, initials});
}

// Worked numbers: a six-character name is 12 GBK bytes, over 10. Base imports to 5 stations and 2
// trains. With two fare sets allowed, the pairs (1,2) and (1,3) take them, so K1's pair from stop
// 2 to stop 3 is the first one refused. The 16 fare entries are four sets of four.
INSTANTIATE_TEST_SUITE_P(
    Source, ImporterRefuses,
    testing::Values(
        SourceCase{"too_many_stops", [](Source& s) { s.limits.maxStops = 2; },
                   {"train K1, stop 3 (济南)", "more than 2 stops"}},
        SourceCase{"single_stop", [](Source& s) { AddTrain(s, "K9", "K9", {{"北京", "", "08:00", "0"}}); },
                   {"train K9 has a single stop"}},
        SourceCase{"name_over_ten_bytes", [](Source& s) { SetStation(s, "六个字的车站"); },
                   {"train K1, stop 2 (六个字的车站)", "12 GBK bytes"}},
        SourceCase{"name_not_gbk", [](Source& s) { SetStation(s, "天津😀"); },
                   {"train K1, stop 2 (天津😀)", "cannot be written in GBK"}},
        SourceCase{"name_with_hash", [](Source& s) { SetStation(s, "天#津"); },
                   {"train K1, stop 2 (天#津)", "holds \"#\""}},
        SourceCase{"name_with_bar", [](Source& s) { SetStation(s, "天|津"); },
                   {"train K1, stop 2 (天|津)", "holds \"|\""}},
        SourceCase{"name_with_blank", [](Source& s) { SetStation(s, "天 津"); },
                   {"train K1, stop 2 (天 津)", "holds a blank"}},
        SourceCase{"gbk_bytes_with_bar", [](Source& s) { SetStation(s, "红磡"); },
                   {"train K1, stop 2 (红磡)", "would split the record"}},
        SourceCase{"arrival_not_hhmm", [](Source& s) { s.rows[1].arrive = "9:30"; },
                   {"train K1, stop 2 (天津)", "arrival time \"9:30\" is not hh:mm"}},
        SourceCase{"departure_out_of_range", [](Source& s) { s.rows[1].depart = "24:10"; },
                   {"train K1, stop 2 (天津)", "departure time \"24:10\" is not hh:mm"}},
        SourceCase{"no_time", [](Source& s) { s.rows[1].arrive = s.rows[1].depart = ""; },
                   {"train K1, stop 2 (天津)", "neither arrival nor departure"}},
        SourceCase{"km_not_a_number", [](Source& s) { s.rows[2].km = "4x7"; },
                   {"train K1, stop 3 (济南)", "distance \"4x7\""}},
        SourceCase{"seq_going_back", [](Source& s) { s.rows[2].seq = "1"; },
                   {"train K1, stop 3 (济南)", "does not follow"}},
        SourceCase{"no_train_number", [](Source& s) { s.rows[0].numbers = ""; }, {"train K1 has no train number"}},
        SourceCase{"initials_too_long", [](Source& s) { s.current[1].initials = "TIANJN"; },
                   {"station 天津", "\"TIANJN\" are not 1 to 5 letters"}},
        SourceCase{"no_initials", [](Source& s) { SetStation(s, "天Ⅰ", ""); },
                   {"station 天Ⅰ (first at train K1, stop 2 (天Ⅰ))", "no pinyin initials"}},
        SourceCase{"station_capacity", [](Source& s) { s.limits.maxStations = 4; },
                   {"5 stations, the station table holds 4"}},
        SourceCase{"train_capacity", [](Source& s) { s.limits.maxTrains = 1; },
                   {"2 trains, the train table holds 1"}},
        SourceCase{"fare_sets", [](Source& s) { s.limits.maxFareSets = 2; },
                   {"train K1, stop 2 (天津) to stop 3", "more than 2 distinct fare sets"}},
        SourceCase{"fare_entries", [](Source& s) { s.limits.maxFareEntries = 8; },
                   {"16 fare entries, the fare table holds 8"}}),
    [](const testing::TestParamInfo<SourceCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Refusals of a built timetable that breaks a rule of the format.

struct BuiltCase {
  const char* name;
  std::function<void(ttpack::BuiltTimetable&, ttpack::ImportLimits&)> change;
  std::vector<std::string> message;
};

// Failure output and test names show the case by its name.
void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

class ValidationRefuses : public testing::TestWithParam<BuiltCase> {};

// The base timetable must validate under default limits before the change.
TEST_P(ValidationRefuses, NamingWhatIsBroken) {
  ttpack::BuiltTimetable t = Base().Import().timetable;
  ttpack::ImportLimits limits;
  ASSERT_EQ(t.trains[0].number, "K1");
  ASSERT_NO_THROW(ttpack::ValidateTimetable(t, limits));
  GetParam().change(t, limits);
  try {
    ttpack::ValidateTimetable(t, limits);
    FAIL() << "the timetable passed";
  } catch (const ttpack::ImportError& e) {
    for (const std::string& piece : GetParam().message) EXPECT_TRUE(Holds(e.what(), piece));
  }
}

// Replaces the first occurrence only. ASSERT_NE returns from this helper alone, so a missing piece
// records a failure and leaves the timetable unchanged.
void ReplaceIn(std::string& s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  ASSERT_NE(p, std::string::npos) << from;
  s.replace(p, from.size(), to);
}

using Built = ttpack::BuiltTimetable;
using Limits = ttpack::ImportLimits;

// Worked numbers: three stops need 3 pairs × 5 = 15 digits. Offset 10 is the third key, pair
// (2,3), and index 3 lies in the first key, pair (1,2). A stop list of 12 tokens gains a 13th from
// " 1" or from an empty token between two blanks. The first " 137" is 天津's km. Pushing a copy of
// station 1 makes it station 6.
INSTANTIATE_TEST_SUITE_P(
    Built, ValidationRefuses,
    testing::Values(
        BuiltCase{"fare_keys_too_short", [](Built& t, Limits&) { t.trains[0].fareKeys.resize(10); },
                  {"train K1", "fare keys are 10 digits", "3 stops needs exactly 15"}},
        BuiltCase{"fare_keys_too_long", [](Built& t, Limits&) { t.trains[0].fareKeys += "00000"; },
                  {"train K1", "fare keys are 20 digits"}},
        BuiltCase{"fare_key_beyond_table", [](Built& t, Limits&) { t.trains[0].fareKeys.replace(10, 5, "99999"); },
                  {"train K1, stops 2 (天津) to 3 (济南)", "fare key 99999 lies beyond the fare table"}},
        BuiltCase{"fare_key_not_digits", [](Built& t, Limits&) { t.trains[0].fareKeys[3] = 'x'; },
                  {"train K1, stops 1 (北京) to 2 (天津)", "not five digits"}},
        BuiltCase{"stop_list_tokens", [](Built& t, Limits&) { t.trains[0].stops += " 1"; },
                  {"train K1", "13 tokens, not four per stop"}},
        BuiltCase{"stop_list_double_blank", [](Built& t, Limits&) { ReplaceIn(t.trains[0].stops, " 137 ", " 137  "); },
                  {"train K1", "13 tokens, not four per stop"}},
        BuiltCase{"stop_time", [](Built& t, Limits&) { ReplaceIn(t.trains[0].stops, "09:30", "09-30"); },
                  {"train K1, stop 2 (天津)", "arrival time \"09-30\" is not hh:mm"}},
        BuiltCase{"stop_km", [](Built& t, Limits&) { ReplaceIn(t.trains[0].stops, " 137", " -137"); },
                  {"train K1, stop 2 (天津)", "distance \"-137\""}},
        BuiltCase{"stop_name_too_long", [](Built& t, Limits&) { ReplaceIn(t.trains[0].stops, G("天津"), G("六个字的车站")); },
                  {"train K1, stop 2 (六个字的车站)", "12 bytes, at most 10"}},
        BuiltCase{"stop_not_in_station_table",
                  [](Built& t, Limits&) {
                    // Drops 天津's row while K1 still stops there.
                    std::erase_if(t.stations, [](const tt::StationRow& s) { return s.name == G("天津"); });
                  },
                  {"train K1, stop 2 (天津)", "the station table lacks this station"}},
        BuiltCase{"too_many_stops", [](Built&, Limits& l) { l.maxStops = 2; },
                  {"train K1", "3 stops, the stop table holds 2"}},
        BuiltCase{"number_twice", [](Built& t, Limits&) { t.trains[0].number = "K1/K1"; },
                  {"train K1/K1", "number K1 appears twice"}},
        BuiltCase{"number_blank", [](Built& t, Limits&) { t.trains[0].number = "K 1"; },
                  {"train K 1", "train number holds a blank"}},
        BuiltCase{"type_bar", [](Built& t, Limits&) { t.trains[0].type = G("快|速"); },
                  {"train K1", "train type holds \"|\""}},
        BuiltCase{"running_days", [](Built& t, Limits&) { t.trains[0].days = "Q1"; },
                  {"train K1", "running days \"Q1\""}},
        BuiltCase{"station_code_too_long", [](Built& t, Limits&) { t.stations[0].code = "BEIJIN"; },
                  {"station 1 (北京)", "pinyin code \"BEIJIN\""}},
        BuiltCase{"station_name_hash", [](Built& t, Limits&) { t.stations[1].name = G("天#津"); },
                  {"station 2 (天#津)", "name holds \"#\""}},
        BuiltCase{"station_twice", [](Built& t, Limits&) { t.stations.push_back(t.stations[0]); },
                  {"station 6 (北京)", "holds it twice"}},
        BuiltCase{"fare_text_digit_code", [](Built& t, Limits&) { t.fares[1] = "5!3"; },
                  {"fare entry 1 (fare set 0) \"5!3\"", "digit code"}},
        BuiltCase{"fare_text_blank", [](Built& t, Limits&) { t.fares[4] = "1 2"; },
                  {"fare entry 4 (fare set 1)", "holds a blank"}},
        BuiltCase{"fare_entries_not_sets", [](Built& t, Limits&) { t.fares.push_back("1"); },
                  {"not four per fare set"}},
        BuiltCase{"fare_sets_over_key_range",
                  [](Built& t, Limits& l) {
                    // Limits are raised so that only the five-digit key range (100000 sets,
                    // numbered 00000 to 99999) can refuse the 100001 sets.
                    l.maxFareSets = 1000000;
                    l.maxFareEntries = 1000000;
                    t.fares.resize(4 * 100001, "1");
                  },
                  {"100001 fare sets", "address at most 100000"}},
        BuiltCase{"place_station_missing",
                  [](Built& t, Limits&) { t.places.push_back({G("北京"), "BJ", {G("北京"), G("北京南")}}); },
                  {"place \"北京\"", "lacks its station 北京南"}},
        BuiltCase{"place_station_twice",
                  [](Built& t, Limits&) {
                    // 北京 is placed in both places.
                    t.places.push_back({G("北京"), "BJ", {G("北京")}});
                    t.places.push_back({G("京津"), "JJ", {G("天津"), G("北京")}});
                  },
                  {"place \"京津\"", "station 北京 is in another place too"}},
        BuiltCase{"place_name_twice",
                  [](Built& t, Limits&) {
                    t.places.push_back({G("北京"), "BJ", {G("北京")}});
                    t.places.push_back({G("北京"), "BJ", {G("天津")}});
                  },
                  {"place \"北京\"", "two places of this name"}},
        BuiltCase{"place_code", [](Built& t, Limits&) { t.places.push_back({G("北京"), "B1", {G("北京")}}); },
                  {"place \"北京\"", "pinyin code \"B1\""}},
        BuiltCase{"place_name_blank", [](Built& t, Limits&) { t.places.push_back({G("北 京"), "BJ", {G("北京")}}); },
                  {"name holds a blank"}},
        BuiltCase{"version_hash", [](Built& t, Limits&) { t.versionText = "2019#10"; },
                  {"version text holds \"#\""}},
        BuiltCase{"base_date", [](Built& t, Limits&) { t.baseDate = "2019-1-17"; },
                  {"base date \"2019-1-17\""}}),
    [](const testing::TestParamInfo<BuiltCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The real data under data/: the October 2019 trains and the December 2023
// crawl, each with the reference files of the folder.

// Every number once; every stop's km whole and, where `rising`, never going down.
void CheckTrains(const tt::TimetableDb& db, std::size_t expectedNumbers, bool rising) {
  // Each '/'-separated number is counted and put in a set, so the count equalling the set's size
  // means no number repeats. The first km token (index 3) must be 0.
  std::set<std::string> numbers;
  std::size_t numberCount = 0;
  for (const tt::TrainRow& t : db.trains) {
    std::size_t start = 0;
    while (true) {
      std::size_t p = t.number.find('/', start);
      numbers.insert(t.number.substr(start, p - start));
      ++numberCount;
      if (p == std::string::npos) break;
      start = p + 1;
    }
    const std::vector<std::string> tok = Tokens(t.stops);
    long previous = 0;
    for (std::size_t k = 3; k < tok.size(); k += 4) {
      ASSERT_FALSE(tok[k].empty());
      ASSERT_EQ(tok[k].find_first_not_of("0123456789"), std::string::npos) << t.number << " " << tok[k];
      const long km = std::stol(tok[k]);
      if (rising) {
        ASSERT_GE(km, previous) << t.number;
      }
      if (k == 3) {
        ASSERT_EQ(km, 0) << t.number;
      }
      previous = km;
    }
  }
  EXPECT_EQ(numbers.size(), expectedNumbers);
  EXPECT_EQ(numberCount, numbers.size());
}

// Expects 10139 numbers on 8049 trains, since merged trains carry several numbers.
TEST(ImporterRealData, BuildsThe2019Timetable) {
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(WEXUR_SOURCE_DIR "/data", "trains-2019.tsv");
  const ttpack::ImportResult r = ttpack::ImportTimetable(ttpack::ReadSourceData(paths));
  const std::string text = ttpack::TimetableText(r.timetable);

  tt::TimetableDb db;
  const tt::ParseCounts c = tt::ParseTimetableText(text, db);
  EXPECT_EQ(c.trains, 8049u);
  EXPECT_EQ(c.stations, 3016u);
  EXPECT_EQ(db.versionText, "2019.10.17");
  EXPECT_EQ(r.report.sourceTrains, 10146u);
  EXPECT_EQ(r.report.filled.size(), 109u);
  CheckTrains(db, 10139u, false);
  // The packed resource must stay under 4 MiB.
  EXPECT_LT(tt::PackResource(text).size(), 4u * 1024 * 1024);

  // The build's 2019 resource holds the same text.
  std::ifstream in(WEXUR_2019_RES, std::ios::binary);
  ASSERT_TRUE(in) << WEXUR_2019_RES;
  EXPECT_EQ(tt::UnpackResource(std::string(std::istreambuf_iterator<char>(in), {})), text);
}

TEST(ImporterRealData, BuildsThe2023TimetableFromTheCrawl) {
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(WEXUR_SOURCE_DIR "/data", "crawl-2023-12-15.tar.xz");
  ttpack::ImportOptions options;
  options.versionText = "2023.12.15";
  options.baseDate = "2023-12-15";
  const ttpack::ImportResult r = ttpack::ImportTimetable(ttpack::ReadSourceData(paths), options);
  const std::string text = ttpack::TimetableText(r.timetable);

  tt::TimetableDb db;
  const tt::ParseCounts c = tt::ParseTimetableText(text, db);
  // 10,476 runs: one of a single stop is no train, six repeat an earlier
  // run's stops and times under other numbers and join its train.
  EXPECT_EQ(r.report.sourceTrains, 10476u);
  EXPECT_EQ(r.report.sourceStops, 95461u);
  EXPECT_EQ(r.report.crawlReport.skipped.size(), 1u);
  EXPECT_EQ(r.report.mergedRuns.size(), 6u);
  // 10476 − 1 − 6 = 10469 trains.
  EXPECT_EQ(c.trains, 10476u - 1 - 6);
  EXPECT_EQ(c.stations, 3160u);  // 3,173 names less the 13 written with blanks
  EXPECT_EQ(r.report.crawlReport.repairedNames.size(), 13u);
  // Nine runs whose stops do not reach the ends the answer names (G7568
  // starts at 苍南 but its stops begin at 杭州东).
  EXPECT_EQ(r.report.crawlReport.cutShort.size(), 9u);
  EXPECT_TRUE(Holds(ttpack::FormatReport(r), "G7568 (utf8/G/5j000G756890.json): runs 苍南 -> 南京南, its stops 杭州东"));
  // 咸阳西 is a station of today's list; the places carry 成都 and 重庆.
  EXPECT_EQ(r.report.ownNamed, std::vector<std::string>{"咸阳西"});
  EXPECT_NE(db.places.Find(G("成都")), nullptr);
  EXPECT_NE(db.places.Find(G("重庆")), nullptr);
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("北京朝阳")), G("北京"));
  EXPECT_EQ(tt::PlaceNameOfStation(db, G("清河")), G("北京"));
  EXPECT_EQ(db.versionText, "2023.12.15");
  EXPECT_EQ(db.baseDate, "2023-12-15");
  CheckTrains(db, 13437u, true);

  // Distances: about three quarters straight from the 2019 trains, a fifth
  // estimated; the estimate's error measured on held-out known segments.
  const ttpack::DistanceReport& d = r.report.distances;
  // A run of s stops has s − 1 segments, so all runs together have stops minus runs: 95461 − 10476
  // = 84985.
  EXPECT_EQ(d.segments, 95461u - 10476u);
  EXPECT_GT(d.direct, d.segments * 7 / 10);
  // Each segment's distance comes from exactly one of the four sources.
  EXPECT_EQ(d.direct + d.shortestPath + d.fromCoordinates + d.fromRunningTime, d.segments);
  EXPECT_GT(d.heldOut, 500u);
  EXPECT_LT(d.perClass ? d.medianErrorPerClass : d.medianErrorGlobal, 10.0);
  EXPECT_EQ(d.estimatedRuns.size() + d.trainsKnown, d.trains);
  EXPECT_TRUE(Holds(ttpack::FormatReport(r), "error of the estimate, measured on "));
  // Initials: the importer's agree with the current list for 99 % or more.
  EXPECT_GE(r.report.initialsChecked - r.report.initialsMismatches.size(), r.report.initialsChecked * 99 / 100);
  EXPECT_GT(r.report.initialsMade.size(), 400u);
  // Every segment keeps the rules of distances.
  const ttpack::DistanceFigures& f = r.report.distanceFigures;
  EXPECT_EQ(f.zero + f.belowStraightLine + f.tooFast + f.tooSlow, 0u) << ttpack::FormatFigures(f, true);
  EXPECT_EQ(f.severalLengths.size(), d.twoLines.size());

  // Typing bj offers 北京 first, then 北京南.
  std::vector<std::string> bj;
  // rfind with position 0 tests for the prefix; stations are taken in table order.
  for (const auto& st : db.stations)
    if (st.code.rfind("BJ", 0) == 0) bj.push_back(U(st.name));
  ASSERT_GE(bj.size(), 2u);
  EXPECT_EQ(bj[0], "北京");
  EXPECT_EQ(bj[1], "北京南");

  // The program embeds the same text when it is built with the real timetable.
  const std::string unpacked = tt::UnpackResource(tt::EmbeddedResource("TXT", "DUV"));
  // The build holds the real timetable only when the unpacked text starts with this version line.
  if (unpacked.rfind("2023.12.15\r\n", 0) != 0) GTEST_SKIP() << "this build embeds the sample timetable";
  EXPECT_EQ(unpacked, text);
}

// data/places.tsv is what `ttpack places data` makes of the data folder:
// the reviewed file and its making agree.
TEST(ImporterRealData, ThePlaceListIsWhatTtpackMakes) {
  // Runs ttpack places on the data folder and compares its stdout byte for byte with the file in
  // the folder.
  const testutil::CliRun r = testutil::RunProgram(WEXUR_TTPACK, std::string("places '") + WEXUR_SOURCE_DIR + "/data'");
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream in(WEXUR_SOURCE_DIR "/data/places.tsv", std::ios::binary);
  EXPECT_EQ(r.out, std::string(std::istreambuf_iterator<char>(in), {}))
      << "run: ttpack places data data/places.tsv";
}

// The check anyone can run: the built-in timetable keeps every rule of
// distances; the 2019 timetable keeps its source's distances, which do not.
TEST(ImporterRealData, CheckDistancesOfTheTimetables) {
  // The pid in the name keeps parallel runs from sharing the file; it is removed right after the
  // run, before any assert can return early.
  const std::string embedded = ::testing::TempDir() + "wexur_check_" + std::to_string(getpid()) + ".res";
  std::ofstream(embedded, std::ios::binary) << tt::EmbeddedResource("TXT", "DUV");
  const std::string data = std::string(" '") + WEXUR_SOURCE_DIR + "/data' ";
  const testutil::CliRun now = testutil::RunProgram(WEXUR_TTPACK, "check-distances" + data + "'" + embedded + "'");
  std::remove(embedded.c_str());
  ASSERT_EQ(now.code, 0) << now.err;
  if (!Holds(now.out, "timetable 2023.12.15")) GTEST_SKIP() << "this build embeds the sample timetable";
  // Each of the checker's fault counts must read 0 for the built-in timetable.
  for (const char* line : {"segments at 0 km: 0\n", "(less 2 km): 0\n", "one minute's margin): 0\n",
                           "slower than 5 km/h: 0\n", "with more than one length: 0\n"})
    EXPECT_TRUE(Holds(now.out, line));
  // With --list the older resource must report a nonzero count of 0 km segments and list them.
  const testutil::CliRun before = testutil::RunProgram(WEXUR_TTPACK, "check-distances" + data + "'" + WEXUR_2019_RES + "' --list");
  ASSERT_EQ(before.code, 0) << before.err;
  EXPECT_FALSE(Holds(before.out, "segments at 0 km: 0\n"));
  EXPECT_TRUE(Holds(before.out, ": 0 km between two stations\n"));
  // The data string ends with a blank, so the missing path is a separate argument; the run must
  // exit with 1 and name it on stderr.
  const testutil::CliRun bad = testutil::RunProgram(WEXUR_TTPACK, "check-distances" + data + "/nonexistent.res");
  EXPECT_EQ(bad.code, 1);
  EXPECT_TRUE(Holds(bad.err, "/nonexistent.res"));
}

}  // namespace
