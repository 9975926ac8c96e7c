// wexur-cli tickets and fares against a stand-in of the ticketing service
// on loopback that replays the captures of tests/fixtures/online-current,
// and against a host where nothing listens. Each run keeps the program's
// pause after the query page, so each takes a few seconds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

#include "cli_run.h"
#include "loopback_server.h"
#include "online/ticketing_session.h"
#include "online_current.h"
#include "test_util.h"
#include "ticketing_service.h"

using testutil::Cli;
using testutil::Envelope;
using testutil::FakeTicketingService;
using testutil::RowStrings;
using testutil::U;

namespace {

using loopback::LoopbackServer;
using loopback::Page;

// The path the fake service answers ticket queries on. Tests serve pages there, and the request
// check puts it straight into a regular expression, where its slashes and letters have no special
// meaning.
const std::string kQueryG = "/otn/leftTicket/queryG";

// Empty pieces are dropped, so a trailing newline or a blank line adds no entry, and the line
// counts below count only lines with text.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  for (std::string_view l : tt::SplitFields(s, '\n'))
    if (!l.empty()) out.emplace_back(l);
  return out;
}

// The words of a line of an aligned table.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  // Runs of spaces between aligned columns give empty pieces, which are dropped, leaving the cell
  // texts; a cell holding a space would count as two words.
  for (std::string_view w : tt::SplitFields(line, ' '))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

// Unlike Lines and Words, this keeps empty fields, so each tab-separated cell keeps its column
// position even when it is empty.
std::vector<std::string> Tabs(const std::string& line) {
  std::vector<std::string> out;
  for (std::string_view f : tt::SplitFields(line, '\t')) out.emplace_back(f);
  return out;
}

// Each test gets its own service and a loopback server that hands every request to it, so pages
// served and targets recorded in one test never reach another.
class OnlineCli : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. The child started by Cli inherits both spellings of the
  // variable, so requests to the loopback address do not go to a proxy named in the environment.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  // The handler captures this, so it may only run while the fixture lives. The server is the later
  // member, so it is built after the service it calls and destroyed before it.
  OnlineCli() : server([this](const loopback::Request& r) { return service.Answer(r); }) {}

  // The arguments pass through the shell unquoted, so each station name must be one word; the host
  // option points the program at this test's server.
  testutil::CliRun Run(const std::string& args) { return Cli(args + " --ticketing-host " + server.Base()); }

  FakeTicketingService service;
  LoopbackServer server;
};

TEST_F(OnlineCli, TicketsPrintTheRowsOfTheAnswer) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")))});
  const auto r = Run("tickets 北京南 上海虹桥 --date 12.20 --format tsv");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // G1's expected row has 14 cells; its running time 04:29 is 11:29 minus 07:00.
  EXPECT_EQ(Tabs(lines[1]), (std::vector<std::string>{"G1", "北京南", "上海", "高铁", "北京南", "07:00", "上海", "11:29",
                                                      "-", "04:29", "有张", "有", "优选:4", "商务:1"}));
  // Only the first cell of the first line is checked here: G103 must come ahead of G1.
  EXPECT_EQ(Tabs(lines[0])[0], "G103");
  const auto queries = service.Targets(true);
  ASSERT_EQ(queries.size(), 1u);
  // Exactly one query is recorded. Its year may be any four digits, its month and day come from
  // --date, and the station names go out as the codes VNP and AOH.
  EXPECT_TRUE(std::regex_match(queries[0], std::regex(kQueryG + R"(\?leftTicketDTO\.train_date=\d{4}-12-20&)"
                                                                  R"(leftTicketDTO\.from_station=VNP&leftTicketDTO\.to_station=AOH&purpose_codes=ADULT)")))
      << queries[0];
}

TEST_F(OnlineCli, TicketsAsATableUnderTheGridsCaptions) {
  service.Serve(kQueryG, {Page(testutil::Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json"))});
  const auto r = Run("tickets 上海 常州 --date 4.22 --format text");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(r.out);
  // Four lines: the caption row, two trains and the count, blank lines being dropped by Lines.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("车次")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("硬座  软座  硬卧  软卧")) << lines[0];
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"D3010", "上海虹桥", "汉口", "动车", "上海虹桥", "14:42", "常州",
                                                      "15:44", "-", "01:02", "3张", "14", "-", "-"}));
  EXPECT_EQ(lines[3], "查询结果：2");
}

// One refusal: name labels the test and its printout, reply is what the service sends, code is the
// exit code expected, and status picks the message expected on standard error.
struct FailureCase {
  const char* name;
  loopback::Reply reply;
  int code;
  tt::TicketingStatus status;
};

// Lets gtest print a case by its name rather than as bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class OnlineCliFailure : public OnlineCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OnlineCliFailure, EndsWithItsExitCodeAndMessage) {
  service.Serve(kQueryG, {GetParam().reply});
  const auto r = Run("tickets 北京 上海 --format tsv");
  EXPECT_EQ(r.code, GetParam().code);
  // Standard error must be exactly the status's message followed by one newline.
  EXPECT_EQ(r.err, U(tt::TicketingMessage(GetParam().status)) + "\n");
  EXPECT_EQ(r.out, "");
}

// A busy page and a redirect to the error page each end with exit code 3, and a JSON answer saying
// 非法请求 ends with 4. The generator names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Answers, OnlineCliFailure,
    ::testing::Values(
        // Written here: the busy page as clients quote its text.
        FailureCase{"Busy", Page("<html><body>网络可能存在问题，请您重试一下！</body></html>"), 3,
                    tt::TicketingStatus::kThrottled},
        FailureCase{"ErrorPage", testutil::Redirect("/otn/view/error.html"), 3, tt::TicketingStatus::kBlocked},
        FailureCase{"Illegal",
                    Page(R"({"validateMessagesShowId":"_validatorMessage","status":true,"httpstatus":200,)"
                         R"("messages":["非法请求"],"validateMessages":{}})"),
                    4, tt::TicketingStatus::kChanged}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(OnlineCliUnreachable, NoAnswerEndsWithExitOneAndTheMessage) {
  // This is not a fixture test, so SetUpTestSuite does not run and the variable is set here. Exit
  // code 1 is the help text's "no answer".
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  const auto r =
      Cli("tickets 北京 上海 --ticketing-host http://127.0.0.1:" + std::to_string(loopback::ClosedPort()));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "12306拒绝了来自本网络的查询，或从本网络连不上12306。\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(OnlineCli, FaresOfOneTrainComeWithTheAnswer) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")))});
  const auto tsv = Run("fares g1 北京南 上海虹桥 --date 12.20 --format tsv");
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  const auto lines = Lines(tsv.out);
  ASSERT_EQ(lines.size(), 1u) << tsv.out;
  const auto fields = Tabs(lines[0]);
  ASSERT_EQ(fields.size(), 14u);
  EXPECT_EQ(fields[0], "G1");
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 10, fields.end()),
            (std::vector<std::string>{"669", "1070", "优选:1471", "商务:2337"}));
  // Fares come from the ticket query's answer: no recorded request may go to the price path.
  for (const auto& t : service.Targets(true)) EXPECT_FALSE(t.starts_with("/otn/leftTicket/queryTicketPrice")) << t;

  const auto text = Run("fares G1 北京南 上海虹桥 --date 12.20 --format text");
  ASSERT_EQ(text.code, 0) << text.err;
  // Under the row, every class of the train with its fare and the seats left.
  const auto table = Lines(text.out);
  // Eight lines: the caption row, the train's row, the class heading and one line for each of the
  // five classes.
  ASSERT_EQ(table.size(), 8u) << text.out;
  EXPECT_EQ(Words(table[1])[0], "G1");
  EXPECT_EQ(Words(table[2]), (std::vector<std::string>{"座席", "票价", "余票"}));
  const std::vector<std::vector<std::string>> classes = {{"商务座", "2337元", "1"},
                                                         {"一等座", "1070元", "有"},
                                                         {"二等座", "669元", "有"},
                                                         {"优选一等座", "1471元", "4"},
                                                         {"无座", "669元", "无"}};
  for (std::size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(Words(table[3 + i]), classes[i]) << i;
}

TEST_F(OnlineCli, FaresOfATrainNotInTheAnswerIsNoAnswer) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings("leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt")))});
  // G7 is not among the answer's trains, so the run ends with exit code 1 and a message quoting
  // it.
  const auto r = Run("fares G7 北京南 上海虹桥 --date 12.20");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("没有\"G7\""), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(OnlineCli, BadInputAsksNoQuery) {
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case& c : {Case{"tickets 北京 火星", "12306的车站表里没有\"火星\""},
                        Case{"tickets 北京 上海 --date 13.1", "--date takes"},
                        Case{"tickets 北京 上海 --format csv", "--format is tsv or text"},
                        Case{"fares G1 北京", "fares takes a train and two stations"},
                        Case{"tickets 北京 上海 --sort 1", "unknown option"}}) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  // Cli is called directly, since Run would append this server's host as a second host option.
  const auto host = Cli("tickets 北京 上海 --ticketing-host ftp://127.0.0.1");
  EXPECT_EQ(host.code, 2);
  EXPECT_NE(host.err.find("--ticketing-host takes"), std::string::npos) << host.err;
  // Neither the looped cases nor the bad host sent any request to the service.
  EXPECT_TRUE(service.Targets(true).empty());
}

TEST(OnlineCliHelp, NamesTheExitCodes) {
  const auto r = Cli("tickets --help");
  EXPECT_EQ(r.code, 0);
  // Each exit code appears in the help text as an indented line.
  for (const char* code : {"  1  no answer", "  3  refused by 12306", "  2  bad input"})
    EXPECT_NE(r.out.find(code), std::string::npos) << code;
  EXPECT_NE(Cli("--help").out.find("tickets FROM TO"), std::string::npos);
}

}  // namespace
