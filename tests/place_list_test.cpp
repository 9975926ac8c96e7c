// The place list the importer works from: cities from the ticketing
// service's city codes (name prefix, 25 km around the busiest station, never
// another code), towns of stations that share a name, and the hand-made
// overrides.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "tools/ttpack/importer.h"
#include "tools/ttpack/place_list.h"

namespace {

// Points east of a centre: 1 degree of longitude at 40° N is 85.18 km.
ttpack::Coordinates East(double km) { return {116.0 + km / 85.18, 40.0}; }

struct Row {
  const char* name;
  const char* code;
  const char* city;
};

std::string Table(const std::vector<Row>& rows) {
  std::string t = "name\tpinyin_initials\tcity_code\tcity\n";
  for (const Row& r : rows) t += std::string(r.name) + "\tX\t" + r.code + "\t" + r.city + "\n";
  return t;
}

// "place kind: station (why), ..." per place.
std::vector<std::string> Text(const std::vector<ttpack::ListedPlace>& places) {
  std::vector<std::string> out;
  for (const auto& p : places) {
    std::string s = p.name + " " + p.kind + ":";
    for (const auto& st : p.stations) s += " " + st.name + " (" + st.why + ")";
    out.push_back(s);
  }
  return out;
}

TEST(PlaceList, CitiesAndTownsOfTheCityCodes) {
  const std::string table = Table({
      {"北京南", "0357", "北京"},      // the busiest station of the code
      {"北京朝阳", "0357", "北京"},    // the city's name begins it: in, with or without coordinates
      {"黄村", "0357", "北京"},        // 16 km from 北京南: in
      {"怀柔北", "0357", "北京"},      // 60 km: out
      {"清河", "0357", "北京"},        // no coordinates: out (the overrides place it)
      {"固安", "0358", "廊坊"},        // 10 km from 北京南 but of another code: 廊坊's
      {"廊坊", "0358", "廊坊"},
      {"常平", "1504", "东莞"},        // a town of 东莞's code, far from its busiest station
      {"常平东", "1504", "东莞"},
      {"东莞", "1504", "东莞"},
      {"福海", "2424", "阿勒泰"},      // the stem of another code's 福海西: no town 福海 there
      {"福海西", "1505", "深圳"},
      {"福海北", "1505", "深圳"},
      {"深圳北", "1505", "深圳"},
      {"石河子", "2499", "新疆维吾尔自治区直辖"},  // a name longer than a station's: no city
      {"北京东", "", ""},              // no code: no place
  });
  const std::unordered_map<std::string, ttpack::Coordinates> at = {
      {"北京南", East(0)},   {"北京朝阳", East(14)}, {"黄村", East(16)},  {"怀柔北", East(60)},
      {"固安", East(-10)},   {"廊坊", East(-30)},    {"常平", East(300)}, {"常平东", East(303)},
      {"东莞", East(350)},   {"福海西", East(900)},  {"福海北", East(902)}, {"深圳北", East(930)},
      {"福海", East(-2000)}, {"石河子", East(-1500)},
  };
  const std::unordered_map<std::string, std::size_t> trains = {{"北京南", 500}, {"北京朝阳", 100}, {"深圳北", 300},
                                                              {"东莞", 40},     {"廊坊", 20}};
  const auto places = ttpack::MakePlaceList(table, "stations.tsv", at, trains);
  EXPECT_EQ(Text(places), (std::vector<std::string>{
                              "北京 city: 北京南 (name) 北京朝阳 (name) 黄村 (16.0 km from 北京南)",
                              "廊坊 city: 固安 (20.0 km from 廊坊) 廊坊 (name)",
                              "东莞 city: 东莞 (name)",
                              "常平 town: 常平 (name) 常平东 (compass)",
                              // A city no station's name begins with: its busiest station.
                              "阿勒泰 city: 福海 (0.0 km from 福海)",
                              // 福海西 and 福海北 are 30 km away and share the name of
                              // another code's station: no town 福海 in 深圳.
                              "深圳 city: 深圳北 (name)",
                          }));
  // The list as places.tsv holds it reads back the same.
  EXPECT_EQ(Text(ttpack::ReadPlaceList(ttpack::PlaceListText(places), "places.tsv")), Text(places));
}

TEST(PlaceList, HandMadeOverrides) {
  std::vector<ttpack::ListedPlace> places = {{"北京", "city", "0357", {{"北京南", "name"}, {"黄村", "16.0 km"}}},
                                             {"横琴", "town", "1567", {{"横琴", "name"}, {"横琴北", "compass"}}}};
  const auto applied = ttpack::ApplyPlaceOverrides(places,
                                                   "action\tplace\tstation\tnote\n"
                                                   "add\t北京\t清河\tno coordinates\n"
                                                   "remove\t北京\t黄村\t\n"
                                                   "drop\t横琴\t\tpart of 珠海\n"
                                                   "add\t珠海\t横琴\t\n",
                                                   "places-overrides.tsv");
  EXPECT_EQ(Text(places), (std::vector<std::string>{"北京 city: 北京南 (name) 清河 (added by hand: no coordinates)",
                                                    "珠海 city: 横琴 (added by hand)"}));
  EXPECT_EQ(applied, (std::vector<std::string>{"added 清河 to 北京 (no coordinates)", "removed 黄村 from 北京",
                                               "dropped 横琴 (part of 珠海)", "added 横琴 to 珠海"}));
  // An override that finds nothing to change names its line.
  struct Case {
    const char* row;
    const char* message;
  } cases[] = {
      {"remove\t北京\t上海\t", "places-overrides.tsv:2: 北京 holds no 上海"},
      {"remove\t上海\t上海\t", "places-overrides.tsv:2: no place 上海"},
      {"drop\t上海\t\t", "places-overrides.tsv:2: no place 上海"},
      {"add\t北京\t北京南\t", "places-overrides.tsv:2: 北京 already holds 北京南"},
      {"add\t北京\t\t", "add needs a station"},
      {"move\t北京\t清河\t", "action \"move\" is none of add, remove, drop"},
  };
  for (const Case& k : cases) {
    std::vector<ttpack::ListedPlace> list = {{"北京", "city", "0357", {{"北京南", "name"}}}};
    try {
      ttpack::ApplyPlaceOverrides(list, std::string("action\tplace\tstation\tnote\n") + k.row, "places-overrides.tsv");
      ADD_FAILURE() << k.row << " passed";
    } catch (const ttpack::ImportError& e) {
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
