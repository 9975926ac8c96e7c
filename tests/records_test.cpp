/*
 * Tests the timetable record helpers. These cover reading clock text, summing travel time over a
 * train's stop table, numbering fare pairs, filling the four fares of a result row, and splitting
 * a stored stop list into a StopTable. Test data is built in GBK through G and compared in UTF-8
 * through U. The fare and stop tests share kFareTrains, loaded into a fresh TimetableDb per test.
 * Fill and LoadTrainStops both clear a StopTable before writing, so one table can be reused across
 * calls.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/records.h"

using testutil::G;
using testutil::U;

namespace {

// 0 is the failure value. A time that is not two digits, a separator and two digits gives 0.
// Midnight reads as 1, so in these cases 0 marks only unreadable text.
TEST(MinutesOfDay, ReadsHoursAndMinutes) {
  struct Case {
    const char* time;
    int minutes;
  } cases[] = {
      {"00:00", 1},  // midnight counts 1
      {"00:01", 1}, {"12:30", 750}, {"23:59", 1439}, {"07.05", 425},  // separator not looked at
      {"ab:30", 0}, {"12:cd", 0},   {"1a:30", 0},    {"", 0},         {"12", 0}, {"12:", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(tt::MinutesOfDay(c.time), c.minutes);
  }
}

// The cases fit the hour difference taken modulo 24 plus the plain minute difference. For 00:00
// after 23:59, 0-23 wraps to 1 hour (60) and 0-59 adds -59, giving 1. An unreadable side gives 0.
TEST(MinutesBetween, TakesEachPieceModuloOneDay) {
  struct Case {
    const char* later;
    const char* earlier;
    int minutes;
  } cases[] = {
      {"00:20", "23:50", 30},    // across midnight
      {"10:00", "10:00", 0},     // equal: 0, not 1440
      {"11:00", "09:30", 90},    {"09:00", "10:00", 1380}, {"00:00", "23:59", 1},
      {"06:05", "22:10", 475},   {"xx:00", "10:00", 0},    {"10:00", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " -> " + c.later);
    EXPECT_EQ(tt::MinutesBetween(c.later, c.earlier), c.minutes);
  }
}

// Fills rows 0.. of a StopTable with (station, arrival, departure, km).
void Fill(tt::StopTable& t, const std::vector<std::vector<const char*>>& rows) {
  // Clearing first keeps cells from an earlier fill out of the new table.
  tt::ClearStopTable(t);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t f = 0; f < rows[r].size(); ++f) t.Cell(r, f) = G(rows[r][f]);
}

TEST(TravelTime, FormatsBySelector) {
  tt::StopTable t;
  // From 10:00 to 12:05 is 125 minutes; the argument 1 passed below is the index of the last stop.
  Fill(t, {{"甲", "10:00", "10:00", "0"}, {"乙", "12:05", "12:05", "90"}});  // 125 minutes
  // An unknown selector such as "h" yields an empty string rather than a default format.
  struct Case {
    std::string selector;
    const char* text;
  } cases[] = {
      {G("小时"), "02小时05分钟"}, {":", "02:05"}, {".", "02.05"}, {G("分钟"), "125"}, {"h", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(U(tt::TravelTime(t, G("甲"), G("乙"), 1, c.selector)), c.text);
  }
}

TEST(TravelTime, PrintsThreeHourDigits) {
  tt::StopTable t;
  // Five legs of 20 hours each: 6000 minutes.
  Fill(t, {{"A", "", "00:00"},
           {"B", "20:00", "20:00"},
           {"C", "16:00", "16:00"},
           {"D", "12:00", "12:00"},
           {"E", "08:00", "08:00"},
           {"F", "04:00", "04:00"}});
  // 100 hours shows that the hour part is not limited to two digits.
  EXPECT_EQ(tt::TravelTime(t, "A", "F", 5, ":"), "100:00");
  EXPECT_EQ(tt::TravelTime(t, "A", "F", 5, G("分钟")), "6000");
}

TEST(TravelTime, SumsLegsAndDwellsOfTheRange) {
  tt::StopTable t;
  Fill(t, {{"A", "", "22:10"},
           {"B", "23:00", "23:10"},  // dwell 10
           {"A", "23:40", "23:50"},  // A again: the range starts here
           {"C", "00:20", "00:30"},  // leg across midnight: 30
           {"D", "06:05", "06:05"}});
  // The range starts at the A of row 2, the last A before C. From 23:50 to 00:20 is 30 minutes,
  // and the dwell at C, the end stop, is not added.
  EXPECT_EQ(tt::TravelMinutes(t, "A", "C", 4), 30);
  // From B: the leg 23:10 to 23:40, the dwell at A, the leg to C, the dwell at C, then 00:30 to
  // 06:05 (335). The total of 415 minutes prints as 06:55.
  EXPECT_EQ(tt::TravelMinutes(t, "B", "D", 4), 30 + 10 + 30 + 10 + 335);
  EXPECT_EQ(tt::TravelTime(t, "B", "D", 4, ":"), "06:55");
  // Empty names take the whole run, whose first leg, 22:10 to 23:00, is 50.
  EXPECT_EQ(tt::TravelMinutes(t, "", "", 4), 50 + 10 + 30 + 10 + 30 + 10 + 335);  // whole run
  EXPECT_EQ(tt::TravelMinutes(t, "B", "B", 4), 0);                                 // same station
  EXPECT_EQ(tt::TravelMinutes(t, "A", "Z", 4), 0);                                 // to not found
  EXPECT_EQ(tt::TravelMinutes(t, "C", "B", 4), 50);  // to before any from: the range starts at stop 0
}

TEST(TravelTime, OvernightLegBetweenTwoStops) {
  tt::StopTable t;
  Fill(t, {{"A", "", "22:10"}, {"B", "06:05", "06:05"}});
  // 22:10 to 06:05 wraps once past midnight: 7 hours 55 minutes.
  EXPECT_EQ(tt::TravelTime(t, "A", "B", 1, ":"), "07:55");
  Fill(t, {{"A", "", "23:50"}, {"B", "00:20", "00:30"}});
  // The 10-minute dwell at B is left out because B ends the range.
  EXPECT_EQ(tt::TravelTime(t, "A", "B", 1, ":"), "00:30");
}

TEST(FarePairIndex, EnumeratesPairsInKeyOrder) {
  const int pairs[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  // Pairs are numbered from 1, row by row. For n stations, pair (i, j) with i < j gets i*n -
  // i*(i+1)/2 + (j - i); for example (1, 2, 10) gives 10 - 1 + 1 = 10.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(tt::FarePairIndex(pairs[k][0], pairs[k][1], 4), k + 1);
  EXPECT_EQ(tt::FarePairIndex(0, 9, 10), 9);
  EXPECT_EQ(tt::FarePairIndex(1, 2, 10), 10);
  EXPECT_EQ(tt::FarePairIndex(8, 9, 10), 45);  // the last of 10 * 9 / 2 pairs
}

// The cases fit each key holding five decimal digits per pair, in FarePairIndex order. Each group
// names a set of four consecutive fare-stream entries, and set 1 has an empty second entry.
const std::string kFareTrains = qtest::Readable(
    "甲 J\n乙 Y\n丙 B",
    // Pairs (0,1) (0,2) (1,2) -> sets 2, 0, 1.
    "T1|特快|Q|甲 08:00 08:00 0 乙 09:00 09:05 100 丙 10:00 10:00 200|000020000000001\n"
    "T2|短键|Q|甲 08:00 08:00 0 乙 09:00 09:00 50|0000\n"      // key too short
    "T3|坏键|Q|甲 08:00 08:00 0 乙 09:00 09:00 50|00a01\n"     // not decimal
    "T4|越界|Q|甲 08:00 08:00 0 乙 09:00 09:00 50|00003",      // set 3 needs entries 12 to 15
    "10|20|30|40|11||31|41|12|22|32|42|99|");

TEST(FillFares, WritesTheFourFaresOfThePair) {
  tt::TimetableDb db;
  testutil::LoadReadable(kFareTrains, db);
  tt::ResultRow row;
  struct Case {
    int from, to;
    const char* fares;
  } cases[] = {{0, 1, "12|22|32|42"}, {0, 2, "10|20|30|40"}, {1, 2, "11|-|31|41"}};
  for (const auto& c : cases) {
    // The argument 2 is the last stop index. Pair (1,2) selects set 1, whose empty second fare
    // comes out as a dash.
    tt::FillFares(db, 0, 2, c.from, row, c.to);
    EXPECT_EQ(row[11] + "|" + row[12] + "|" + row[13] + "|" + row[14], c.fares);
  }
}

TEST(FillFares, DataOutsideTheInvariantsGivesDashes) {
  tt::TimetableDb db;
  testutil::LoadReadable(kFareTrains, db);
  struct Case {
    const char* label;
    int train, last, from, to;
    const char* fares;
  } cases[] = {
      {"key too short", 1, 1, 0, 1, "-|-|-|-"},
      {"key not decimal", 2, 1, 0, 1, "-|-|-|-"},
      {"set partly past the table", 3, 1, 0, 1, "99|-|-|-"},
      {"no pair: from == to", 0, 2, 1, 1, "-|-|-|-"},
      {"no pair: to past the last stop", 0, 2, 1, 7, "-|-|-|-"},
      {"negative from", 0, 2, -1, 1, "-|-|-|-"},
      {"train outside the table", 9, 2, 0, 1, "-|-|-|-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tt::ResultRow row;
    // Each failure writes dashes into fields 11 to 14. Set 3 keeps only its one existing entry,
    // 99.
    tt::FillFares(db, c.train, c.last, c.from, row, c.to);
    EXPECT_EQ(row[11] + "|" + row[12] + "|" + row[13] + "|" + row[14], c.fares);
  }
}

TEST(LoadTrainStops, SplitsTheStopListIntoRows) {
  tt::TimetableDb db;
  testutil::LoadReadable(kFareTrains, db);
  tt::StopTable t;
  // The return is the index of the last stop, 2 for three stops. Each stop takes four tokens:
  // name, arrival, departure and km.
  EXPECT_EQ(tt::LoadTrainStops(db, 0, t), 2);
  EXPECT_EQ(U(t.At(1, 0)), "乙");
  EXPECT_EQ(t.At(1, 1), "09:00");
  EXPECT_EQ(t.At(1, 2), "09:05");
  EXPECT_EQ(t.At(2, 3), "200");
  EXPECT_EQ(t.At(3, 0), "");
  EXPECT_EQ(t.UsedRows(), 3u);
  // The stop lists stay in stored form: only a private copy was decoded.
  EXPECT_FALSE(db.StopListsArePlain());
  EXPECT_EQ(tt::DecodeStoredText(db.trains[0].stops), G("甲 08:00 08:00 0 乙 09:00 09:05 100 丙 10:00 10:00 200"));

  // The same inside the decode/encode bracket.
  tt::StopTable plain;
  {
    // StopListsPlain decodes the db's lists for its scope, and loading through it must give the
    // same table.
    tt::StopListsPlain guard(db);
    EXPECT_EQ(tt::LoadTrainStops(db, 0, plain), 2);
  }
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(plain.At(r, f), t.At(r, f));
}

TEST(LoadTrainStops, OddListsAndIndexes) {
  const std::string text = qtest::Readable("甲 J",
                                           "E|空|Q||00000\n"
                                           "P|残|Q|甲 08:00 08:00 0 乙|00000\n"
                                           "B|空白|Q|甲  08:00|00000",
                                           "1|2|3|4|");
  tt::TimetableDb db;
  testutil::LoadReadable(text, db);
  tt::StopTable t;
  // An empty list: one stop with an empty name.
  EXPECT_EQ(tt::LoadTrainStops(db, 0, t), 0);
  EXPECT_EQ(t.UsedRows(), 0u);
  // Five tokens: row 1 holds only a station.
  EXPECT_EQ(tt::LoadTrainStops(db, 1, t), 1);
  EXPECT_EQ(U(t.At(1, 0)), "乙");
  EXPECT_EQ(t.At(1, 1), "");
  // Two blanks make an empty token.
  EXPECT_EQ(tt::LoadTrainStops(db, 2, t), 0);
  EXPECT_EQ(t.At(0, 1), "");
  EXPECT_EQ(t.At(0, 2), "08:00");
  // Outside the table: an empty list.
  EXPECT_EQ(tt::LoadTrainStops(db, 3, t), 0);
  EXPECT_EQ(tt::LoadTrainStops(db, -1, t), 0);
  EXPECT_EQ(t.At(0, 0), "");
}

TEST(LoadTrainStops, MoreThan256StopsLoadsTheFirst256) {
  std::string stops;
  for (int i = 0; i < 300; ++i) {
    if (i) stops += ' ';
    stops += 'S';
    stops += std::to_string(i) + " 08:00 08:01 " + std::to_string(i);
  }
  tt::TimetableDb db;
  testutil::LoadReadable(qtest::Readable("甲 J", "L|长|Q|" + stops + "|00000", "1|2|3|4|"), db);
  tt::StopTable t;
  // Only rows 0 to 255 are kept, so the return is 255 and row 256 stays empty; stops past that are
  // dropped.
  EXPECT_EQ(tt::LoadTrainStops(db, 0, t), 255);
  EXPECT_EQ(t.At(255, 0), "S255");
  EXPECT_EQ(t.At(255, 3), "255");
  EXPECT_EQ(t.At(256, 0), "");
  EXPECT_EQ(t.UsedRows(), 256u);
}

TEST(StopTable, ClearEmptiesEveryFieldAndLoadClearsFirst) {
  tt::StopTable t;
  t.Cell(200, 10) = "detail";
  t.Cell(0, 4) = "x";
  t.Cell(3, 0) = "far";
  // Cell throws past row 255 or field 10, while At reads such places as empty.
  EXPECT_THROW(t.Cell(256, 0), std::out_of_range);
  EXPECT_THROW(t.Cell(0, 11), std::out_of_range);
  EXPECT_EQ(t.At(300, 0), "");

  tt::TimetableDb db;
  testutil::LoadReadable(kFareTrains, db);
  // Loading clears the whole table first, including row 200 and field 4 set above.
  tt::LoadTrainStops(db, 1, t);  // two stops
  EXPECT_EQ(t.At(200, 10), "");
  EXPECT_EQ(t.At(0, 4), "");
  EXPECT_EQ(t.At(3, 0), "");
  EXPECT_EQ(t.UsedRows(), 2u);

  t.Cell(255, 5) = "y";
  tt::ClearStopTable(t);
  for (std::size_t r = 0; r < tt::kStopRows; ++r)
    for (std::size_t f = 0; f < tt::kStopFields; ++f) ASSERT_EQ(t.At(r, f), "") << r << "," << f;
}

TEST(EncodeStopTable, EncodesFieldsZeroToThreeOfUsedRows) {
  tt::StopTable t;
  Fill(t, {{"甲", "", "08:00", "0", "detail"}, {"乙", "09:00", "09:00", "50"}});
  t.Cell(3, 0) = "after a gap";
  // Only fields 0 to 3 of rows 0 and 1 are encoded. The encoded form differs from the GBK text,
  // and an empty field decodes back to empty.
  tt::EncodeStopTable(t);
  EXPECT_EQ(tt::DecodeStoredText(t.At(0, 0)), G("甲"));
  EXPECT_NE(t.At(0, 0), G("甲"));
  EXPECT_EQ(tt::DecodeStoredText(t.At(1, 3)), "50");
  EXPECT_EQ(tt::DecodeStoredText(t.At(0, 1)), "");
  EXPECT_EQ(U(t.At(0, 4)), "detail");        // field 4 is not touched
  EXPECT_EQ(t.At(3, 0), "after a gap");      // past the used part
}

}  // namespace
