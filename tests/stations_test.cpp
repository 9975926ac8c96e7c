/*
 * Checks station naming in two parts. One is the two-way mapping between internal and display
 * names. The other is ResolveStationOnTrain, which finds the name a train's stop list uses for a
 * station and where that name first appears. LiteralResolve restates that lookup as plain string
 * searches. The resolver must agree with it on hand-picked and random lists, both on plain text
 * and through a StationResolver working on stored text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_util.h"
#include "timetable/model.h"
#include "timetable/stations.h"

using testutil::G;
using testutil::U;

namespace {

struct NamePair {
  const char* internal;
  const char* display;
};

// Eleven internal names with their display forms. Each must map both ways and survive a round trip
// in either direction.
const NamePair kPairs[] = {
    {"武汉西", "汉口"},     {"武汉南", "武昌"},     {"洛阳南", "洛阳龙门"}, {"上海东", "上海虹桥"},
    {"苏州西", "苏州新区"}, {"苏州东", "苏州园区"}, {"无锡南", "无锡新区"}, {"泰山西", "泰安"},
    {"厦门西", "厦门高崎"}, {"咸阳西", "咸阳秦都"}, {"平遥东", "平遥古城"},
};

TEST(StationNames, ElevenPairsTranslateBothWays) {
  for (const auto& p : kPairs) {
    SCOPED_TRACE(p.display);
    EXPECT_EQ(tt::InternalStationName(G(p.display)), G(p.internal));
    EXPECT_EQ(tt::DisplayStationName(G(p.internal)), G(p.display));
    EXPECT_EQ(tt::DisplayStationName(tt::InternalStationName(G(p.display))), G(p.display));
    EXPECT_EQ(tt::InternalStationName(tt::DisplayStationName(G(p.internal))), G(p.internal));
  }
}

TEST(StationNames, OtherNamesStayUnchanged) {
  // Names that only resemble a pair pass through unchanged: one with a suffix, one with a trailing
  // blank, and the empty name. Only a whole name is translated.
  for (const char* name : {"北京", "武汉", "上海", "上海南", "汉口站", "", "武汉西 "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tt::DisplayStationName(G(name)), G(name));
    EXPECT_EQ(tt::InternalStationName(G(name)), G(name));
  }
  // A display name is not an internal one and the other way round.
  EXPECT_EQ(tt::DisplayStationName(G("汉口")), G("汉口"));
  EXPECT_EQ(tt::InternalStationName(G("武汉西")), G("武汉西"));
}

// The lookup as written down for it: search " S " in " L ", then " S" + c
// for each compass character c in order.
tt::StationOnTrain LiteralResolve(const std::string& s, const std::string& l) {
  // Padding with blanks lets the first and last stops match as whole tokens. The exact form needs
  // a blank on both sides, while a compass form needs only the leading blank, so 上海南 is found
  // inside 上海南翔.
  const std::string p = " " + l + " ";
  tt::StationOnTrain out;
  // q is the index of the leading blank, so the position is q + 1, the byte just past it. A hit is
  // therefore never 0, and 0 marks no hit.
  if (auto q = p.find(" " + s + " "); q != std::string::npos) return {s, q + 1};
  // The compass forms are tried in this fixed order and the first one found anywhere in the list
  // wins. So 上海东 is chosen over an earlier 上海南, and 上海北 only when no other form occurs.
  for (const char* c : {"东", "西", "南", "北"}) {
    const std::string name = s + G(c);
    if (auto q = p.find(" " + name); q != std::string::npos) return {name, q + 1};
  }
  return out;
}

struct ResolveCase {
  const char* label;
  const char* station;
  const char* stops;
  const char* name;  // expected resolved name, "" when not served
};

const ResolveCase kResolveCases[] = {
    {"exact name", "北京", "北京 09:00 09:00 0 上海 13:00 13:00 1318", "北京"},
    {"exact beats an earlier compass form", "武汉", "武汉西 08:00 08:10 0 武汉 09:00 09:10 20", "武汉"},
    {"compass form when the city has no stop", "上海", "北京 09:00 09:00 0 上海南 13:00 13:00 1318", "上海南"},
    {"suffix order beats stop order", "上海", "上海南 09:00 09:00 0 上海东 10:00 10:00 30", "上海东"},
    {"west before south", "武汉", "武汉南 09:00 09:00 0 武汉西 10:00 10:00 30", "武汉西"},
    {"north last", "上海", "上海北 09:00 09:00 0 上海南 10:00 10:00 30", "上海南"},
    {"exact needs the whole token", "州", "杭州 09:00 09:00 0 上海 10:00 10:00 30", ""},
    {"a longer name is not the exact name", "北京", "北京站 09:00 09:00 0", ""},
    {"compass form matches a token beginning", "上海", "上海南翔 09:00 09:00 0", "上海南"},
    {"first visit counts", "天津", "天津 09:00 09:00 0 北京 10:00 10:00 30 天津 11:00 11:00 60", "天津"},
    {"station as last token", "上海", "北京 09:00 09:00 0 上海", "上海"},
    {"not served", "广州", "北京 09:00 09:00 0 上海 13:00 13:00 1318", ""},
    {"empty stop list", "北京", "", ""},
};

TEST(ResolveStationOnTrain, FindsTheNameAndItsFirstPosition) {
  for (const auto& c : kResolveCases) {
    SCOPED_TRACE(c.label);
    const std::string s = G(c.station), l = G(c.stops);
    const auto got = tt::ResolveStationOnTrain(s, l);
    const auto want = LiteralResolve(s, l);
    EXPECT_EQ(U(got.name), c.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.position, want.position);
    // A resolved name always comes with a non-zero position, and an unresolved one with position
    // 0.
    EXPECT_EQ(got.position == 0, std::string(c.name).empty());
  }
}

TEST(ResolveStationOnTrain, PositionIsOneBasedInThePaddedList) {
  // " 北京 09:00 ..." : the blank before 上海 is at byte 1 + 4 + 1 + 5 + 1 + 5 + 1 + 1 + 1.
  const auto r = tt::ResolveStationOnTrain(G("上海"), G("北京 09:00 09:00 0 上海 13:00 13:00 9"));
  // G gives two bytes per Chinese character here, so the position counts bytes, not characters: 北京
  // spans four of them.
  EXPECT_EQ(r.position, 20u);
  EXPECT_EQ(tt::ResolveStationOnTrain(G("北京"), G("北京 09:00 09:00 0")).position, 1u);
}

// Random stop lists over a small alphabet of names, including blanks in odd
// places: the prepared resolver, on plain and on stored text, agrees with
// the literal search.
TEST(ResolveStationOnTrain, AgreesWithTheLiteralSearchOnRandomLists) {
  // The names overlap by prefix and include a time, an empty token (which makes doubled blanks)
  // and all four compass forms. Exact hits, compass hits, partial tokens and blanks in odd places
  // all occur.
  const std::vector<std::string> names = {G("上海"), G("上海东"), G("上海南"), G("上海南翔"), G("海"),
                                          G("北京"), G("北京西"), G("京"),     "09:00",       "",
                                          G("上海北"), G("上海西")};
  const std::vector<std::string> keys = {G("上海"), G("北京"), G("海"), G("上海南"), "09:00", ""};
  std::mt19937 rng(4);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string list;
    const int tokens = static_cast<int>(rng() % 9);
    for (int t = 0; t < tokens; ++t) {
      if (t) list += ' ';
      list += names[rng() % names.size()];
    }
    const std::string& key = keys[rng() % keys.size()];
    SCOPED_TRACE(U(key) + " in [" + U(list) + "]");
    const auto want = LiteralResolve(key, list);
    const auto got = tt::ResolveStationOnTrain(key, list);
    ASSERT_EQ(got.position, want.position);
    // On a miss only the zero position is compared, because the name returned then is not what
    // this test pins down.
    if (want.position) {
      ASSERT_EQ(got.name, want.name);
    }

    // With storedForm set, the resolver searches text kept encoded, as stop lists are once loaded.
    // Find reports which form it hit, and NameOf turns that back into the plain name.
    const tt::StationResolver stored(key, /*storedForm=*/true);
    const auto hit = stored.Find(tt::EncodeStoredText(list));
    ASSERT_EQ(hit.position, want.position);
    if (want.position) {
      ASSERT_EQ(stored.NameOf(hit.form), want.name);
    }
  }
}

}  // namespace
