// The readers of the ticketing service's answers as it gives them today, on
// the captures of 2022 to 2026 (tests/fixtures/online-current), beside the
// answers of about 2014 (tests/fixtures/online) that must stay readable.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "online/answers.h"
#include "online/scan.h"
#include "online/station_directory.h"
#include "online_current.h"
#include "test_util.h"
#include "timetable/model.h"

using testutil::Capture;
using testutil::Envelope;
using testutil::G;
using testutil::Recorded;
using testutil::RowStrings;
using testutil::U;

namespace {

// A field of a result row as UTF-8 (fields 1 to 19 decoded).
std::string Field(const tt::ResultRow& row, int field) {
  // Only the kFieldTrain field is returned raw, without decoding or conversion. RowOf also relies
  // on it being set to tell rows in use.
  const std::string& f = row[static_cast<std::size_t>(field)];
  return field == tt::kFieldTrain ? f : U(tt::DecodeStoredText(f));
}

std::vector<std::string> SeatCells(const tt::ResultRow& row) {
  // Fields 11 to 14 are the grid's four seat columns: two seat classes, then two sleeper columns.
  return {Field(row, 11), Field(row, 12), Field(row, 13), Field(row, 14)};
}

const tt::StationDirectory& Stations() {
  // The station-name script is parsed once, on first use, and shared by every test in this file.
  static const tt::StationDirectory d = tt::StationDirectory::FromScript(Capture("station_name_2026-02-11.js"));
  return d;
}

// The row of `results` whose train code is `code`, or null.
const tt::ResultRow* RowOf(const tt::ResultSet& results, const std::string& code) {
  // Scans every row, not only the leading ones, and returns the first whose train field is set and
  // whose number field matches.
  for (const tt::ResultRow& r : results.rows)
    if (!r[tt::kFieldTrain].empty() && Field(r, tt::kFieldNumber) == code) return &r;
  return nullptr;
}

// Every capture of today's remaining-ticket answer as the service would
// send it: the two whole bodies, and the strings of the rows files in the
// envelope of 2024 (without "map": their names come from the station list).
std::vector<std::pair<std::string, std::string>> TodaysAnswers() {
  std::vector<std::pair<std::string, std::string>> out = {
      {"2022-10-28 body", Capture("leftTicket_query_2022-10-28_BJP-TYV.body.json")},
      {"2024-04-22 body", Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json")}};
  for (const char* rows : {"leftTicket_rows_2024-02-09_BJP-SHH_D5_G3.txt", "leftTicket_rows_2025-08-02_ZZF-XAY_Z293_K519.txt",
                           "leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt",
                           "leftTicket_row_2026-08-10_VNP-AOH_G531_urldecoded.txt"})
    out.emplace_back(rows, Envelope(RowStrings(rows)));
  return out;
}

// ---------------------------------------------------------------- prices

struct DerivedSeat {
  char code;
  bool standing;
  std::string fare;
  int left;
};

// The independent decoding of field 39 beside the captures: per train code
// its classes as "二等座(O) ¥210.5 left=21; … 无座(O) ¥72.0 left=0".
std::map<std::string, std::vector<DerivedSeat>> DerivedPrices() {
  std::map<std::string, std::vector<DerivedSeat>> out;
  const std::string text = Capture("DERIVED_fares_from_yp_info_new.txt");
  std::string train;
  std::size_t at = 0;
  // Two kinds of line count here. A train header starts with a digit and has a blank at index 8;
  // its first word after index 9 is the train code. A seat line holds "name(code) ¥fare left=n"
  // entries before any " | ". Seat lines before the first header are skipped.
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.size() > 9 && line[0] >= '0' && line[0] <= '9' && line[8] == ' ') {
      const std::size_t codeStart = line.find_first_not_of(' ', 9);
      train = line.substr(codeStart, line.find(' ', codeStart) - codeStart);
      continue;
    }
    if (train.empty() || line.find('(') == std::string::npos) continue;
    const std::string seats = line.substr(0, line.find(" | "));
    std::size_t p = 0;
    while ((p = seats.find('(', p)) != std::string::npos) {
      DerivedSeat s;
      s.code = seats[p + 1];
      // The class name starts just after the last blank or ';' before '('. At the start of the
      // line find_last_of returns npos, and npos + 1 wraps to 0.
      const std::size_t nameStart = seats.find_last_of(" ;", p) + 1;
      s.standing = seats.compare(nameStart, p - nameStart, "无座") == 0;
      // ¥ takes more than one byte in UTF-8, so its encoded size is skipped rather than one
      // character.
      const std::size_t yen = seats.find("¥", p);
      const std::size_t space = seats.find(' ', yen);
      s.fare = seats.substr(yen + std::string("¥").size(), space - yen - std::string("¥").size());
      // A whole fare loses its ".0": "¥72.0" becomes "72", while "¥210.5" stays as it is, which is
      // how offers spell fares.
      if (s.fare.ends_with(".0")) s.fare.resize(s.fare.size() - 2);
      s.left = std::stoi(seats.substr(seats.find("left=", space) + 5));
      out[train].push_back(s);
      // Moving past this '(' lets the next search find the next class on the line.
      ++p;
    }
  }
  return out;
}

TEST(TodaysTicketAnswer, PricesAndSeatsLeftOfEveryCapturedTrainAgreeWithTheIndependentDecoding) {
  const auto derived = DerivedPrices();
  // The independent decoding lists 18 trains; the captures together must give an offer for each.
  ASSERT_EQ(derived.size(), 18u);
  std::size_t trains = 0;
  for (const auto& [name, body] : TodaysAnswers()) {
    tt::ResultSet results;
    const tt::TicketReading reading = tt::ReadRemainingTickets(body, results, &Stations());
    ASSERT_EQ(reading.shape, tt::TicketAnswerShape::kRows) << name;
    // The reader makes one offer for each row it fills.
    ASSERT_EQ(reading.offers.size(), static_cast<std::size_t>(reading.rows)) << name;
    for (const tt::TrainOffer& offer : reading.offers) {
      const std::string code = U(offer.number);
      const auto it = derived.find(code);
      ASSERT_NE(it, derived.end()) << name << " " << code;
      ASSERT_EQ(offer.seats.size(), it->second.size()) << code;
      for (std::size_t i = 0; i < offer.seats.size(); ++i) {
        // Classes are compared position by position, so the reader must keep the order in which
        // the answer lists them.
        EXPECT_EQ(offer.seats[i].code, it->second[i].code) << code << " class " << i;
        EXPECT_EQ(offer.seats[i].standing, it->second[i].standing) << code << " class " << i;
        EXPECT_EQ(offer.seats[i].fare, it->second[i].fare) << code << " class " << i;
        EXPECT_EQ(offer.seats[i].left, it->second[i].left) << code << " class " << i;
      }
      ++trains;
    }
  }
  // The offers counted over all captures must equal the number of derived trains.
  EXPECT_EQ(trains, derived.size());
}

// ---------------------------------------------------------------- the grid's columns

struct ColumnCase {
  const char* capture;
  const char* train;
  std::vector<std::string> counts;  // fields 11 to 14 as the answer fills them
  std::vector<std::string> fares;   // the same after the fares of field 39
};

// Lets gtest name a case by its train code in failure messages.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.train; }

class SeatColumnsToday : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(SeatColumnsToday, CountsAndFaresLandInTheirColumns) {
  const ColumnCase& c = GetParam();
  tt::ResultSet results;
  const tt::TicketReading reading = tt::ReadRemainingTickets(Envelope(RowStrings(c.capture)), results, &Stations());
  const tt::ResultRow* row = RowOf(results, c.train);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(SeatCells(*row), c.counts);
  // FindOffer matches the row back to its offer. The offer's prices then go into a copy of the
  // row, so the counts read from the answer stay available for the comparison above.
  const tt::TrainOffer* offer = tt::FindOffer(reading.offers, *row);
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(U(offer->number), c.train);
  tt::ResultRow withFares = *row;
  // WriteFareCells overwrites the four seat cells and returns true when it wrote them.
  ASSERT_TRUE(tt::WriteFareCells(offer->Prices(), withFares));
  EXPECT_EQ(SeatCells(withFares), c.fares);
}

// Counts as fields 20 to 33 of each string hold them, fares as field 39
// gives them (see FIELDS_leftTicket_result.md and the derived fares). The
// first two columns are second and first class on a train that has them,
// else hard and soft seat; the sleeper columns take 硬卧/二等卧 and
// 软卧/一等卧; a train without sleepers shows its 优选一等座 and 商务座 there,
// labelled.
INSTANTIATE_TEST_SUITE_P(
    Captures, SeatColumnsToday,
    ::testing::Values(
        // 商务 1 left, 一等 and 二等 plenty, 优选一等座 4 left, 无座 none.
        ColumnCase{"leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt", "G1",
                   {"有张", "有", "优选:4", "商务:1"},
                   {"669", "1070", "优选:1471", "商务:2337"}},
        // Everything sold out, standing too.
        ColumnCase{"leftTicket_rows_2025-08-02_ZZF-XAY_Z293_K519.txt", "Z293",
                   {"站票:售完", "售完", "售完", "售完"},
                   {"72", "113", "129元", "197元"}},
        // 11 hard seats, no soft seat class, sleepers sold out.
        ColumnCase{"leftTicket_rows_2025-08-02_ZZF-XAY_Z293_K519.txt", "K519",
                   {"11张", "-", "售完", "售完"},
                   {"72", "-", "129元", "197元"}},
        // 动卧: 二等座, 二等卧 (J) and 一等卧 (I), all plenty.
        ColumnCase{"leftTicket_rows_2024-02-09_BJP-SHH_D5_G3.txt", "D5",
                   {"有张", "-", "有张", "有"},
                   {"361", "-", "542元", "686元"}},
        // 商务座 sold out.
        ColumnCase{"leftTicket_rows_2024-02-09_BJP-SHH_D5_G3.txt", "G3",
                   {"有张", "有", "-", "商务:无"},
                   {"667", "1067", "-", "商务:2331"}},
        ColumnCase{"leftTicket_row_2026-08-10_VNP-AOH_G531_urldecoded.txt", "G531",
                   {"有张", "有", "-", "商务:9"},
                   {"626", "1033", "-", "商务:2315"}}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.train); });

TEST(TodaysTicketAnswer, RowHoldsTheFieldsOfTheOnlineQuery) {
  tt::ResultSet results;
  const auto reading = tt::ReadRemainingTickets(
      Envelope(RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")), results, &Stations());
  // Three trains are read, so rows 0 to 2 are used and row 3 stays empty.
  ASSERT_EQ(reading.rows, 3);
  EXPECT_EQ(results.resultCount, 0) << "the caller stores the count";
  // The answer's order, not sorted.
  EXPECT_EQ(Field(results.rows[0], 1), "G103");
  EXPECT_EQ(Field(results.rows[2], 1), "G105");
  EXPECT_TRUE(results.rows[3][tt::kFieldTrain].empty());
  const tt::ResultRow& g1 = results.rows[1];
  // Field 0 is the row index as text and field 17 the train_no. Fields 18 and 19 are query strings
  // built from that train_no, with station numbers and seat types in one and station codes in the
  // other.
  const std::vector<std::string> expected = {
      "0", "G1", "北京南", "上海", "高铁", "北京南", "07:00", "上海", "11:29", "-", "04:29",
      "有张", "有", "优选:4", "商务:1", "", "", "24000000G10K",
      "train_no=24000000G10K&from_station_no=01&to_station_no=04&seat_types=9MODO",
      "train_no=24000000G10K&from_station_telecode=VNP&to_station_telecode=SHH"};
  for (int f = 0; f < 20; ++f) EXPECT_EQ(Field(g1, f), expected[static_cast<std::size_t>(f)]) << "field " << f;
  // At rest in stored form, like every online row.
  EXPECT_EQ(g1[tt::kFieldOrigin], tt::EncodeStoredText(G("北京南")));
  EXPECT_NE(g1[tt::kFieldOrigin], G("北京南"));
}

struct NameCase {
  const char* name;
  bool withStationList;
  std::vector<std::pair<int, std::string>> fields;  // of the first row
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class StationNamesToday : public ::testing::TestWithParam<NameCase> {};

// G623 of 2022-10-28 runs 北京丰台 (FTP) → 运城北 (ABV); the answer's map
// names FTP and the queried 太原南 (TNV), not ABV.
TEST_P(StationNamesToday, ComeFromTheMapThenTheStationListThenTheCode) {
  const NameCase& c = GetParam();
  tt::ResultSet results;
  ASSERT_EQ(tt::ReadRemainingTickets(Capture("leftTicket_query_2022-10-28_BJP-TYV.body.json"), results,
                                     c.withStationList ? &Stations() : nullptr)
                .rows,
            8);
  // Fields 2 and 3 are the train's ends and 5 and 7 the queried stations. ABV is not in the
  // answer's map, so field 3 uses the station list when one is given and otherwise keeps the bare
  // code.
  for (const auto& [f, value] : c.fields) EXPECT_EQ(Field(results.rows[0], f), value) << "field " << f;
}

INSTANTIATE_TEST_SUITE_P(
    G623, StationNamesToday,
    ::testing::Values(NameCase{"WithStationList", true, {{2, "北京丰台"}, {3, "运城北"}, {5, "北京丰台"}, {7, "太原南"}}},
                      NameCase{"WithoutStationList", false, {{2, "北京丰台"}, {3, "ABV"}, {5, "北京丰台"}, {7, "太原南"}}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(TodaysTicketAnswer, BodyOf2022GivesEveryTrainWithItsSeats) {
  tt::ResultSet results;
  ASSERT_EQ(tt::ReadRemainingTickets(Capture("leftTicket_query_2022-10-28_BJP-TYV.body.json"), results, &Stations())
                .rows,
            8);
  struct Expected {
    const char* train;
    std::vector<std::string> cells;
  };
  // Counts at fields 20 to 33 of the strings.
  const std::vector<Expected> expected = {
      {"G623", {"有张", "8", "-", "商务:无"}},
      {"G607", {"有张", "12", "-", "商务:1"}},
      // 硬座 and 硬卧 plenty, 软卧 plenty, no 软座.
      {"T41", {"有张", "-", "有张", "有"}},
      // 硬座 10, 硬卧 and 软卧 plenty; 高级软卧 (12) has no column of its own
      // while the train has 软卧.
      {"Z277", {"10张", "-", "有张", "有"}},
  };
  for (const auto& e : expected) {
    const tt::ResultRow* r = RowOf(results, e.train);
    ASSERT_NE(r, nullptr) << e.train;
    EXPECT_EQ(SeatCells(*r), e.cells) << e.train;
    // Field 4 is the train type: 高铁 for the G trains and 特快 for the other two listed here.
    EXPECT_EQ(Field(*r, 4), e.train[0] == 'G' ? "高铁" : "特快") << e.train;
  }
}

TEST(TodaysTicketAnswer, BodyOf2024NamesStationsFromItsMap) {
  tt::ResultSet results;
  const auto reading =
      tt::ReadRemainingTickets(Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json"), results, &Stations());
  ASSERT_EQ(reading.rows, 2);
  const std::vector<std::pair<int, std::string>> d3010 = {
      {1, "D3010"}, {2, "上海虹桥"}, {3, "汉口"},   {4, "动车"},  {5, "上海虹桥"}, {6, "14:42"}, {7, "常州"},
      {8, "15:44"}, {10, "01:02"},   {11, "3张"}, {12, "14"}, {13, "-"},       {14, "-"}};
  // Field 9 is not checked. Column 11 spells a count with 张 and column 12 as a bare number; a
  // class the train lacks shows "-".
  for (const auto& [f, value] : d3010) EXPECT_EQ(Field(results.rows[0], f), value) << "field " << f;
  EXPECT_EQ(Field(results.rows[1], 1), "G8294");
  EXPECT_EQ(Field(results.rows[1], 5), "上海");
  EXPECT_EQ(SeatCells(results.rows[1]), (std::vector<std::string>{"有张", "有", "-", "商务:13"}));
}

TEST(TodaysTicketAnswer, CountNotYetOnSaleShowsWhenTheSaleOpens) {
  // The K519 string of 2025-08-02 with its 硬座 count "*" and 软卧 "*".
  std::string k519 = RowStrings("leftTicket_rows_2025-08-02_ZZF-XAY_Z293_K519.txt")[1];
  // Fields 29 and 23 of the K519 string are set to "*", and the string is joined again with '|' in
  // the same layout.
  std::vector<std::string> f;
  for (std::string_view piece : tt::SplitFields(k519, '|')) f.emplace_back(piece);
  ASSERT_EQ(f[29], "11");
  f[29] = "*";
  f[23] = "*";
  std::string changed;
  for (std::size_t i = 0; i < f.size(); ++i) changed += (i ? "|" : "") + f[i];
  tt::ResultSet results;
  ASSERT_EQ(tt::ReadRemainingTickets(Envelope({changed}), results).rows, 1);
  // The sale opened at 202507201515.
  EXPECT_EQ(SeatCells(results.rows[0]), (std::vector<std::string>{"7月20日15:15起售", "-", "售完", "7月20日15:15起售"}));
}

TEST(TodaysTicketAnswer, AnswersValuesCannotAddKeysToTheNextRequests) {
  const std::string g1 = RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")[1];
  std::vector<std::string> f;
  for (std::string_view piece : tt::SplitFields(g1, '|')) f.emplace_back(piece);
  // Field 2 carries the train_no and field 7 a station code. Both are given characters that would
  // start a new query parameter.
  f[2] = "24000000G10K&depart_date=1";
  f[7] = "SHH#";
  std::string changed;
  for (std::size_t i = 0; i < f.size(); ++i) changed += (i ? "|" : "") + f[i];
  tt::ResultSet results;
  ASSERT_EQ(tt::ReadRemainingTickets(Envelope({changed}), results).rows, 1);
  // Field 17 keeps the raw value. In fields 18 and 19, '&', '=' and '#' are percent-encoded with
  // lowercase hex, so they stay inside their own parameter.
  EXPECT_EQ(Field(results.rows[0], 17), "24000000G10K&depart_date=1");
  EXPECT_EQ(Field(results.rows[0], 18),
            "train_no=24000000G10K%26depart_date%3d1&from_station_no=01&to_station_no=04&seat_types=9MODO");
  EXPECT_EQ(Field(results.rows[0], 19),
            "train_no=24000000G10K%26depart_date%3d1&from_station_telecode=VNP&to_station_telecode=SHH%23");
}

TEST(TodaysTicketAnswer, CancelledTrainSaysSo) {
  std::string g1 = RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")[1];
  const std::size_t button = g1.find("|预订|");
  ASSERT_NE(button, std::string::npos);
  // The button text field becomes 列车停运, and the first seat column then shows that text instead of
  // a count.
  g1.replace(button, std::string("|预订|").size(), "|列车停运|");
  tt::ResultSet results;
  ASSERT_EQ(tt::ReadRemainingTickets(Envelope({g1}), results).rows, 1);
  EXPECT_EQ(Field(results.rows[0], 11), "列车停运");
}

// ---------------------------------------------------------------- shapes

struct ShapeCase {
  const char* name;
  std::string body;
  tt::TicketAnswerShape shape;  // as AnswerShape tells it
  tt::TicketAnswerShape read;   // as ReadRemainingTickets finds it
  int rows;
  const char* address;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class TicketAnswerShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TicketAnswerShapes, AreToldApartAndOnlyAnswersTouchTheRows) {
  const ShapeCase& c = GetParam();
  tt::ResultSet results;
  // Row 0 is filled beforehand so the test can see whether reading wrote any rows: only answers
  // read as kRows or kNamedKeys may overwrite it.
  results.rows[0][tt::kFieldTrain] = "7";
  results.rows[0][tt::kFieldNumber] = "earlier";
  EXPECT_EQ(tt::AnswerShape(c.body), c.shape);
  const tt::TicketReading reading = tt::ReadRemainingTickets(c.body, results);
  EXPECT_EQ(reading.shape, c.read);
  EXPECT_EQ(reading.rows, c.rows);
  EXPECT_EQ(reading.address, c.address);
  const bool answer = c.read == tt::TicketAnswerShape::kRows || c.read == tt::TicketAnswerShape::kNamedKeys;
  EXPECT_EQ(results.rows[0][tt::kFieldNumber] == "earlier", !answer) << "rows touched";
}

std::vector<ShapeCase> ShapeCases() {
  const std::string wrong = Capture("leftTicket_wrong-suffix_and_illegal-request_answers.txt");
  // The capture holds several answers, one per line. Lines starting with '{' are kept in file
  // order and picked below by index; at() throws if there are fewer.
  std::vector<std::string> lines;
  for (std::string_view l : tt::SplitFields(wrong, '\n'))
    if (l.starts_with('{')) lines.emplace_back(l);
  // AnswerShape judges by outward form, while ReadRemainingTickets must actually read a train. So
  // a result list with no readable train is kRows to the first and kUnknown to the second. The
  // wrong-address answers also report the address they name.
  return {
      {"Body2022", Capture("leftTicket_query_2022-10-28_BJP-TYV.body.json"), tt::TicketAnswerShape::kRows, tt::TicketAnswerShape::kRows, 8, ""},
      {"Body2024", Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json"), tt::TicketAnswerShape::kRows, tt::TicketAnswerShape::kRows, 2, ""},
      {"NoTrainThatDay", R"({"httpstatus":200,"data":{"result":[],"flag":"1","map":{}},"messages":"","status":true})",
       tt::TicketAnswerShape::kRows, tt::TicketAnswerShape::kRows, 0, ""},
      {"WrongAddressT", lines.at(0), tt::TicketAnswerShape::kWrongAddress, tt::TicketAnswerShape::kWrongAddress, 0, "leftTicket/queryT"},
      {"IllegalRequest", lines.at(1), tt::TicketAnswerShape::kIllegal, tt::TicketAnswerShape::kIllegal, 0, ""},
      {"WrongAddressBare", lines.at(2), tt::TicketAnswerShape::kWrongAddress, tt::TicketAnswerShape::kWrongAddress, 0, "leftTicket/query"},
      {"WrongAddressG", lines.at(3), tt::TicketAnswerShape::kWrongAddress, tt::TicketAnswerShape::kWrongAddress, 0, "leftTicket/queryG"},
      {"WrongAddressX", lines.at(4), tt::TicketAnswerShape::kWrongAddress, tt::TicketAnswerShape::kWrongAddress, 0, "leftTicket/queryX"},
      {"OldSecondEndpoint", Recorded("lefttk-02-reassembled.json"), tt::TicketAnswerShape::kNamedKeys, tt::TicketAnswerShape::kNamedKeys, 34, ""},
      {"OldFirstEndpointFragment", Recorded("lcxxcx-01.fragment.json"), tt::TicketAnswerShape::kNamedKeys, tt::TicketAnswerShape::kNamedKeys, 1, ""},
      // Written here: the service's busy page as clients quote its text.
      {"BusyPage",
       "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>12306</title></head>"
       "<body><div class=\"err\">网络可能存在问题，请您重试一下！</div></body></html>",
       tt::TicketAnswerShape::kBusy, tt::TicketAnswerShape::kBusy, 0, ""},
      {"BusyMessage", R"({"status":false,"httpstatus":200,"messages":["系统繁忙，请稍后重试"]})",
       tt::TicketAnswerShape::kBusy, tt::TicketAnswerShape::kBusy, 0, ""},
      {"OtherPage", "<html><head><title>error</title></head><body>error.html</body></html>",
       tt::TicketAnswerShape::kErrorPage, tt::TicketAnswerShape::kErrorPage, 0, ""},
      {"Nothing", " \r\n", tt::TicketAnswerShape::kEmpty, tt::TicketAnswerShape::kEmpty, 0, ""},
      {"OtherJson", R"({"status":true,"data":{"list":[]}})", tt::TicketAnswerShape::kUnknown, tt::TicketAnswerShape::kUnknown, 0, ""},
      {"ResultWithoutOneTrain", R"({"data":{"result":["a|b|c",7]}})", tt::TicketAnswerShape::kRows, tt::TicketAnswerShape::kUnknown, 0, ""},
      {"Garbage", "\x01\x02not an answer", tt::TicketAnswerShape::kUnknown, tt::TicketAnswerShape::kUnknown, 0, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Bodies, TicketAnswerShapes, ::testing::ValuesIn(ShapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(TodaysTicketAnswer, OldAnswersGiveTheRowsTheOldScanGives) {
  for (const char* name : {"lefttk-02-reassembled.json", "lcxxcx-01.fragment.json", "lefttk-06.fragment.txt"}) {
    tt::ResultSet read, scanned;
    // For the older answers the scan reader and ReadRemainingTickets must fill identical rows,
    // field by field.
    const int rows = tt::ScanRemainingTickets(Recorded(name), scanned);
    ASSERT_GT(rows, 0) << name;
    EXPECT_EQ(tt::ReadRemainingTickets(Recorded(name), read).rows, rows) << name;
    for (int r = 0; r < rows; ++r)
      EXPECT_EQ(read.rows[static_cast<std::size_t>(r)], scanned.rows[static_cast<std::size_t>(r)]) << name << " " << r;
  }
}

TEST(TodaysTicketAnswer, TrainsBeyondTheLastRowAreLeftOut) {
  const std::string g1 = RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")[1];
  tt::ResultSet results;
  // kResultRows + 5 copies of one train string. Rows and offers both stop at kResultRows, and the
  // extra trains are dropped without failing the reading.
  const auto reading = tt::ReadRemainingTickets(Envelope(std::vector<std::string>(tt::kResultRows + 5, g1)), results);
  EXPECT_EQ(reading.rows, static_cast<int>(tt::kResultRows));
  EXPECT_EQ(reading.offers.size(), tt::kResultRows);
}

// ---------------------------------------------------------------- stop lists

struct StopCase {
  const char* name;
  std::string body;
  int stops;
  std::vector<std::vector<std::string>> rows;  // index, station, arrival, departure
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopListsToday : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopListsToday, AreReadWhateverTheirLayout) {
  const StopCase& c = GetParam();
  tt::StopTable stops;
  ASSERT_EQ(tt::ReadTrainStops(c.body, stops), c.stops);
  for (const auto& r : c.rows) {
    const std::size_t i = std::stoul(r[0]);
    // Fields 0 to 2 are station, arrival and departure. The answer's "----" reads as "-".
    EXPECT_EQ(U(stops.At(i, 0)), r[1]) << "stop " << i;
    EXPECT_EQ(U(stops.At(i, 1)), r[2]) << "stop " << i;
    EXPECT_EQ(U(stops.At(i, 2)), r[3]) << "stop " << i;
    // Field 7 is the stop's 1-based number among the stops read, so gaps in the answer's own
    // numbering do not show.
    EXPECT_EQ(stops.At(i, 7), std::to_string(i + 1)) << "stop " << i;
  }
  // The entry just past the last stop must be empty, so an extra stop would show.
  EXPECT_TRUE(stops.At(static_cast<std::size_t>(c.stops), 0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Captures, StopListsToday,
    ::testing::Values(
        // Keys sorted and pretty-printed by the capturing program; stops 02,
        // 41, 42 and 46 are missing in the answer itself.
        StopCase{"K996of2023",
                 Capture("queryByTrainNo_2023-03-26_K996_flask-reserialized.json"),
                 44,
                 {{"0", "海拉尔", "07:36", "07:36"}, {"1", "大雁", "08:30", "08:32"}, {"38", "安康", "07:11", "07:30"}, {"39", "达州", "11:12", "11:20"},
                  {"43", "成都西", "16:18", "-"}}},
        // Wire order; isEnabled false beyond the queried station.
        StopCase{"D2244of2018",
                 Capture("queryByTrainNo_2018-02-08_D2244_ICW-ESN.json"),
                 27,
                 {{"0", "成都东", "-", "06:43"}, {"6", "恩施", "11:42", "11:46"}, {"26", "福州", "22:45", "-"}}},
        StopCase{"PrettyPrintedOf2016", Recorded("bytrainno-01.json"), 16, {{"0", "广州南", "-", "13:34"}}},
        StopCase{"WithTheFieldsOfCrossBorderTrains",
                 R"({"status":true,"data":{"data":[{"station_name":"昆明南","arrive_time":"----","start_time":"08:08",)"
                 R"("isChina":"1","country_code":"CN","country_name":"中国"},{"station_name":"万象",)"
                 R"("arrive_time":"18:20","start_time":"----","isChina":"0","country_code":"LA","country_name":"老挝"}]}})",
                 2,
                 {{"0", "昆明南", "-", "08:08"}, {"1", "万象", "18:20", "-"}}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(StopListsOld, CompactAnswersGiveWhatTheScanGives) {
  for (const char* name : {"bytrainno-05.json", "bytrainno-07-reassembled.json"}) {
    tt::StopTable read, scanned;
    const int n = tt::ScanTrainStops(Recorded(name), scanned);
    ASSERT_GT(n, 0) << name;
    ASSERT_EQ(tt::ReadTrainStops(Recorded(name), read), n) << name;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
      for (std::size_t f = 0; f < tt::kStopFields; ++f) EXPECT_EQ(read.At(i, f), scanned.At(i, f)) << name << " " << i;
  }
}

// ---------------------------------------------------------------- fares

struct FareCase {
  const char* name;
  std::string body;
  bool read;
  std::vector<std::string> cells;
};

void PrintTo(const FareCase& c, std::ostream* os) { *os << c.name; }

class FaresToday : public ::testing::TestWithParam<FareCase> {};

TEST_P(FaresToday, FillTheSeatColumns) {
  const FareCase& c = GetParam();
  tt::ResultRow row;
  // The seat cells start as an encoded marker so the test can see which ones a fare replaced. When
  // reading fails, all four must still hold it.
  for (int f = 11; f <= 14; ++f) row[static_cast<std::size_t>(f)] = tt::EncodeStoredText(G("count"));
  EXPECT_EQ(tt::ReadRowFares(c.body, row), c.read);
  // The two seat columns show bare amounts, the sleeper columns add 元, and a class standing in for
  // a missing one is prefixed with its label.
  EXPECT_EQ(SeatCells(row), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, FaresToday,
    ::testing::Values(
        // 商务座 (A9) 1748 stands in for the soft sleeper G101 lacks.
        FareCase{"G101of2016", Capture("queryTicketPrice_2016-12-08_G101_VNP-AOH.json"), true,
                 {"553", "933", "-", "商务:1748"}},
        FareCase{"K1540of2018", Capture("queryTicketPrice_2018-02-05_K1540.json"), true,
                 {"46.5", "-", "92.5元", "140.5元"}},
        FareCase{"K1620DataOnly", Capture("queryTicketPrice_undated_K1620_data-only.json"), true,
                 {"72", "-", "129元", "197元"}},
        FareCase{"PrettyPrintedFullWidthYen", Recorded("price-02.json"), true, {"43.5", "-", "94.5元", "141.5元"}},
        // The new classes: 动卧 F, 优选一等座 D, 一等卧 I, 二等卧 J.
        FareCase{"NewClasses", R"({"data":{"I":"¥686.0","J":"¥542.0","O":"¥361.0","WZ":"¥361.0"}})", true,
                 {"361", "-", "542元", "686元"}},
        FareCase{"BulletSleeperStandsIn", R"({"data":{"F":"¥612.0","O":"¥300.5"}})", true,
                 {"300.5", "-", "动卧:612", "-"}},
        FareCase{"NoFare", R"({"status":true,"data":{"OT":[],"train_no":"240000G1010C"}})", false,
                 {"count", "count", "count", "count"}},
        FareCase{"NotJson", "<html>网络可能存在问题，请您重试一下！</html>", false, {"count", "count", "count", "count"}}),
    [](const ::testing::TestParamInfo<FareCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- station list

TEST(StationList, ReadsEveryRecordOfTheServicesList) {
  const tt::StationDirectory& d = Stations();
  // The captured list holds 3364 records.
  EXPECT_EQ(d.Size(), 3364u);
  struct Case {
    const char* typed;
    const char* code;
  };
  // A station, a city whose name is a station, a name the timetable shows
  // otherwise (咸阳秦都 is 12306's 咸阳西), a station abroad, a code, nothing.
  for (const Case& c : {Case{"北京南", "VNP"}, Case{"上海虹桥", "AOH"}, Case{"北京", "BJP"}, Case{"  汉口 ", "HKN"},
                        Case{"咸阳秦都", "XOY"}, Case{"万象", "YTM"}, Case{"SHH", "SHH"}, Case{"火星", ""},
                        Case{"", ""}})
    EXPECT_EQ(d.CodeFor(G(c.typed)), c.code) << c.typed;
  EXPECT_EQ(U(d.NameOf("WAR")), "乌鲁木齐");
  // An unknown code gives an empty name.
  EXPECT_EQ(d.NameOf("ZZZ"), "");
}

TEST(StationList, CityWithoutAStationOfItsNameGivesItsFirstStation) {
  const tt::StationDirectory d = tt::StationDirectory::FromScript(
      "var station_names ='@abc|甲乙东|AAA|a|a|0|0001|甲乙|||@abd|甲乙西|AAB|a|a|1|0001|甲乙|||';");
  // 甲乙 has no station of its own. The first record that names it in the later field wins, so the
  // plain name gives AAA while 甲乙西 still gives its own code.
  EXPECT_EQ(d.CodeFor(G("甲乙")), "AAA");
  EXPECT_EQ(d.CodeFor(G("甲乙西")), "AAB");
}

TEST(StationList, OddRecordsAreLeftOut) {
  const tt::StationDirectory d = tt::StationDirectory::FromScript(
      "var station_names ='@a|好|ABC@b||ABD@c|坏|abc@d|短|AB@e|重|ABC@f|旧|XYZ|x|x|5';");
  // Only 好 (ABC) and 旧 (XYZ) are kept. A blank name, a lowercase code, a two-letter code and a
  // second ABC are dropped; the first ABC wins, and extra fields on a record are allowed.
  EXPECT_EQ(d.Size(), 2u);
  EXPECT_EQ(U(d.NameOf("ABC")), "好");
  EXPECT_EQ(U(d.NameOf("XYZ")), "旧");
  // A page that is not the script gives an empty directory rather than an error.
  EXPECT_TRUE(tt::StationDirectory::FromScript("<html>busy</html>").Empty());
}

}  // namespace
