#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "query/queries.h"
#include "query/transfer.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

using qtest::RowText;
using testutil::G;
using testutil::U;

namespace {

// A candidate as one UTF-8 text, its nine fields joined by "|".
std::string CandidateText(const tt::TransferCandidate& c) {
  std::string out;
  for (std::size_t f = 0; f < c.texts.size(); ++f) {
    if (f) out += '|';
    out += U(c.texts[f]);
  }
  return out;
}

std::vector<std::string> CandidateTexts(const tt::TransferStations& s) {
  std::vector<std::string> out;
  for (const auto& c : s.candidates) out.push_back(CandidateText(c));
  return out;
}

class TransferTest : public ::testing::Test {
 protected:
  void Load(const std::string& readable) { testutil::LoadReadable(readable, db); }
  tt::TransferStations Find(const char* from, const char* to) { return tt::FindTransferStations(db, G(from), G(to)); }
  int Legs(const char* from, const char* to, const char* via) {
    return tt::BuildTransferLegs(db, results, stops, G(from), G(to), G(via));
  }
  std::vector<std::string> Rows(int n) const {
    std::vector<std::string> out;
    for (int r = 0; r < n; ++r) out.push_back(RowText(results.rows[static_cast<std::size_t>(r)]));
    return out;
  }
  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
};

// From 甲 to 癸. 乙 lies before 甲 on K1 and after 癸 on K4 (wrong direction
// on both); 戊 and 己 lie before 癸 only on trains that also serve 甲.
const std::string kSides = qtest::Readable(
    "甲 J\n乙 Y\n丙 B\n丁 D\n戊 W\n己 JI\n癸 G",
    "K1|快速|Q|乙 07:00 07:00 0 甲 08:00 08:10 50 丙 09:10 09:20 110 丁 10:00 10:00 150|00000\n"
    "K2|快速|Q|丙 12:00 12:00 0 丁 12:30 12:40 30 癸 14:00 14:00 130|00000\n"
    "K3|快速|Q|甲 06:00 06:00 0 戊 07:00 07:05 40 癸 08:00 08:00 90|00000\n"
    "K4|快速|Q|癸 15:00 15:00 0 乙 16:00 16:00 60|00000\n"
    "K5|快速|Q|甲 23:30 23:40 7 丁 01:50 01:50 97|00000\n"
    "K6|快速|Q|丙 06:00 06:00 0 癸 09:00 09:00 200|00000\n"
    "K7|快速|Q|己 05:00 05:00 0 癸 06:00 06:10 80 甲 07:00 07:00 120|00000\n"
    "K8|快速|Q|甲 10:00 10:00 0 己 11:00 11:00 70|00000",
    "10|20|30|40|");

// 丙: 60 km / 60 min after 甲 on K1; 130 km / 120 min before 癸 on K2
// (departure to departure), K6 is longer on both.
// 丁: 90 km on K5 but 110 min on K1 (K5 takes 130 min across midnight);
// 100 km / 80 min before 癸 on K2.
const std::vector<std::string> kSidesAnswer = {
    "丙|     60|    130|  190|    1:00|    2:00|  3:00|    1|    2",
    "丁|     90|    100|  190|    1:50|    1:20|  3:10|    2|    1",
};

TEST_F(TransferTest, OnlyStationsAfterTheDepartureAndBeforeTheArrivalOnOtherTrains) {
  Load(kSides);
  const auto found = Find("甲", "癸");
  // Departure-side order of first sight: 甲 丙 丁 戊 癸 己; of these only 丙
  // and 丁 are before 癸 on a train without 甲.
  EXPECT_EQ(CandidateTexts(found), kSidesAnswer);
}

TEST_F(TransferTest, PackedTextListsEveryFieldFollowedByABar) {
  Load(kSides);
  const auto found = Find("甲", "癸");
  EXPECT_EQ(U(found.packed),
            "|丙|     60|    130|  190|    1:00|    2:00|  3:00|    1|    2|"
            "丁|     90|    100|  190|    1:50|    1:20|  3:10|    2|    1|");
}

TEST_F(TransferTest, ATrainThroughTheDepartureNeverServesTheSecondHalf) {
  Load(kSides);
  // The other way round: K7 runs 癸 -> 甲, so 癸 itself and 己 before it
  // would be stations before 甲 if K7 counted for the arrival side.
  // Departure side: 癸 (K2, K3, K4, K6, K7), 乙 (K4), 甲 (K7).
  // Arrival side: 乙 on K1 only (K5 and K8 start at 甲).
  // 乙: 60 km / 60 min from 癸 on K4; 50 km / 60 min (07:00 -> 08:00) to 甲.
  const auto found = Find("癸", "甲");
  EXPECT_EQ(CandidateTexts(found),
            (std::vector<std::string>{"乙|     60|     50|  110|    1:00|    1:00|  2:00|    1|    1"}));
}

TEST_F(TransferTest, NoCommonStationGivesAStar) {
  Load(kSides);
  // From 丁: K1 and K5 end there, K2 goes on to 癸. To 戊: only K3 serves
  // it, with 甲 before it.
  const auto found = Find("丁", "戊");
  EXPECT_EQ(found.packed, "*");
  EXPECT_TRUE(found.candidates.empty());
  // A station no train serves.
  EXPECT_EQ(Find("甲", "子").packed, "*");
  EXPECT_EQ(tt::FindTransferStations(db, "", G("癸")).packed, "*");
}

TEST_F(TransferTest, StopListFormMakesNoDifference) {
  Load(kSides);
  std::vector<std::string> before;
  for (const auto& t : db.trains) before.push_back(t.stops);
  const auto atRest = Find("甲", "癸");
  const int legs = Legs("甲", "癸", "丁");
  ASSERT_EQ(legs, 3);  // K1 and K5 to 丁, K2 from 丁
  const auto restRows = Rows(legs);
  for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(db.trains[i].stops, before[i]);
  {
    tt::StopListsPlain plain(db);
    EXPECT_EQ(Find("甲", "癸").packed, atRest.packed);
    ASSERT_EQ(Legs("甲", "癸", "丁"), legs);
    EXPECT_EQ(Rows(legs), restRows);
  }
  EXPECT_EQ(U(atRest.packed), "|丙|     60|    130|  190|    1:00|    2:00|  3:00|    1|    2|"
                              "丁|     90|    100|  190|    1:50|    1:20|  3:10|    2|    1|");
}

TEST_F(TransferTest, BeijingStationsMergeIntoOneCandidateWithTheSmallerFigures) {
  Load(qtest::Readable(
      "甲 J\n癸 G\n北京 BJ\n北京西 BJX\n北京南 BJN",
      "K1|快速|Q|甲 08:00 08:00 0 北京西 10:00 10:10 200 北京南 11:00 11:00 260|00000\n"
      "K2|快速|Q|甲 09:00 09:00 0 北京南 10:30 10:30 150|00000\n"
      "K3|快速|Q|北京南 12:00 12:00 0 癸 13:00 13:00 100|00000\n"
      "K4|快速|Q|北京西 07:00 07:00 0 北京 07:30 07:40 20 癸 09:00 09:00 220|00000",
      "10|20|30|40|"));
  const auto found = Find("甲", "癸");
  // Departure side: 北京西 (200 km, 120 min) and 北京南 (260, 180) on K1,
  // 北京南 (150, 90) on K2: three passes. Arrival side: 北京南 (100, 60) on
  // K3, 北京 (200, 80) and 北京西 (220, 120) on K4: three passes.
  EXPECT_EQ(CandidateTexts(found),
            (std::vector<std::string>{"北京|    150|    100|  250|    1:30|    1:00|  2:30|    3|    3"}));

  // The merged name reaches every Beijing station on its own train: the
  // exact 北京 where a train has it, else the first compass form.
  ASSERT_EQ(Legs("甲", "癸", "北京"), 4);
  EXPECT_EQ(Rows(4), (std::vector<std::string>{
                         "3|K4|北京西|癸|快速|北京|07:40|癸|09:00|200|01:20|-|-|-|-|C|1",
                         "0|K1|甲|北京南|快速|甲|08:00|北京西|10:00|200|02:00|10|20|30|40||1",
                         "1|K2|甲|北京南|快速|甲|09:00|北京南|10:30|150|01:30|10|20|30|40||1",
                         "2|K3|北京南|癸|快速|北京南|12:00|癸|13:00|100|01:00|10|20|30|40|C|1",
                     }));
}

TEST_F(TransferTest, CandidatesKeepInternalNamesAndLegsTakeTheShownName) {
  Load(qtest::Readable("甲 J\n癸 G\n上海虹桥 SHHQ",
                       "K1|快速|Q|甲 08:00 08:00 0 上海东 09:00 09:00 100|00000\n"
                       "K2|快速|Q|上海东 10:00 10:00 0 癸 11:00 11:00 50|00000",
                       "10|20|30|40|"));
  const auto found = Find("甲", "癸");
  ASSERT_EQ(found.candidates.size(), 1u);
  EXPECT_EQ(U(found.candidates[0].texts[tt::kTransferStation]), "上海东");
  ASSERT_EQ(Legs("甲", "癸", "上海虹桥"), 2);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         "0|K1|甲|上海东|快速|甲|08:00|上海东|09:00|100|01:00|10|20|30|40||1",
                         "1|K2|上海东|癸|快速|上海东|10:00|癸|11:00|50|01:00|10|20|30|40|C|1",
                     }));
}

// --- padding ---------------------------------------------------------------

struct PaddingCase {
  const char* name;
  const char* firstHalf;   // a train from 甲 to 乙
  const char* secondHalf;  // a train from 乙 to 丙
  const char* want;        // the candidate 乙
};

// Failure output and test names show the case by its name.
void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.name; }

const PaddingCase kPaddingCases[] = {
    {"85 km before, 1234 after, 125 min before",
     "甲 10:00 10:00 0 乙 12:05 12:05 85", "乙 08:00 08:00 0 丙 08:05 08:05 1234",
     "乙|     85|   1234| 1319|    2:05|    0:05|  2:10|    1|    1"},
    {"1234 km before, 125 min in total",
     "甲 10:00 10:00 0 乙 11:05 11:05 1234", "乙 08:00 08:00 0 丙 09:00 09:00 85",
     "乙|   1234|     85| 1319|    1:05|    1:00|  2:05|    1|    1"},
    {"the widths filled, 0 and 23:59",
     "甲 10:00 10:00 0 乙 10:00 10:00 9999999", "乙 08:00 08:00 7 丙 07:59 07:59 7",
     "乙|9999999|      0|9999999|    0:00|   23:59| 23:59|    1|    1"},
    {"three hour digits",
     "甲 10:00 10:00 0 子 09:00 09:00 1 丑 08:00 08:00 2 寅 07:00 07:00 3 卯 06:00 06:00 4 乙 05:00 05:00 5",
     "乙 08:00 08:00 0 丙 08:30 08:30 1",
     "乙|      5|      1|    6|  115:00|    0:30|115:30|    1|    1"},
    {"distances falling along the train",
     "甲 10:00 10:00 100 乙 11:00 11:00 54", "乙 08:00 08:00 0 丙 09:00 09:00 85",
     "乙|    -46|     85|   39|    1:00|    1:00|  2:00|    1|    1"},
    {"a distance that is no number counts 0",
     "甲 10:00 10:00 x1 乙 11:00 11:00 50", "乙 08:00 08:00 1O 丙 09:00 09:00 100",
     "乙|     50|    100|  150|    1:00|    1:00|  2:00|    1|    1"},
};

class TransferPaddingTest : public TransferTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(TransferPaddingTest, FieldsArePaddedToTheirWidths) {
  const PaddingCase& c = GetParam();
  Load(qtest::Readable("甲 J\n乙 Y\n丙 B",
                       std::string("K1|快速|Q|") + c.firstHalf + "|00000\nK2|快速|Q|" + c.secondHalf + "|00000",
                       "10|20|30|40|"));
  const auto found = Find("甲", "丙");
  EXPECT_EQ(CandidateTexts(found), std::vector<std::string>{c.want});
  EXPECT_EQ(U(found.packed), std::string("|") + c.want + "|");
}

INSTANTIATE_TEST_SUITE_P(Examples, TransferPaddingTest, ::testing::ValuesIn(kPaddingCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(TransferTest, MalformedStopListsDoNotStopTheSearch) {
  Load(qtest::Readable(
      "甲 J\n乙 Y\n丙 B",
      "K1|快速|Q|甲 10:00 10:00 0 乙 11:00 11:00 50|00000\n"
      // 丙 without times or distance: arrival and distance count as empty.
      "K2|快速|Q|乙 09:00 09:00 5 丙|00000\n"
      "K3|快速|Q|甲|00000\n"
      "K4|快速|Q|丙 10:00|00000\n"
      // A doubled blank shifts the tokens: 乙 falls on an arrival position.
      "K5|快速|Q|乙  08:00 丙 09:00 09:00 7|00000",
      "10|20|30|40|"));
  const auto found = Find("甲", "丙");
  // 乙 after 丙: 0 - 5 km, no time (an empty arrival reads as no time).
  EXPECT_EQ(CandidateTexts(found),
            (std::vector<std::string>{"乙|     50|     -5|   45|    1:00|    0:00|  1:00|    1|    1"}));

  // Legs: K1 to 乙 (arrives 11:00), K2 from 乙 (leaves 09:00, no arrival at
  // 丙); K5 has no stop named 丙 once split into stops of four fields.
  ASSERT_EQ(Legs("甲", "丙", "乙"), 2);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{
                         "1|K2|乙|丙|快速|乙|09:00|丙||5|00:00|10|20|30|40|C|1",
                         "0|K1|甲|乙|快速|甲|10:00|乙|11:00|50|01:00|10|20|30|40||1",
                     }));
}

// --- legs ------------------------------------------------------------------

// From 甲 to 丙, changing at 乙. Fare sets 0, 1, 2 = 10.., 11.., 12.. .
const std::string kLegs = qtest::Readable(
    "甲 J\n乙 Y\n丙 B\n丁 D",
    "L4|快速|Q|乙 10:15 10:20 0 丙 12:00 12:00 150|00002\n"
    "L1|快速|Q|甲 08:00 08:00 0 乙 10:05 10:05 120|00001\n"
    "L3|快速|Q|乙 09:50 09:50 0 丙 11:00 11:00 90|00000\n"
    "L2|快速|Q|丁 07:00 07:00 0 甲 07:30 07:40 20 乙 09:50 09:55 150|000000000000001\n"
    "L6|快速|Q|甲 08:30 08:30 0 乙 09:40 09:45 60 丙 10:30 10:30 130|000000000100002\n"
    "L7|快速|Q|丙 06:00 06:00 0 乙 07:00 07:00 50 甲 08:00 08:00 100|000000000000000\n"
    "L8|快速|Q|甲 05:00 05:00 0 乙南翔 06:00 06:00 10|00000",
    "10|20|30|40|11|21|31|41|12|22|32|42|");

TEST_F(TransferTest, LegsAreOrderedByTheirTimeAtTheChangeStation) {
  Load(kLegs);
  results.resultCount = 99;
  ASSERT_EQ(Legs("甲", "丙", "乙"), 6);
  EXPECT_EQ(results.resultCount, 6);
  EXPECT_EQ(Rows(6), (std::vector<std::string>{
                         "4|L6|甲|丙|快速|甲|08:30|乙|09:40|60|01:10|10|20|30|40||1",
                         "4|L6|甲|丙|快速|乙|09:45|丙|10:30|70|00:45|12|22|32|42|C|1",
                         // Arrival and departure at 09:50: the arrival first.
                         "3|L2|丁|乙|快速|甲|07:40|乙|09:50|130|02:10|11|21|31|41||1",
                         "2|L3|乙|丙|快速|乙|09:50|丙|11:00|90|01:10|10|20|30|40|C|1",
                         // Arriving at 10:05, between the departures at 09:50 and 10:20.
                         "1|L1|甲|乙|快速|甲|08:00|乙|10:05|120|02:05|11|21|31|41||1",
                         "0|L4|乙|丙|快速|乙|10:20|丙|12:00|150|01:40|12|22|32|42|C|1",
                     }));
  EXPECT_EQ(results.rows[6][0], "");
  // Rows at rest: field 0 plain, the rest stored; nothing saved.
  EXPECT_EQ(results.rows[0][0], "4");
  EXPECT_EQ(results.rows[0][1], tt::EncodeStoredText("L6"));
  EXPECT_EQ(results.savedResults[0][0], "");
}

TEST_F(TransferTest, LegsAreTheRowsOfTheStationToStationQuery) {
  Load(kLegs);
  // The same trains and fields as the station-to-station query for each
  // half, with "C" instead of "Y" on the second half and no mark on the first.
  auto halfRows = [&](const char* from, const char* to, const std::string& mark) {
    const int n = tt::QueryBetweenStations(db, results, stops, G(from), G(to));
    std::vector<std::string> out;
    for (int r = 0; r < n; ++r) {
      tt::ResultRow row = results.rows[static_cast<std::size_t>(r)];
      row[tt::kFieldMarker] = tt::EncodeStoredText(mark);
      out.push_back(RowText(row));
    }
    return out;
  };
  std::vector<std::string> want = halfRows("甲", "乙", "");
  for (const auto& r : halfRows("乙", "丙", "C")) want.push_back(r);
  ASSERT_EQ(want.size(), 6u);

  ASSERT_EQ(Legs("甲", "丙", "乙"), 6);
  std::vector<std::string> got = Rows(6);
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST_F(TransferTest, NoLegLeavesTheResultEmpty) {
  Load(kLegs);
  results.rows[0][0] = "9";
  results.savedResults[3][5] = "junk";
  results.resultCount = 7;
  // 丁 is served only before 甲 (L2) and by no train to 丙.
  EXPECT_EQ(Legs("甲", "丙", "丁"), 0);
  EXPECT_EQ(results.resultCount, 0);
  for (const auto* table : {&results.rows, &results.savedResults})
    for (const auto& row : *table)
      for (const auto& f : row) ASSERT_EQ(f, "");
}

TEST_F(TransferTest, LegsEndAtRow1500) {
  std::string trains;
  for (int i = 0; i < 800; ++i) trains += "K1|t|Q|甲 08:00 08:00 0 乙 09:00 09:00 10|00000\n";
  for (int i = 0; i < 800; ++i) trains += "K2|t|Q|乙 07:00 07:00 0 丙 08:00 08:00 10|00000\n";
  trains.pop_back();
  Load(qtest::Readable("甲 J\n乙 Y\n丙 B", trains, "1|2|3|4|"));
  ASSERT_EQ(Legs("甲", "丙", "乙"), 1501);
  EXPECT_EQ(results.resultCount, 1501);
  // Every first-half row, then the second half up to row 1500; the
  // departures at 07:00 come before the arrivals at 09:00.
  EXPECT_EQ(RowText(results.rows[0]), "800|K2|乙|丙|t|乙|07:00|丙|08:00|10|01:00|1|2|3|4|C|1");
  EXPECT_EQ(RowText(results.rows[700]), "1500|K2|乙|丙|t|乙|07:00|丙|08:00|10|01:00|1|2|3|4|C|1");
  EXPECT_EQ(RowText(results.rows[701]), "0|K1|甲|乙|t|甲|08:00|乙|09:00|10|01:00|1|2|3|4||1");
  EXPECT_EQ(results.rows[1500][0], "799");
}

// --- the transfer list's order -----------------------------------------------

struct CompareCase {
  const char* a;
  const char* b;
  int sign;
};

const CompareCase kCompareCases[] = {
    {"  3:00", "  3:10", -1}, {"  3:10", "  3:00", 1}, {" 12:00", "  3:10", 1},  // padded: numeric order
    {"abc", "ABC", 0},        {"abd", "ABC", 1},       {"a", "_", -1},             // letters as upper case
    {"ab", "abc", -1},        {"\xB1\xB1", "Z", 1},                                 // bytes unsigned
    {"", "x", 1},             {"x", "", -1},           {"", "", 0},                 // empty last
};

TEST(TransferListOrder, ComparesTextsCaseInsensitivelyWithEmptyTextsLast) {
  for (const auto& c : kCompareCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int got = tt::CompareTransferTexts(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST(TransferListOrder, SortsByOneColumnKeepingTies) {
  auto make = [](const char* station, const char* total) {
    tt::TransferCandidate c;
    c.texts[tt::kTransferStation] = station;
    c.texts[tt::kTransferTimeTotal] = total;
    return c;
  };
  std::vector<tt::TransferCandidate> list = {make("a", " 12:00"), make("b", ""), make("c", "  3:00"),
                                             make("d", "  2:59"), make("e", "  3:00")};
  auto stations = [&] {
    std::string s;
    for (const auto& c : list) s += c.texts[tt::kTransferStation];
    return s;
  };
  tt::SortTransferCandidates(list, tt::kTransferTimeTotal);
  EXPECT_EQ(stations(), "dceab");
  tt::SortTransferCandidates(list, tt::kTransferTimeTotal, /*descending=*/true);
  EXPECT_EQ(stations(), "baced");
  tt::SortTransferCandidates(list, 9);  // no such column
  EXPECT_EQ(stations(), "baced");
}

}  // namespace
