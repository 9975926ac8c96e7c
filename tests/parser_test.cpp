/*
 * Exercises ParseTimetableText on CRLF-ended records grouped into sections split by "#" records:
 * version text, base date, stations, trains, an encoded fare stream, then places, with later
 * sections ignored. Each test fills a TimetableDb and checks the fields it receives along with the
 * returned counts of stations, trains and fare entries. Malformed records and overfull tables
 * raise ParseError. A NUL byte, or the end of a record with no closing CRLF, stops the parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "timetable/parser.h"
#include "timetable/resource.h"

using testutil::G;

namespace {

// Builds timetable text from records written with "\n" line ends.
std::string Text(std::string_view body) {
  // The parser ends records at "\r\n", so each "\n" in a test body is widened to that pair.
  std::string out;
  for (char c : body) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

TEST(Parser, ReadsAllFiveSections) {
  std::string text = Text(G("v1\n#\n2019-10-17\n#\n北京 BJ\n上海 SH\n#\n"
                            "G1|高速|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n")) +
                     tt::EncodeFareStream("553|933|||") + "\r\n";
  tt::TimetableDb db;
  auto c = tt::ParseTimetableText(text, db);
  EXPECT_EQ(c.stations, 2u);
  EXPECT_EQ(c.trains, 1u);
  EXPECT_EQ(c.fareEntries, 4u);
  EXPECT_EQ(db.versionText, "v1");
  EXPECT_EQ(db.baseDate, "2019-10-17");
  EXPECT_EQ(db.stations[1].name, G("上海"));
  EXPECT_EQ(db.stations[1].code, "SH");
  EXPECT_EQ(db.trains[0].number, "G1");
  EXPECT_EQ(db.trains[0].fareKeys, "00000");
  EXPECT_EQ(db.fares[0], "553");
  EXPECT_EQ(db.fares[1], "933");
  EXPECT_EQ(db.fares[2], "");
}

TEST(Parser, StopsAtNWithoutNulAndAtNul) {
  std::string text = Text("v1\n#\nd\n#\nA a\nB b\n");
  tt::TimetableDb db;
  // Cut inside the last record: it is never handed over.
  EXPECT_EQ(tt::ParseTimetableText(std::string_view(text).substr(0, text.size() - 2), db).stations, 1u);
  // The NUL ends the text, so the "B b" record after it is never read.
  std::string withNul = Text("v1\n#\nd\n#\nA a\n") + std::string(1, '\0') + Text("B b\n");
  EXPECT_EQ(tt::ParseTimetableText(withNul, db).stations, 1u);
}

TEST(Parser, LaterRecordsReplaceVersionAndDate) {
  tt::TimetableDb db;
  tt::ParseTimetableText(Text("v1\nv2\n#\nd1\nd2\n"), db);
  EXPECT_EQ(db.versionText, "v2");
  EXPECT_EQ(db.baseDate, "d2");
}

TEST(Parser, StationRecordsCutNameAndCode) {
  tt::TimetableDb db;
  // The name keeps its first 10 bytes and the code its first 5 characters ("WLMQNZ" becomes
  // "WLMQN"). The third field, "extra", is not kept.
  tt::ParseTimetableText(Text(G("#\n#\n北京 BJ\n乌鲁木齐南站名 WLMQNZ extra\n")), db);
  ASSERT_EQ(db.stations.size(), 2u);
  EXPECT_EQ(db.stations[0].name, G("北京"));
  EXPECT_EQ(db.stations[0].code, "BJ");
  EXPECT_EQ(db.stations[1].name, G("乌鲁木齐南"));  // 10 bytes
  EXPECT_EQ(db.stations[1].code, "WLMQN");
}

TEST(Parser, TrainRecordFields) {
  tt::TimetableDb db;
  // An empty type field is accepted, and a sixth field after the fare keys is not kept.
  tt::ParseTimetableText(Text("#\n#\n#\nK1||Q|A 1 1 0|00000|ignored\n"), db);
  ASSERT_EQ(db.trains.size(), 1u);
  EXPECT_EQ(db.trains[0].type, "");
  EXPECT_EQ(db.trains[0].fareKeys, "00000");
}

TEST(Parser, MalformedRecordsFailTheLoad) {
  const char* cases[] = {
      "#\n#\nNameOnly\n",         // station without code
      "#\n#\n\n",                 // empty station record
      "#\n#\n#\nK1|t|Q|A|\n",     // empty fifth field
      "#\n#\n#\nK1|t|Q\n",        // three fields
      "#\n#\n#\n\n",              // empty train record
  };
  for (const char* c : cases) {
    tt::TimetableDb db;
    EXPECT_THROW(tt::ParseTimetableText(Text(c), db), tt::ParseError) << c;
  }
}

TEST(Parser, FareStreamSeparators) {
  struct Case {
    std::string plain;
    std::vector<std::string> entries;
  };
  // Each "|" or blank closes an entry. An empty string between two separators is still an entry,
  // and text with no separator after it is never stored.
  const Case cases[] = {
      {"1|2||3|", {"1", "2", "", "3"}},
      {"1|2||3", {"1", "2", ""}},  // text after the last separator is dropped
      {"1 2 3|", {"1", "2", "3"}},  // a blank separates like "|"
      {"", {}},
  };
  for (const auto& c : cases) {
    tt::TimetableDb db;
    tt::ParseTimetableText("#\r\n#\r\n#\r\n#\r\n" + tt::EncodeFareStream(c.plain) + "\r\n", db);
    EXPECT_EQ(db.fares, c.entries) << c.plain;
  }
}

TEST(Parser, SecondFareRecordStartsAgain) {
  tt::TimetableDb db;
  // The second fare record replaces the first one's entries rather than adding to them.
  tt::ParseTimetableText("#\r\n#\r\n#\r\n#\r\n" + tt::EncodeFareStream("1|2|3|") + "\r\n" +
                             tt::EncodeFareStream("9|") + "\r\n",
                         db);
  EXPECT_EQ(db.fares, std::vector<std::string>{"9"});
}

TEST(Parser, SectionFiveHoldsPlacesAndLaterOnesAreIgnored) {
  tt::TimetableDb db;
  auto c = tt::ParseTimetableText(
      Text(G("v\n#\nd\n#\n成都东 CDD\n犀浦 XP\n#\n#\n#\n成都 CD 成都东 犀浦\n#\nanything | at all\n\n#\nNameOnly\n")), db);
  EXPECT_EQ(c.stations, 2u);
  EXPECT_EQ(c.trains, 0u);
  ASSERT_EQ(db.places.Places().size(), 1u);
  const tt::Place& p = db.places.Places()[0];
  EXPECT_EQ(p.name, G("成都"));
  EXPECT_EQ(p.code, "CD");
  EXPECT_EQ(p.stations, (std::vector<std::string>{G("成都东"), G("犀浦")}));
  // No station is named 成都, so the place's name is not also a station.
  EXPECT_FALSE(p.nameIsStation);
  EXPECT_EQ(db.places.OfStopName(G("犀浦")), &p);
  // Station row 1 (犀浦) maps to place index 0.
  EXPECT_EQ(db.places.OfStationRow(1), 0);
  // A text without the section carries no places; a record without a
  // station fails the load like a station record without a code.
  tt::ParseTimetableText(Text("v\n#\nd\n#\nA a\n"), db);
  EXPECT_TRUE(db.places.Empty());
  EXPECT_THROW(tt::ParseTimetableText(Text("v\n#\nd\n#\nA a\n#\n#\n#\nA a\n"), db), tt::ParseError);
}

TEST(Parser, HashDoesNotClearTheAccumulator) {
  tt::TimetableDb db;
  // The "#" switches from the version section to the date section, but "ab" stays in the
  // accumulator and begins the next record, which becomes "abcd".
  tt::ParseTimetableText("ab#\r\ncd\r\n", db);
  EXPECT_EQ(db.versionText, "");
  EXPECT_EQ(db.baseDate, "abcd");
}

TEST(Parser, CapacitiesFailTheLoad) {
  std::string stations = "#\r\n#\r\n";
  for (std::size_t i = 0; i <= tt::kMaxStations; ++i) stations += "S" + std::to_string(i) + " X\r\n";
  tt::TimetableDb db;
  EXPECT_THROW(tt::ParseTimetableText(stations, db), tt::ParseError);
  // The overflowing record throws while the stations already read stay, leaving exactly
  // kMaxStations.
  EXPECT_EQ(db.stations.size(), tt::kMaxStations);

  std::string trains = "#\r\n#\r\n#\r\n";
  for (std::size_t i = 0; i < tt::kMaxTrains; ++i) trains += "K|t|Q|A 1 1 0|x\r\n";
  tt::TimetableDb ok;
  EXPECT_EQ(tt::ParseTimetableText(trains, ok).trains, tt::kMaxTrains);
  trains += "K|t|Q|A 1 1 0|x\r\n";
  EXPECT_THROW(tt::ParseTimetableText(trains, db), tt::ParseError);

  // Every "|" closes an empty entry, so kMaxFareEntries + 1 separators is one entry too many. With
  // one removed, the count is exactly at the limit.
  std::string fares(tt::kMaxFareEntries + 1, '|');
  EXPECT_THROW(tt::ParseTimetableText("#\r\n#\r\n#\r\n#\r\n" + fares + "\r\n", db), tt::ParseError);
  fares.pop_back();
  EXPECT_EQ(tt::ParseTimetableText("#\r\n#\r\n#\r\n#\r\n" + fares + "\r\n", db).fareEntries,
            tt::kMaxFareEntries);
}

}  // namespace
