/*
 * Tests the timetable core: the stored text form round-trips every byte, the loader keeps train
 * stop lists in that stored form, and StopListsPlain makes them plain and stores them again even
 * when an exception leaves its scope. Further tests check exact station lookup and what a load
 * reports. Each test loads the small readable timetable into a fresh TimetableDb through testutil
 * helpers.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "test_util.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/resource.h"

using testutil::G;

namespace {

// A readable timetable of two trains and one fare line; the loader test expects "v9" as its
// version and eight fares from the last line.
const char kTwoTrains[] = R"(v9
#
2019-10-17
#
北京 BJ
上海 SH
#
G1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000
K2|快速|Q|上海 20:00 20:00 0 北京 08:00 08:00 1463|00001
#
553|933|||300|450|500|800|
)";

TEST(StoredForm, RoundTripsEveryByteValue) {
  std::string all;
  // Every byte value 0 to 255 once: the encoding must keep the length, change the text and still
  // decode back for each value.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string enc = tt::EncodeStoredText(all);
  EXPECT_EQ(enc.size(), all.size());
  EXPECT_NE(enc, all);
  EXPECT_EQ(tt::DecodeStoredText(enc), all);
  EXPECT_EQ(tt::DecodeStoredText(tt::EncodeStoredText("")), "");
}

TEST(StoredForm, LoaderLeavesStopListsStoredAndBracketRestoresThem) {
  tt::TimetableDb db;
  testutil::LoadReadable(kTwoTrains, db);
  const std::string plain = G("北京 09:00 09:00 0 上海 13:00 13:00 1318");
  ASSERT_EQ(db.TrainCount(), 2);
  EXPECT_NE(db.trains[0].stops, plain);
  EXPECT_EQ(tt::DecodeStoredText(db.trains[0].stops), plain);

  // The stored forms are kept so that encoding after decoding can be checked to give back the very
  // same bytes.
  const std::string before0 = db.trains[0].stops, before1 = db.trains[1].stops;
  tt::DecodeAllStopLists(db);
  EXPECT_EQ(db.trains[0].stops, plain);
  tt::EncodeAllStopLists(db);
  EXPECT_EQ(db.trains[0].stops, before0);
  EXPECT_EQ(db.trains[1].stops, before1);

  // A failing operation inside the bracket still leaves them stored.
  EXPECT_THROW(
      {
        tt::StopListsPlain guard(db);
        EXPECT_EQ(db.trains[0].stops, plain);
        throw std::runtime_error("query failed");
      },
      std::runtime_error);
  EXPECT_EQ(db.trains[0].stops, before0);
  EXPECT_EQ(db.trains[1].stops, before1);
}

TEST(Model, StationExistsIsExact) {
  tt::TimetableDb db;
  testutil::LoadReadable(kTwoTrains, db);
  EXPECT_TRUE(tt::StationExists(db, G("北京")));
  // A trailing space, a prefix and the code "bj" all miss: only the whole name matches.
  EXPECT_FALSE(tt::StationExists(db, G("北京 ")));
  EXPECT_FALSE(tt::StationExists(db, G("北")));
  EXPECT_FALSE(tt::StationExists(db, "bj"));
}

TEST(Loader, PublishesCountAndVersion) {
  tt::TimetableDb db;
  EXPECT_EQ(db.TrainCount(), 0);
  EXPECT_FALSE(db.Ready());
  std::string version;
  // The callback receives the first line of the timetable as the version.
  auto r = tt::LoadTimetableFrom(testutil::PackReadable(kTwoTrains), db, {},
                                 [&](const std::string& v) { version = v; });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(version, "v9");
  EXPECT_EQ(db.TrainCount(), 2);
  EXPECT_TRUE(db.Ready());
  EXPECT_EQ(db.fares.size(), 8u);
}

TEST(Loader, FailedLoadKeepsPartialStopListsStored) {
  // The second train record is broken: the first stays in the table, stored.
  tt::TimetableDb db;
  auto r = tt::LoadTimetableFrom(
      testutil::PackReadable("v\n#\nd\n#\nA a\n#\nK1|t|Q|A 01:00 01:00 0|x\nbroken\n"), db);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(db.trains.size(), 1u);
  // Even after the load fails, the record read before the broken line is kept in stored form.
  EXPECT_EQ(tt::DecodeStoredText(db.trains[0].stops), "A 01:00 01:00 0");
}

}  // namespace
