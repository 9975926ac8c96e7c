/*
 * Checks the fixed-size result table: its capacity, clearing, encoding and copying of the rows in
 * use, and the readable view of a row's fields. The rows in use are the leading rows whose field 0
 * is set. The first row with an empty field 0 ends them, so encoding and copying leave any later
 * row alone even when it holds text.
 */
#include <gtest/gtest.h>

#include <string>

#include "query_test_util.h"
#include "test_util.h"
#include "timetable/model.h"
#include "timetable/results.h"

using qtest::StoredRow;
using testutil::G;
using testutil::U;

namespace {

TEST(ResultSet, HasFixedCapacity) {
  tt::ResultSet rs;
  EXPECT_EQ(rs.rows.size(), 1501u);
  EXPECT_EQ(rs.savedResults.size(), 1501u);
  EXPECT_EQ(rs.resultCount, 0);
}

TEST(ClearResults, EmptiesBothTablesCompletely) {
  tt::ResultSet rs;
  const std::string x = "x";
  rs.rows[0][0] = x;
  rs.rows[1500][19] = x;
  rs.rows[700][7] = x;  // beyond a gap
  rs.savedResults[0][5] = x;
  rs.savedResults[1500][0] = x;
  tt::ClearResults(rs);
  for (const auto* table : {&rs.rows, &rs.savedResults}) {
    ASSERT_EQ(table->size(), 1501u);
    for (const auto& row : *table)
      for (const auto& f : row) ASSERT_EQ(f, "");
  }
}

// Field 0 stays plain ("12" is unchanged) while fields 1 to 19 of rows 0 and 1 change and decode
// back. Row 3 keeps plain "K2" because row 2's empty field 0 ends the used part, which is also why
// RowsInUse gives 2.
TEST(EncodeResults, EncodesFieldsOneToNineteenOfRowsInUse) {
  tt::ResultSet rs;
  rs.rows[0][0] = "12";
  rs.rows[0][1] = "G1";
  rs.rows[0][19] = "online";
  rs.rows[1][0] = "13";
  rs.rows[1][7] = G("上海东");
  rs.rows[2][5] = "not in use";  // field 0 empty: the used part ends here
  rs.rows[3][0] = "14";
  rs.rows[3][1] = "K2";
  tt::EncodeResults(rs);
  EXPECT_EQ(rs.rows[0][0], "12");
  EXPECT_NE(rs.rows[0][1], "G1");
  EXPECT_EQ(tt::DecodeStoredText(rs.rows[0][1]), "G1");
  EXPECT_EQ(tt::DecodeStoredText(rs.rows[0][19]), "online");
  EXPECT_EQ(tt::DecodeStoredText(rs.rows[1][7]), G("上海东"));
  EXPECT_EQ(rs.rows[1][0], "13");
  EXPECT_EQ(rs.rows[2][5], "not in use");
  EXPECT_EQ(rs.rows[3][1], "K2");
  EXPECT_EQ(tt::RowsInUse(rs.rows), 2);
}

TEST(CopyToSavedResults, CopiesRowsInUseOnly) {
  tt::ResultSet rs;
  rs.rows[0] = StoredRow({"0", "G1", "北京"});
  rs.rows[1] = StoredRow({"1", "D2", "上海"});
  rs.rows[3] = StoredRow({"3", "Z4"});
  rs.savedResults[2] = StoredRow({"9", "old"});
  tt::CopyToSavedResults(rs);
  // Copying stops at row 2, whose field 0 is empty, so the old saved row 2 survives and row 3 is
  // not copied although it is filled.
  EXPECT_EQ(rs.savedResults[0], rs.rows[0]);
  EXPECT_EQ(rs.savedResults[1], rs.rows[1]);
  EXPECT_EQ(rs.savedResults[2][0], "9");  // not reached
  EXPECT_EQ(rs.savedResults[3][0], "");
}

TEST(ReadableField, DecodesAndShowsStationNames) {
  const tt::ResultRow row = StoredRow({"7", "K1461/K1464", "武汉西", "上海东", "快速", "平遥东", "08:00", "北京"});
  struct Case {
    int field;
    const char* text;
  } cases[] = {{0, "7"},        {1, "K1461/K1464"}, {2, "汉口"}, {3, "上海虹桥"}, {4, "快速"},
               {5, "平遥古城"}, {6, "08:00"},       {7, "北京"}, {8, ""},         {-1, ""},
               {20, ""}};
  // Fields 2, 3 and 5 come back as display names (武汉西 shows as 汉口). Field 8 lies past the eight
  // values given, and -1 and 20 are out of range, so all three read as empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(U(tt::ReadableField(row, c.field)), c.text);
  }
  EXPECT_TRUE(tt::IsStationField(tt::kFieldFrom));
  EXPECT_FALSE(tt::IsStationField(tt::kFieldType));
}

}  // namespace
