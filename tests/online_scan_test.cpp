// The readers of the ticketing service's answers, on recorded answers
// (tests/fixtures/online) and on small hand-written ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "online/scan.h"
#include "online/urls.h"
#include "online/workflow.h"
#include "test_util.h"
#include "timetable/model.h"

using testutil::G;
using testutil::U;
using testutil::Recorded;

namespace {

// A field of a result row as UTF-8: field 0 as it is, the others decoded
// from stored form.
std::string Field(const tt::ResultRow& row, int field) {
  // Index with the int field through size_t so callers can pass the kField constants and plain
  // numbers alike.
  const std::string& f = row[static_cast<std::size_t>(field)];
  // Only kFieldTrain is kept plain in a row, so it is returned as it is; every other field is
  // first decoded from stored form and then passed through U before the test compares it with
  // UTF-8 literals.
  return field == tt::kFieldTrain ? f : U(tt::DecodeStoredText(f));
}

// A stop field as UTF-8 (the scan leaves the table in plain form).
std::string Stop(const tt::StopTable& stops, std::size_t row, std::size_t field) { return U(stops.At(row, field)); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One JSON object, compact, in the given key order.
std::string Object(const Pairs& pairs) {
  // The comma goes before every pair but the first, because s.size() > 1 only once something
  // follows the opening brace: {{"a","1"},{"b","2"}} gives {"a":"1","b":"2"}. Keys and values are
  // copied in verbatim, with no escaping.
  std::string s = "{";
  for (const auto& [k, v] : pairs) {
    if (s.size() > 1) s += ",";
    s += "\"" + k + "\":\"" + v + "\"";
  }
  return s + "}";
}

// A remaining-ticket answer of the first endpoint around the train objects.
std::string TicketAnswer(const std::vector<std::string>& trains) {
  // The envelope copies the first endpoint's shape, with the trains in "data"."datas" joined by
  // commas and followed by the flag, messages and validateMessages keys.
  std::string s = R"({"validateMessagesShowId":"_validatorMessage","status":true,"httpstatus":200,"data":{"datas":[)";
  for (std::size_t i = 0; i < trains.size(); ++i) s += (i ? "," : "") + trains[i];
  return s + R"(],"flag":true},"messages":[],"validateMessages":{}})";
}

// A train object in the service's key order, with every count "--" unless
// `counts` says otherwise; "swz_num" is always 无, so that a reader that
// takes it for "wz_num" shows.
std::string Train(const std::string& code, const std::map<std::string, std::string>& counts = {},
                  const std::string* note = nullptr) {
  // Any count key that `counts` does not name gets "--", the service's mark for a class the train
  // lacks.
  auto count = [&](const std::string& key) {
    auto it = counts.find(key);
    return it == counts.end() ? std::string("--") : it->second;
  };
  // train_no is built from the code, so "K1" gives "240000K10A", and each train in an answer has
  // its own train_no.
  Pairs p = {{"train_no", "240000" + code + "0A"},
             {"station_train_code", code},
             {"start_station_telecode", "VNP"},
             {"start_station_name", "北京南"},
             {"end_station_telecode", "AOH"},
             {"end_station_name", "上海虹桥"},
             {"from_station_telecode", "VNP"},
             {"from_station_name", "北京南"},
             {"to_station_telecode", "AOH"},
             {"to_station_name", "上海虹桥"},
             {"start_time", "06:44"},
             {"arrive_time", "12:38"},
             {"train_class_name", ""},
             {"lishi", "05:54"},
             {"canWebBuy", "Y"},
             {"lishiValue", "354"},
             {"seat_types", "OM9"},
             {"from_station_no", "01"},
             {"to_station_no", "11"}};
  // The note, if any, comes after the fixed keys and before the counts, the same place for every
  // train.
  if (note) p.emplace_back("note", *note);
  // Every count key is written even when unused, so a reader must tell "--" from a real count
  // rather than rely on a key being absent.
  for (const char* key : {"gg_num", "gr_num", "qt_num", "rw_num", "rz_num", "tz_num", "wz_num", "yb_num", "yw_num",
                          "yz_num", "ze_num", "zy_num"})
    p.emplace_back(key, count(key));
  // swz_num comes after wz_num, so a reader that let a later partial match overwrite the standing
  // count would show 无 there.
  p.emplace_back("swz_num", "无");
  return Object(p);
}

// ---------------------------------------------------------------- remaining tickets

TEST(RemainingTicketScan, FirstEndpointAnswerGivesOneCompleteRow) {
  tt::ResultSet results;
  // The return value is the number of rows filled, one per train that has a code.
  ASSERT_EQ(tt::ScanRemainingTickets(Recorded("lcxxcx-01.fragment.json"), results), 1);
  const tt::ResultRow& r = results.rows[0];
  // Twenty fields in order: train mark, code, origin, terminus, class, boarding station and time,
  // alighting station and time, a dash, duration, the four seat columns, two empty fields,
  // train_no, then the argument strings for the fare and the stop requests.
  const std::vector<std::string> expected = {
      "0", "G1401", "南昌西", "广州南", "高铁", "南昌西", "07:29", "郴州西", "10:42", "-", "03:13",
      "182张",  // second class 182
      "售完",    // first class 无
      "-", "-", "", "",
      "5u000G140101",
      "train_no=5u000G140101&from_station_no=01&to_station_no=11&seat_types=OM9",
      "train_no=5u000G140101&from_station_telecode=NXG&to_station_telecode=ICQ"};
  for (int f = 0; f < 20; ++f) EXPECT_EQ(Field(r, f), expected[static_cast<std::size_t>(f)]) << "field " << f;
  // The row after the last filled one has an empty kFieldTrain, which marks the end of the
  // results.
  EXPECT_TRUE(results.rows[1][tt::kFieldTrain].empty());
  // Fields 1 to 19 are at rest in stored form, field 0 is plain.
  EXPECT_EQ(r[tt::kFieldOrigin], tt::EncodeStoredText(G("南昌西")));
  EXPECT_NE(r[tt::kFieldOrigin], G("南昌西"));
  EXPECT_EQ(r[tt::kFieldTrain], "0");
}

// The answer's values go into the arguments of the next requests
// percent-encoded: none can add a key, end the query or leave its value.
TEST(RemainingTicketScan, AnswerValuesGoIntoTheNextRequestsEncoded) {
  // Each case gives only the values that differ from a plain train, and the arguments the scan
  // must build from them.
  struct Case {
    const char* name;
    Pairs values;  // the answer's values that differ from a plain train
    std::string fareArgs;
    std::string stopArgs;
  };
  // The expected strings show the encoding rules: '&', '=', '/', '?', '#' and '%' become lowercase
  // %xx, a blank becomes '+', '.' and '-' stay, and each Chinese character comes out as two
  // percent-encoded bytes.
  const Case cases[] = {
      {"plain", {},
       "train_no=24G10A&from_station_no=01&to_station_no=11&seat_types=OM9",
       "train_no=24G10A&from_station_telecode=VNP&to_station_telecode=AOH"},
      {"a key smuggled into train_no", {{"train_no", "24&depart_date=1999-01-01"}},
       "train_no=24%26depart_date%3d1999-01-01&from_station_no=01&to_station_no=11&seat_types=OM9",
       "train_no=24%26depart_date%3d1999-01-01&from_station_telecode=VNP&to_station_telecode=AOH"},
      {"a blank and a fragment", {{"from_station_telecode", "V P#x"}, {"seat_types", "O/../M?9"}},
       "train_no=24G10A&from_station_no=01&to_station_no=11&seat_types=O%2f..%2fM%3f9",
       "train_no=24G10A&from_station_telecode=V+P%23x&to_station_telecode=AOH"},
      {"Chinese and percent signs", {{"to_station_telecode", "北京"}, {"to_station_no", "%41"}},
       "train_no=24G10A&from_station_no=01&to_station_no=%2541&seat_types=OM9",
       "train_no=24G10A&from_station_telecode=VNP&to_station_telecode=%b1%b1%be%a9"},
  };
  for (const Case& c : cases) {
    // Default values of a plain train; the case's values overwrite them by key before the object
    // is built.
    std::map<std::string, std::string> v = {{"train_no", "24G10A"},          {"station_train_code", "G1"},
                                            {"from_station_telecode", "VNP"}, {"to_station_telecode", "AOH"},
                                            {"seat_types", "OM9"},            {"from_station_no", "01"},
                                            {"to_station_no", "11"}};
    for (const auto& [key, value] : c.values) v[key] = value;
    Pairs pairs;
    // The keys keep one fixed order whatever the case changes, so only the values differ between
    // cases.
    for (const char* key : {"train_no", "station_train_code", "from_station_telecode", "to_station_telecode",
                            "seat_types", "from_station_no", "to_station_no"})
      pairs.emplace_back(key, v[key]);
    tt::ResultSet results;
    ASSERT_EQ(tt::ScanRemainingTickets(TicketAnswer({Object(pairs)}), results), 1) << c.name;
    // Fields 18 and 19 are only decoded from stored form and not passed through U, so they are
    // compared as the exact bytes that will go into a URL.
    const std::string fareArgs = tt::DecodeStoredText(results.rows[0][tt::kFieldOnline2]);
    const std::string stopArgs = tt::DecodeStoredText(results.rows[0][tt::kFieldOnline3]);
    EXPECT_EQ(fareArgs, c.fareArgs) << c.name;
    EXPECT_EQ(stopArgs, c.stopArgs) << c.name;
    // The request built from them has its own keys and nothing else.
    const std::string url = tt::TrainStopsPath(stopArgs, "2016-12-08");
    std::vector<std::string> keys;
    std::string query = url.substr(url.find('?') + 1);
    // The loop splits the query at each '&' and takes the text before the next '=' as the key. For
    // "a=1&b=2" it reads "a" (at 0, end 3), then "b" (at 4, end clamped to 7) and stops at 8. A
    // smuggled key would show up here as an extra entry.
    for (std::size_t at = 0; at <= query.size();) {
      const std::size_t end = std::min(query.find('&', at), query.size());
      keys.push_back(query.substr(at, query.find('=', at) - at));
      at = end + 1;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"train_no", "from_station_telecode", "to_station_telecode",
                                              "depart_date"}))
        << url;
    // A raw blank or '#' would end the request line or cut the query into a fragment, so neither
    // may survive encoding.
    EXPECT_EQ(url.find_first_of(" #"), std::string::npos) << url;
  }
}

// One expected row of a recorded answer: the row index and the (field, UTF-8 value) pairs to
// check. Fields not listed are not checked.
struct LeftTicketRow {
  int row;
  std::vector<std::pair<int, std::string>> fields;
};

TEST(RemainingTicketScan, SecondEndpointAnswerGivesEveryTrainInAnswerOrder) {
  tt::ResultSet results;
  // The answer holds 34 trains, and row 34 must be the empty end marker.
  ASSERT_EQ(tt::ScanRemainingTickets(Recorded("lefttk-02-reassembled.json"), results), 34);
  EXPECT_TRUE(results.rows[34][tt::kFieldTrain].empty());
  // Values read off the recorded answer.
  const std::vector<LeftTicketRow> rows = {
      {0, {{1, "K599"}, {2, "包头"}, {3, "广州"}, {4, "快速"}, {5, "北京西"}, {6, "05:14"}, {7, "长沙"},
           {8, "02:38"}, {10, "21:24"}, {11, "站票:售完"}, {12, "-"}, {13, "售完"}, {14, "2"},
           {18, "train_no=330000K5980R&from_station_no=09&to_station_no=32&seat_types=1413"},
           {19, "train_no=330000K5980R&from_station_telecode=BXP&to_station_telecode=CSQ"}}},
      // A suspended train: no seat types, every count "--".
      {1, {{1, "G401"}, {4, "高铁"}, {6, "24:00"}, {10, "99:59"}, {11, "-"}, {12, "-"}, {13, "-"}, {14, "-"},
           {17, "240000G40103"},
           {18, "train_no=240000G40103&from_station_no=01&to_station_no=12&seat_types="}}},
      {7, {{1, "K471"}, {11, "有张"}, {12, "-"}, {13, "有张"}, {14, "9"}}},
      {20, {{1, "T145"}, {4, "特快"}, {11, "站票:售完"}, {13, "售完"}, {14, "售完"}}},
      {25, {{1, "Z5"}, {4, "特快"}, {11, "-"}, {13, "售完"}, {14, "售完"}}},
      {30, {{1, "Z207"}, {5, "北京"}, {11, "-"}, {12, "-"}, {13, "-"}, {14, "有"}}},
      {33, {{1, "T289"}, {6, "22:08"}, {10, "15:55"}, {11, "站票:有"}, {13, "售完"}}},
  };
  // Every listed field is compared on its own, so a failure names the row and the field.
  for (const auto& [row, fields] : rows)
    for (const auto& [f, value] : fields)
      EXPECT_EQ(Field(results.rows[static_cast<std::size_t>(row)], f), value) << "row " << row << " field " << f;
}

TEST(RemainingTicketScan, CountsNotYetOnSaleWithoutNoteShowEmpty) {
  // The second endpoint's trains carry no "note": a "*" count shows the
  // (empty) note.
  tt::ResultSet results;
  // The fixture holds one train of the second endpoint with "*" counts and no note key.
  ASSERT_EQ(tt::ScanRemainingTickets(Recorded("lefttk-06.fragment.txt"), results), 1);
  const tt::ResultRow& r = results.rows[0];
  EXPECT_EQ(Field(r, 1), "K268");
  EXPECT_EQ(Field(r, 4), "快速");
  EXPECT_EQ(Field(r, 11), "");
  EXPECT_EQ(Field(r, 12), "-");
  EXPECT_EQ(Field(r, 13), "");
  EXPECT_EQ(Field(r, 14), "");
}

// The expected text of the four seat columns (fields 11 to 14) for one set of counts and an
// optional note.
struct CountCase {
  const char* name;
  std::map<std::string, std::string> counts;
  const char* note;  // nullptr: the train has no "note"
  const char* hardSeat;
  const char* softSeat;
  const char* hardSleeper;
  const char* softSleeper;
};

// gtest calls this to print a parameter in failure messages, so only the case name is shown.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class SeatColumns : public ::testing::TestWithParam<CountCase> {};

TEST_P(SeatColumns, FollowTheCounts) {
  const CountCase& c = GetParam();
  // The note is copied into a local string so Train can take its address. A null c.note passes
  // nullptr, so the object gets no "note" key at all.
  const std::string note = c.note ? c.note : "";
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(TicketAnswer({Train("K1", c.counts, c.note ? &note : nullptr)}), results), 1);
  const tt::ResultRow& r = results.rows[0];
  EXPECT_EQ(Field(r, 11), c.hardSeat);
  EXPECT_EQ(Field(r, 12), c.softSeat);
  EXPECT_EQ(Field(r, 13), c.hardSleeper);
  EXPECT_EQ(Field(r, 14), c.softSleeper);
}

// Class columns are used whenever ze_num or zy_num is anything but "--". Then field 11 takes
// ze_num with "张" and field 12 takes zy_num as it is, and the seat counts are ignored. Otherwise
// yz, rz, yw and rw fill fields 11 to 14. 无 shows as 售完, but a sold-out hard seat or second class
// shows "站票:" and the standing count. "*" shows the note with "<br/>" removed.
INSTANTIATE_TEST_SUITE_P(
    Counts, SeatColumns,
    ::testing::Values(
        CountCase{"HardSeatNumber", {{"yz_num", "12"}}, nullptr, "12张", "-", "-", "-"},
        CountCase{"SecondAndFirstClass", {{"ze_num", "有"}, {"zy_num", "5"}}, nullptr, "有张", "5", "-", "-"},
        CountCase{"HardSeatSoldOutShowsStanding", {{"yz_num", "无"}, {"wz_num", "20"}}, nullptr, "站票:20", "-", "-",
                  "-"},
        CountCase{"StandingSoldOutToo", {{"yz_num", "无"}, {"wz_num", "无"}}, nullptr, "站票:售完", "-", "-", "-"},
        CountCase{"NoSeatClassAtAll", {}, nullptr, "-", "-", "-", "-"},
        CountCase{"NotYetOnSaleShowsNote", {{"ze_num", "*"}, {"zy_num", "*"}}, "12点<br/>起售", "12点起售",
                  "12点起售", "-", "-"},
        CountCase{"FirstClassAloneChoosesClasses", {{"zy_num", "3"}, {"yz_num", "8"}}, nullptr, "-", "3", "-", "-"},
        CountCase{"SecondClassSoldOut", {{"ze_num", "无"}, {"wz_num", "7"}}, nullptr, "站票:7", "-", "-", "-"},
        CountCase{"SoftSeatSoldOut", {{"yz_num", "5"}, {"rz_num", "无"}}, nullptr, "5张", "售完", "-", "-"},
        CountCase{"SleepersCounted", {{"yw_num", "3"}, {"rw_num", "5"}}, nullptr, "-", "-", "3张", "5"},
        CountCase{"SleepersSoldOut", {{"yw_num", "无"}, {"rw_num", "无"}}, nullptr, "-", "-", "售完", "售完"},
        CountCase{"SleepersNotYetOnSale", {{"yw_num", "*"}, {"rw_num", "*"}}, "18点起售", "-", "-", "18点起售",
                  "18点起售"}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(RemainingTicketScan, ValuesOfOneTrainAreNotInheritedByTheNext) {
  // The second train has no "note" and no "seat_types": its "*" counts show
  // an empty note and its fare key no seat types, not the first train's.
  const std::string note = "12点起售";
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(
                TicketAnswer({Train("G1", {{"ze_num", "*"}}, &note),
                              Object({{"train_no", "G3X"}, {"station_train_code", "G3"}, {"ze_num", "*"},
                                      {"zy_num", "*"}})}),
                results),
            2);
  EXPECT_EQ(Field(results.rows[0], 11), "12点起售");
  EXPECT_TRUE(Field(results.rows[0], 18).ends_with("&seat_types=OM9"));
  EXPECT_EQ(Field(results.rows[1], 11), "");
  EXPECT_EQ(Field(results.rows[1], 12), "");
  // The second object has no origin key, so field 2 stays empty instead of keeping the first
  // train's origin.
  EXPECT_EQ(Field(results.rows[1], 2), "");  // no origin of G1's
  EXPECT_TRUE(Field(results.rows[1], 18).ends_with("&seat_types="));
}

TEST(RemainingTicketScan, ObjectWithoutTrainCodeGivesNoRowButLeavesItsValues) {
  // The first object has an empty station_train_code, so it gives no row, yet its origin, duration
  // and train_no turn up in K2's row. Values are thus cleared after a row is written, not at every
  // object.
  const std::string answer = TicketAnswer({Object({{"train_no", "X"}, {"station_train_code", ""},
                                                   {"start_station_name", "天津"}, {"lishi", "01:00"}}),
                                           Object({{"station_train_code", "K2"}, {"end_station_name", "济南"}})});
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(answer, results), 1);
  const tt::ResultRow& r = results.rows[0];
  EXPECT_EQ(Field(r, 1), "K2");
  EXPECT_EQ(Field(r, 2), "天津");
  EXPECT_EQ(Field(r, 3), "济南");
  EXPECT_EQ(Field(r, 10), "01:00");
  EXPECT_EQ(Field(r, 17), "X");
}

TEST(RemainingTicketScan, KeysAreNotTakenFromLongerKeys) {
  // "lishiValue" is not "lishi", "swz_num" is not "wz_num", "noteText" is not
  // "note".
  const std::string answer = TicketAnswer({Object({{"station_train_code", "K5"}, {"lishi", "03:13"},
                                                   {"lishiValue", "193"}, {"note", "A"}, {"noteText", "B"},
                                                   {"rw_num", "*"}, {"wz_num", "20"}, {"yz_num", "无"},
                                                   {"ze_num", "--"}, {"zy_num", "--"}, {"swz_num", "无"}})});
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(answer, results), 1);
  EXPECT_EQ(Field(results.rows[0], 10), "03:13");
  EXPECT_EQ(Field(results.rows[0], 11), "站票:20");
  // Field 14 is the soft sleeper column; its "*" count shows the note "A", not noteText's "B".
  EXPECT_EQ(Field(results.rows[0], 14), "A");
}

TEST(RemainingTicketScan, AbsentClassCountsAreNotDashes) {
  // Without "ze_num" and "zy_num" their values are empty, not "-": the first
  // two seat columns are the (empty) class counts, not the seat counts.
  tt::ResultSet results;
  // rz_num alone does not choose the seat columns, because absent class counts read as empty,
  // which is not "--".
  ASSERT_EQ(tt::ScanRemainingTickets(
                TicketAnswer({Object({{"station_train_code", "K7"}, {"yz_num", "12"}, {"rz_num", "3"}})}), results),
            1);
  EXPECT_EQ(Field(results.rows[0], 11), "");
  EXPECT_EQ(Field(results.rows[0], 12), "");
}

// Train code, train_class_name from the answer, and the class the row should show in field 4.
struct ClassCase {
  const char* code;
  const char* className;
  const char* shown;
};

// The class name is quoted in the printed parameter, so an empty name and a blank one can be told
// apart.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.code << " \"" << c.className << "\""; }

class TrainClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(TrainClass, ComesFromTheAnswerOrTheCode) {
  const ClassCase& c = GetParam();
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(
                TicketAnswer({Object({{"station_train_code", c.code}, {"train_class_name", c.className}})}), results),
            1);
  EXPECT_EQ(Field(results.rows[0], 4), c.shown);
}

// A non-blank class name from the answer is shown as it is. An empty or blank one is replaced by a
// class chosen from the code's first character: Z and T give 特快, K and Y 快速, L and a digit 普快, D
// 动车, G 高铁, C 城际高速.
INSTANTIATE_TEST_SUITE_P(Codes, TrainClass,
                         ::testing::Values(ClassCase{"Z19", "", "特快"}, ClassCase{"Y1", "", "快速"},
                                           ClassCase{"L105", "", "普快"}, ClassCase{"1461", "", "普快"},
                                           ClassCase{"D2001", "", "动车"}, ClassCase{"G1", " ", "高铁"},
                                           ClassCase{"C7679", "", "城际高速"}, ClassCase{"T167", "", "特快"},
                                           ClassCase{"K1081", "", "快速"}, ClassCase{"G129", "高速", "高速"}));

TEST(RemainingTicketScan, PrettyPrintedAnswerGivesNoRowAndClearsTheSet) {
  // A blank after the colon: the value starts at the opening quote and is
  // empty, so no train code is ever collected.
  const std::string answer =
      "{\n  \"data\": [\n    {\n      \"train_no\": \"5u000G140101\",\n      \"station_train_code\": \"G1401\",\n"
      "      \"ze_num\": \"182\"\n    }\n  ]\n}\n";
  tt::ResultSet results;
  // Row 0 is filled beforehand, so the test can show that the scan clears the set even when it
  // finds no train.
  results.rows[0][tt::kFieldTrain] = "7";
  ASSERT_EQ(tt::ScanRemainingTickets(answer, results), 0);
  EXPECT_TRUE(results.rows[0][tt::kFieldTrain].empty());
}

TEST(RemainingTicketScan, ErrorAnswersClearTheSetAndGiveNoRow) {
  for (const char* name : {"error-01.json", "error-02.json"}) {
    tt::ResultSet results;
    // Both the rows and savedResults are filled first, so the test shows that an error answer
    // empties both.
    results.rows[0][tt::kFieldTrain] = "7";
    results.rows[0][tt::kFieldNumber] = "K1";
    results.savedResults[0][tt::kFieldTrain] = "7";
    EXPECT_EQ(tt::ScanRemainingTickets(Recorded(name), results), 0) << name;
    EXPECT_TRUE(results.rows[0][tt::kFieldTrain].empty()) << name;
    EXPECT_TRUE(results.rows[0][tt::kFieldNumber].empty()) << name;
    EXPECT_TRUE(results.savedResults[0][tt::kFieldTrain].empty()) << name;
  }
}

TEST(RemainingTicketScan, AnswerShorterThanTenCharactersLeavesTheSetAlone) {
  // The second answer is 15 bytes but only 7 once its surrounding whitespace is gone, and the
  // third is 9 bytes. Both are left alone, so the length is taken after trimming.
  for (const std::string& answer : {std::string(""), std::string(" \r\n\t{\"a\":1}  \r\n"), std::string("{}}}}}}}}")}) {
    tt::ResultSet results;
    results.rows[0][tt::kFieldTrain] = "7";
    results.savedResults[0][tt::kFieldTrain] = "7";
    EXPECT_EQ(tt::ScanRemainingTickets(answer, results), 0);
    EXPECT_EQ(results.rows[0][tt::kFieldTrain], "7");
    EXPECT_EQ(results.savedResults[0][tt::kFieldTrain], "7");
  }
}

TEST(RemainingTicketScan, ValueWithoutClosingQuoteRunsToTheEnd) {
  tt::ResultSet results;
  // The code's value has no closing quote, so it takes the rest of the text, braces included.
  ASSERT_EQ(tt::ScanRemainingTickets(R"({"lishi":"01:00","station_train_code":"G12}})", results), 1);
  EXPECT_EQ(Field(results.rows[0], 1), "G12}}");
  EXPECT_EQ(Field(results.rows[0], 10), "01:00");
  // A key at the very end, its value beyond the text.
  EXPECT_EQ(tt::ScanRemainingTickets(R"({"lishi":"01:00"},"station_train_code)", results), 0);
}

TEST(RemainingTicketScan, TrainsBeyondTheLastRowAreLeftOut) {
  std::vector<std::string> trains;
  // 1600 trains, more than the set can hold: rows 0 to 1500 are filled and the rest are dropped
  // without error.
  for (int i = 0; i < 1600; ++i) trains.push_back(Object({{"station_train_code", "T" + std::to_string(i)}}));
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(TicketAnswer(trains), results), 1501);
  // The set keeps its fixed size however many trains the answer has.
  ASSERT_EQ(results.rows.size(), tt::kResultRows);
  EXPECT_EQ(Field(results.rows[1500], 1), "T1500");
  EXPECT_EQ(Field(results.rows[0], 1), "T0");
}

TEST(RemainingTicketScan, HugeAnswerWithoutQuotesStaysBounded) {
  // Every value runs to the end of the text; values are cut, and trains
  // beyond the last row are left out.
  std::string answer;
  // Each repetition has the key but no quote, so each value would run to the end of a text of
  // about 1.9 MB; only the cut at kMaxAnswerValueBytes keeps the rows small.
  for (int i = 0; i < 100000; ++i) answer += "station_train_code}";
  tt::ResultSet results;
  ASSERT_EQ(tt::ScanRemainingTickets(answer, results), 1501);
  for (const auto& row : results.rows) EXPECT_LE(row[tt::kFieldNumber].size(), tt::kMaxAnswerValueBytes);
}

// ---------------------------------------------------------------- stop lists

struct StopRow {
  // The UTF-8 station name, arrival and departure expected for one stop.
  const char* station;
  const char* arrival;
  const char* departure;
};

// Besides the three given fields, every stop must show "-" in fields 3 and 5, an empty field 6 (no
// travelled-section mark) and its 1-based number in field 7. The count of used rows must also
// match, so no extra stop may follow.
void ExpectStops(const tt::StopTable& stops, const std::vector<StopRow>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Stop(stops, i, 0), expected[i].station) << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 1), expected[i].arrival) << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 2), expected[i].departure) << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 3), "-") << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 5), "-") << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 6), "") << "stop " << i;
    EXPECT_EQ(Stop(stops, i, 7), std::to_string(i + 1)) << "stop " << i;
  }
  EXPECT_EQ(stops.UsedRows(), expected.size());
}

TEST(TrainStopScan, RecordedStopList) {
  tt::StopTable stops;
  // The recorded answer lists ten stops, from the origin with no arrival to the terminus with no
  // departure.
  ASSERT_EQ(tt::ScanTrainStops(Recorded("bytrainno-05.json"), stops), 10);
  ExpectStops(stops, {{"北京南", "-", "12:10"},
                      {"天津南", "12:44", "12:46"},
                      {"德州东", "13:30", "13:32"},
                      {"济南西", "13:56", "13:58"},
                      {"徐州东", "15:01", "15:04"},
                      {"宿州东", "15:24", "15:26"},
                      {"南京南", "16:26", "16:28"},
                      {"镇江南", "16:47", "16:49"},
                      {"无锡东", "17:19", "17:21"},
                      {"上海虹桥", "17:50", "-"}});
}

TEST(TrainStopScan, FirstStopMayArriveAtItsDepartureTime) {
  tt::StopTable stops;
  // Here the recorded first stop has an arrival equal to its departure; the scan keeps it rather
  // than replacing it with "-".
  ASSERT_EQ(tt::ScanTrainStops(Recorded("bytrainno-07-reassembled.json"), stops), 15);
  EXPECT_EQ(Stop(stops, 0, 0), "万州北");
  EXPECT_EQ(Stop(stops, 0, 1), "12:13");
  EXPECT_EQ(Stop(stops, 0, 2), "12:13");
  EXPECT_EQ(Stop(stops, 3, 0), "重庆北");
  EXPECT_EQ(Stop(stops, 3, 1), "13:49");
  EXPECT_EQ(Stop(stops, 3, 2), "13:56");
  EXPECT_EQ(Stop(stops, 14, 0), "广州南");
  EXPECT_EQ(Stop(stops, 14, 1), "22:00");
  EXPECT_EQ(Stop(stops, 14, 2), "-");
}

TEST(TrainStopScan, PrettyPrintedAnswerGivesNoStopsAndClearsTheTable) {
  tt::StopTable stops;
  // Cells are filled beyond what any stop sets, including column 9 of row 3, so the test shows
  // that the whole table is cleared, not just the used rows.
  stops.Cell(0, 0) = "X";
  stops.Cell(3, 9) = "Y";
  EXPECT_EQ(tt::ScanTrainStops(Recorded("bytrainno-01.json"), stops), 0);
  EXPECT_EQ(stops.UsedRows(), 0u);
  EXPECT_EQ(stops.At(3, 9), "");
}

TEST(TrainStopScan, DashesBecomeOneDashAndTheLastStopHasNoDeparture) {
  // start_station_name and end_station_name are not station_name, so they make no stop. "----"
  // becomes "-", and the last stop shows "-" as its departure.
  const std::string answer =
      R"({"data":{"data":[{"start_station_name":"甲","arrive_time":"----","station_name":"乙","start_time":"08:00"},)"
      R"({"arrive_time":"09:00","station_name":"丙","start_time":"----"},)"
      R"({"arrive_time":"10:00","station_name":"丁","start_time":"----","end_station_name":"戊"}]}})";
  tt::StopTable stops;
  ASSERT_EQ(tt::ScanTrainStops(answer, stops), 3);
  ExpectStops(stops, {{"乙", "-", "08:00"}, {"丙", "09:00", "-"}, {"丁", "10:00", "-"}});
}

TEST(TrainStopScan, ObjectWithoutStationNameIsNoStopButItsTimesCarryOver) {
  // The second object has times but no station_name, so it gives no stop and its times go to 乙. 丙
  // has no start_time and, being last, shows "-".
  const std::string answer =
      R"({"data":[{"station_name":"甲","start_time":"08:00","arrive_time":"----"},)"
      R"({"arrive_time":"09:00","start_time":"09:05"},{"station_name":"乙"},)"
      R"({"station_name":"丙","arrive_time":"10:00"}],"x":1})";
  tt::StopTable stops;
  ASSERT_EQ(tt::ScanTrainStops(answer, stops), 3);
  ExpectStops(stops, {{"甲", "-", "08:00"}, {"乙", "09:00", "09:05"}, {"丙", "10:00", "-"}});
}

TEST(TrainStopScan, StopsBeyondTheTableAreLeftOut) {
  // 300 stops, more than the table holds; the trailing "{}" closes the list after the last comma.
  std::string answer = R"({"data":{"data":[)";
  for (int i = 0; i < 300; ++i)
    answer += R"({"arrive_time":"01:00","station_name":"S)" + std::to_string(i) + R"(","start_time":"01:02"},)";
  answer += "{}]}}";
  tt::StopTable stops;
  // Only 256 stops are kept. Stop 255 becomes the last stop, so its departure reads "-" although
  // the answer gives 01:02, while stop 254 keeps its time.
  ASSERT_EQ(tt::ScanTrainStops(answer, stops), 256);
  EXPECT_EQ(stops.UsedRows(), 256u);
  EXPECT_EQ(Stop(stops, 255, 0), "S255");
  EXPECT_EQ(Stop(stops, 255, 2), "-");
  EXPECT_EQ(Stop(stops, 255, 7), "256");
  EXPECT_EQ(Stop(stops, 254, 2), "01:02");
}

// Boarding and alighting station names, and the expected mark in field 6 of each of the five
// stops.
struct SectionCase {
  const char* name;
  const char* boarding;
  const char* alighting;
  const char* marks;  // one character per stop, "Y" or "."
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class TravelledSection : public ::testing::TestWithParam<SectionCase> {};

TEST_P(TravelledSection, MarksFromBoardingToAlighting) {
  const SectionCase& c = GetParam();
  tt::StopTable stops;
  const char* names[] = {"A", "B", "C", "D", "E"};
  // Only the station names are filled; MarkTravelledSection looks at column 0 and writes column 6.
  for (std::size_t i = 0; i < 5; ++i) stops.Cell(i, 0) = names[i];
  tt::MarkTravelledSection(stops, 5, c.boarding, c.alighting);
  std::string marks;
  // Any value other than "Y" or empty shows as '?', so a stray mark fails the comparison.
  for (std::size_t i = 0; i < 5; ++i) marks += stops.At(i, 6) == "Y" ? 'Y' : stops.At(i, 6).empty() ? '.' : '?';
  EXPECT_EQ(marks, c.marks);
}

// From the cases: the stops from boarding to alighting are marked. If boarding is not found, or
// comes after alighting, only the alighting stop is marked. If alighting is not found, the marks
// run from boarding to the last of the five stops.
INSTANTIATE_TEST_SUITE_P(
    Sections, TravelledSection,
    ::testing::Values(SectionCase{"Inner", "B", "D", ".YYY."}, SectionCase{"Whole", "A", "E", "YYYYY"},
                      SectionCase{"BoardingMissing", "X", "D", "...Y."},
                      SectionCase{"AlightingMissing", "C", "X", "..YYY"},
                      SectionCase{"AlightingBeforeBoarding", "D", "B", ".Y..."}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- fares

tt::ResultRow OnlineRow() {
  // A row as the remaining-ticket scan leaves it: field 0 plain, the rest in stored form, with
  // seat text the fare scan is expected to replace.
  tt::ResultRow row;
  row[tt::kFieldTrain] = "0";
  row[tt::kFieldNumber] = tt::EncodeStoredText("G101");
  row[tt::kFieldHardSeat] = tt::EncodeStoredText(G("354张"));
  row[tt::kFieldSoftSeat] = tt::EncodeStoredText("60");
  row[tt::kFieldHardSleeper] = tt::EncodeStoredText("-");
  row[tt::kFieldSoftSleeper] = tt::EncodeStoredText("-");
  return row;
}

TEST(FareScan, RecordedAnswerGivesClassFares) {
  tt::ResultRow row = OnlineRow();
  // A true return means at least one fare was found; fields 11 to 14 are then rewritten in stored
  // form, with "-" for any column that has no fare.
  ASSERT_TRUE(tt::ScanRowFares(Recorded("price-03-reassembled.json"), row));
  EXPECT_EQ(Field(row, 11), "553");
  EXPECT_EQ(Field(row, 12), "933");
  EXPECT_EQ(Field(row, 13), "-");
  EXPECT_EQ(Field(row, 14), "-");
  EXPECT_EQ(row[tt::kFieldHardSeat], tt::EncodeStoredText("553"));
  // The train code is left untouched; only the seat columns change.
  EXPECT_EQ(Field(row, 1), "G101");
}

TEST(FareScan, RecordedSeatAndSleeperFares) {
  // The data object inside the service's envelope; on its own its closing
  // brace is the last character of the text, which the scan never reaches.
  const std::string data = Recorded("price-05.data-fragment.json");
  tt::ResultRow row = OnlineRow();
  // A false return leaves the whole row equal to a fresh OnlineRow.
  EXPECT_FALSE(tt::ScanRowFares(data, row));
  EXPECT_EQ(row, OnlineRow());
  const std::string answer = R"({"validateMessagesShowId":"_validatorMessage","status":true,"httpstatus":200,"data":)" +
                             data + R"(,"messages":[],"validateMessages":{}})";
  ASSERT_TRUE(tt::ScanRowFares(answer, row));
  EXPECT_EQ(Field(row, 11), "72");
  EXPECT_EQ(Field(row, 12), "-");
  EXPECT_EQ(Field(row, 13), "129元");
  EXPECT_EQ(Field(row, 14), "197元");
}

TEST(FareScan, PrettyPrintedAnswerLeavesTheRowAlone) {
  tt::ResultRow row = OnlineRow();
  EXPECT_FALSE(tt::ScanRowFares(Recorded("price-02.json"), row));
  EXPECT_EQ(row, OnlineRow());
}

struct FareCase {
  const char* name;
  const char* answer;
  const char* f11;
  const char* f12;
  const char* f13;
  const char* f14;
};

void PrintTo(const FareCase& c, std::ostream* os) { *os << c.name; }

class FareFields : public ::testing::TestWithParam<FareCase> {};

TEST_P(FareFields, FollowTheAnswer) {
  const FareCase& c = GetParam();
  tt::ResultRow row = OnlineRow();
  ASSERT_TRUE(tt::ScanRowFares(c.answer, row));
  EXPECT_EQ(Field(row, 11), c.f11);
  EXPECT_EQ(Field(row, 12), c.f12);
  EXPECT_EQ(Field(row, 13), c.f13);
  EXPECT_EQ(Field(row, 14), c.f14);
}

// The cases show the key mapping. O, or else A1, fills field 11; M, or else A2, fills field 12; A3
// and A4 fill fields 13 and 14 with "元". Both yen signs are dropped, ".0" and ".00" are removed
// and other fractions are kept. The scan ends at the first closing brace after a fare.
INSTANTIATE_TEST_SUITE_P(
    Answers, FareFields,
    ::testing::Values(
        FareCase{"FullWidthYenAndSleeper", R"({"data":{"A1":"￥54.0","A3":"126.5"},"x":1})", "54", "-", "126.5元", "-"},
        FareCase{"OnlyZeroFractionsRemoved", R"({"data":{"O":"10.05","M":"￥1.0"},"x":1})", "10.05", "1", "-", "-"},
        FareCase{"TwoZeroDigitsAndOtherFractions", R"({"data":{"A1":"¥100.00","A2":"7.50","A3":"20.0","A4":"0.05"},"x":1})",
                 "100", "7.50", "20元", "0.05元"},
        FareCase{"ClassesBeforeSeats", R"({"data":{"A1":"20","O":"30","A2":"40"},"x":1})", "30", "40", "-", "-"},
        FareCase{"SoftSeatAndSoftSleeper", R"({"data":{"A2":"25.5","A4":"￥141.5"},"x":1})", "-", "25.5", "-",
                 "141.5元"},
        FareCase{"FirstBraceWithAFareEndsTheScan", R"({"a":{"A4":"7"},"b":{"A4":"8","A1":"9"}})", "-", "-", "-",
                 "7元"},
        FareCase{"BracesBeforeAnyFareArePassed", R"({"OT":{},"data":{"M":"5"},"x":1})", "-", "5", "-", "-"},
        FareCase{"ServiceYenSign", R"({"data":{"A1":"¥72.0","A3":"¥129.0"},"x":1})", "72", "-", "129元", "-"}),
    [](const ::testing::TestParamInfo<FareCase>& info) { return std::string(info.param.name); });

TEST(FareScan, AnswerWithoutFareLeavesTheRowAlone) {
  // WZ, A9 and train_no are not fare keys, empty values are no fare, and a value that runs off the
  // end of the text is none either.
  for (const char* answer : {R"({"data":{"WZ":"￥43.5","A9":"1","train_no":"X"},"x":1})",
                             R"({"data":{"A1":"","O":""},"x":1})", "", R"({"data":{"A1":"12)"}) {
    tt::ResultRow row = OnlineRow();
    EXPECT_FALSE(tt::ScanRowFares(answer, row)) << answer;
    EXPECT_EQ(row, OnlineRow()) << answer;
  }
}

// ---------------------------------------------------------------- answer text

TEST(AnswerText, TrimsAndConvertsToGbk) {
  // Leading and trailing blanks, line ends, tabs and the control byte \x01 are all trimmed before
  // the text is converted to GBK.
  EXPECT_EQ(tt::AnswerText(" \r\n\t北京西\x01 \n"), G("北京西"));
  EXPECT_EQ(tt::AnswerText(""), "");
  // A character GBK cannot hold.
  EXPECT_EQ(tt::AnswerText("a\xF0\x9F\x9A\x84z"), "a?z");
}

TEST(AnswerText, ABadByteBecomesOneQuestionMarkAndTheRestSurvives) {
  struct Case {
    const char* in;
    std::string want;
  };
  // Each case shows how many question marks a malformed sequence costs and that the bytes after
  // it, quotes included, are kept. An overlong form and a surrogate half are rejected byte by
  // byte.
  const Case cases[] = {
      {"\"a\xE4\"}", "\"a?\"}"},            // a lead byte announcing 3 bytes, then a quote
      {"\"\xF0\"b\"", "\"?\"b\""},            // a 4-byte lead byte
      {"x\x80y", "x?y"},                     // a lone continuation byte
      {"\xC0\xAF/", "?" "?/"},               // an overlong form: two bad bytes
      {"\xE5\x8C\x97\xE4", G("北") + "?"},   // a cut-off character at the end
      {"\xED\xA0\x80z", "???z"},             // a surrogate half is not UTF-8
  };
  // The input is printed with a failure so the failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(tt::AnswerText(c.in), c.want) << c.in;
}

}  // namespace
