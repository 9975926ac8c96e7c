// The HTTP fetch and the online operations against a real HTTP server on
// 127.0.0.1 that each test starts in-process: recorded answers, an error
// page, slow, stalled and broken answers, a refused connection, a redirect
// and, with OpenSSL, HTTPS with a self-signed certificate. Nothing here
// leaves the loopback interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "online/fetch.h"
#include "online/urls.h"
#include "online/workflow.h"
#include "loopback_server.h"
#include "tls_loopback.h"
#include "test_util.h"
#include "timetable/model.h"

using testutil::G;
using testutil::U;
using testutil::Recorded;
using namespace std::chrono_literals;

namespace {

using namespace loopback;

// The fetches go straight to the loopback server even where the
// environment names a proxy.
class Loopback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
};

// ---------------------------------------------------------------- FetchUrlText

using Fetch = Loopback;

TEST_F(Fetch, RecordedAnswerComesBackByteForByte) {
  const std::string answer = Recorded("lefttk-02-reassembled.json");  // longer than one read chunk
  LoopbackServer server({{"/otn/leftTicket/query", Page(answer)}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/otn/leftTicket/query?x=1"), answer);
}

TEST_F(Fetch, SendsTheFixedUserAgentAndNoHeaderOfItsOwn) {
  LoopbackServer server({{"/echo", Page("ok")}});
  ASSERT_EQ(tt::FetchUrlText(server.Base() + "/echo?a=1&b=%b1%b1+c"), "ok");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/echo?a=1&b=%b1%b1+c");
  EXPECT_EQ(requests[0].head.rfind("GET ", 0), 0u);
  EXPECT_NE(requests[0].head.find(
                "\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n"),
            std::string::npos)
      << requests[0].head;
  for (const char* header : {"Accept-Encoding:", "Cookie:", "Cache-Control:", "Pragma:", "Range:"})
    EXPECT_EQ(requests[0].head.find(header), std::string::npos) << header;
}

TEST_F(Fetch, ErrorPageIsReturnedAsItCame) {
  const std::string page = "<html><body>\xB4\xED\xCE\xF3 404</body></html>";  // GBK, not UTF-8
  LoopbackServer server({{"/missing", Page(page, 404, "Not Found")}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/missing"), page);
}

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

TEST_F(Fetch, BodyOfManyChunksArrivesWholeAndInOrder) {
  const std::string body = Pattern(25000);
  Reply reply = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n", 0ms}};
  for (std::size_t at = 0; at < body.size(); at += 1000) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", std::min<std::size_t>(1000, body.size() - at));
    reply.push_back({size + body.substr(at, 1000) + "\r\n", 0ms});
  }
  reply.push_back({"0\r\n\r\n", 0ms});
  LoopbackServer server({{"/big", reply}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/big"), body);
}

TEST_F(Fetch, SlowAnswerIsWaitedFor) {
  const std::string body = Pattern(400);
  Reply reply = {{Head(200, "OK", body.size()), 1000ms}};
  for (std::size_t at = 0; at < body.size(); at += 100) reply.push_back({body.substr(at, 100), 400ms});
  LoopbackServer server({{"/slow", reply}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/slow"), body);
}

TEST_F(Fetch, StalledAnswerGivesWhatArrivedBeforeTheStall) {
  const std::string body = Pattern(200);
  LoopbackServer server({{"/stall", {{Head(200, "OK", body.size()) + body.substr(0, 100), 0ms},
                                     {body.substr(100), 20000ms}}}});
  tt::FetchOptions options;
  options.stallSeconds = 1;
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/stall", options), body.substr(0, 100));
}

TEST_F(Fetch, BrokenConnectionGivesWhatArrived) {
  const std::string part = Pattern(300);
  LoopbackServer server({{"/broken", {{Head(200, "OK", 1000) + part, 0ms}}}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/broken"), part);
}

TEST_F(Fetch, RefusedConnectionGivesNothing) {
  EXPECT_EQ(tt::FetchUrlText("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/otn/lcxxcx/query"), "");
}

TEST_F(Fetch, RedirectIsFollowed) {
  LoopbackServer server({{"/old", {{Head(302, "Found", 0, "Location: /new?k=v\r\n"), 0ms}}},
                         {"/new", Page("moved here")}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/old"), "moved here");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/old", "/new?k=v"}));
}

TEST_F(Fetch, OnlyHttpAndHttpsAreFetched) {
  const std::string path = ::testing::TempDir() + "wexur_fetch_local_" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(path);
    out << "local file";
  }
  EXPECT_EQ(tt::FetchUrlText("file://" + path), "");
  std::remove(path.c_str());
  // A redirect to a local file is not followed either.
  LoopbackServer server({{"/to-file", {{Head(302, "Found", 0, "Location: file:///etc/hostname\r\n"), 0ms}}}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/to-file"), "");
}

TEST_F(Fetch, MalformedAddressGivesNothing) {
  for (const char* url : {"", "http://", "http://127.0.0.1:99999/"}) EXPECT_EQ(tt::FetchUrlText(url), "");
}

TEST_F(Fetch, BodyIsCutAtTheLimit) {
  const std::string body = Pattern(25000);
  LoopbackServer server({{"/big", Page(body)}});
  tt::FetchOptions options;
  options.maxBodyBytes = 1000;
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/big", options), body.substr(0, 1000));
}

// ---------------------------------------------------------------- limits

// A fresh file name for a download of one test.
std::string DownloadPath(const std::string& name) {
  static int n = 0;
  return ::testing::TempDir() + "wexur_fetch_" + std::to_string(getpid()) + "_" + std::to_string(++n) + "_" + name;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct SlowCase {
  const char* name;
  Reply reply;
  std::size_t whole;  // bytes the server would send in all
};

// Servers that keep a request alive without ever stalling long enough for
// the stall limit: the deadline ends each, for a fetch and for a download.
TEST_F(Fetch, EveryRequestEndsAtItsDeadline) {
  const std::string body = Pattern(100);
  Reply trickle = {{Head(200, "OK", body.size()), 0ms}};
  for (char c : body) trickle.push_back({std::string(1, c), 400ms});
  Reply endlessHead = {{"HTTP/1.1 200 OK\r\n", 0ms}};
  for (int i = 0; i < 100; ++i) endlessHead.push_back({"X-Wait: " + std::to_string(i) + "\r\n", 400ms});
  const SlowCase cases[] = {{"one byte every 0.4 s", trickle, body.size()},
                            {"header lines every 0.4 s", endlessHead, body.size()}};
  tt::FetchOptions options;
  options.stallSeconds = 30;
  options.deadlineSeconds = 1;
  for (const SlowCase& c : cases) {
    {
      LoopbackServer server({{"/slow", c.reply}});
      const tt::FetchResult r = tt::FetchUrl(server.Base() + "/slow", options);
      EXPECT_EQ(r.end, tt::FetchEnd::kTimedOut) << c.name;
      EXPECT_FALSE(r.complete) << c.name;
      EXPECT_LT(r.body.size(), c.whole) << c.name;
    }
    {
      LoopbackServer server({{"/slow", c.reply}});
      const std::string path = DownloadPath("slow");
      const tt::DownloadOutcome out = tt::DownloadToFile(server.Base() + "/slow", path, options);
      EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kTimedOut) << c.name;
      EXPECT_FALSE(Exists(path)) << c.name;
      EXPECT_FALSE(Exists(path + ".part")) << c.name;
    }
  }
}

// A download declares its limit before it starts: a body announced larger is
// refused before it arrives, one of unknown length when it passes the limit.
TEST_F(Fetch, DownloadLargerThanItsLimitIsRefused) {
  const std::string body = Pattern(20000);
  struct Case {
    const char* name;
    Reply reply;
    std::uint64_t receivedAtMost;
  };
  const Case cases[] = {
      {"announced", {{Head(200, "OK", body.size()), 0ms}, {body, 1000ms}}, 0},
      {"of unknown length",
       {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.substr(0, 8000), 0ms}, {body.substr(8000), 100ms}},
       10000},
  };
  for (const Case& c : cases) {
    LoopbackServer server({{"/big", c.reply}});
    tt::FetchOptions options;
    options.maxBodyBytes = 10000;
    const std::string path = DownloadPath("big");
    const tt::DownloadOutcome out = tt::DownloadToFile(server.Base() + "/big", path, options);
    EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kTooLarge) << c.name;
    EXPECT_LE(out.bytes, c.receivedAtMost) << c.name;
    EXPECT_FALSE(Exists(path)) << c.name;
    EXPECT_FALSE(Exists(path + ".part")) << c.name;
  }
  // The text fetch keeps what fits and says it was cut.
  LoopbackServer server({{"/big", Page(body)}});
  tt::FetchOptions options;
  options.maxBodyBytes = 10000;
  const tt::FetchResult r = tt::FetchUrl(server.Base() + "/big", options);
  EXPECT_EQ(r.end, tt::FetchEnd::kTooLarge);
  EXPECT_EQ(r.body, body.substr(0, 10000));
}

#ifdef WEXUR_TEST_TLS

TEST_F(Fetch, SelfSignedCertificateIsRejected) {
  SelfSigned tls;
  LoopbackServer server({{"/otn/lcxxcx/query", Page("secret answer")}}, tls.Wrap(), true);
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/otn/lcxxcx/query"), "");
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Fetch, HttpsAnswerArrivesWhenTheCertificateIsTrusted) {
  SelfSigned tls;
  LoopbackServer server({{"/otn/lcxxcx/query", Page("secure answer")}}, tls.Wrap(), true);
  tt::FetchOptions options;
  options.caFile = tls.CertFile();
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/otn/lcxxcx/query", options), "secure answer");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/otn/lcxxcx/query"}));
}

// With httpsOnly nothing goes over plain http: neither the address nor a
// redirect; https to https is followed.
TEST_F(Fetch, HttpsOnlyRefusesPlainHttpAndRedirectsToIt) {
  SelfSigned tls;
  struct Case {
    const char* name;
    std::string path;  // on the https server; "" for the plain server's page itself
    bool httpsOnly;
    tt::FetchEnd end;
    std::size_t plainRequests;
  };
  const Case cases[] = {
      {"http address", "", true, tt::FetchEnd::kRefused, 0},
      {"https redirecting to http", "/to-plain", true, tt::FetchEnd::kRefused, 0},
      {"https redirecting to https", "/to-secure", true, tt::FetchEnd::kComplete, 0},
      {"https redirecting to http, allowed", "/to-plain", false, tt::FetchEnd::kComplete, 1},
      {"http address, allowed", "", false, tt::FetchEnd::kComplete, 1},
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      LoopbackServer plain({{"/page", Page("plain page")}});
      LoopbackServer secure({{"/to-plain", {{Head(302, "Found", 0, "Location: " + plain.Base() + "/page\r\n"), 0ms}}},
                             {"/to-secure", {{Head(302, "Found", 0, "Location: /page\r\n"), 0ms}}},
                             {"/page", Page("secure page")}},
                            tls.Wrap(), true);
      tt::FetchOptions options;
      options.caFile = tls.CertFile();
      options.httpsOnly = c.httpsOnly;
      const std::string url = c.path.empty() ? plain.Base() + "/page" : secure.Base() + c.path;
      if (kind == 0) {
        const tt::FetchResult r = tt::FetchUrl(url, options);
        EXPECT_EQ(r.end, c.end) << c.name;
        if (c.end != tt::FetchEnd::kComplete) {
          EXPECT_EQ(r.body, "") << c.name;
        }
      } else {
        const std::string path = DownloadPath("scheme");
        const tt::DownloadOutcome out = tt::DownloadToFile(url, path, options);
        EXPECT_EQ(out.ok(), c.end == tt::FetchEnd::kComplete) << c.name;
        if (!out.ok()) {
          EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kRefused) << c.name;
          EXPECT_FALSE(Exists(path)) << c.name;
        }
        std::remove(path.c_str());
      }
      EXPECT_EQ(plain.Requests().size(), c.plainRequests) << c.name;
    }
  }
}

#else

TEST_F(Fetch, SelfSignedCertificateIsRejected) { GTEST_SKIP() << "built without OpenSSL"; }

#endif

// ---------------------------------------------------------------- UrlEncode

struct EncodeCase {
  std::string in;
  std::string out;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.in); }

class UrlEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncoding, EncodesByteByByte) { EXPECT_EQ(tt::UrlEncode(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Texts, UrlEncoding,
                         ::testing::Values(EncodeCase{"", ""}, EncodeCase{G("北京"), "%b1%b1%be%a9"},
                                           EncodeCase{G("上海"), "%c9%cf%ba%a3"}, EncodeCase{"a b", "a+b"},
                                           EncodeCase{"a+b", "a%2bb"}, EncodeCase{"~", "%7e"},
                                           EncodeCase{"AZaz09*@._-$!'()", "AZaz09*@._-$!'()"},
                                           EncodeCase{"/&=%?#\"", "%2f%26%3d%25%3f%23%22"},
                                           EncodeCase{std::string("\x01\x7f\x80\xff", 4), "%01%7f%80%ff"},
                                           EncodeCase{std::string("a\0b", 3), "a%00b"}));

// ---------------------------------------------------------------- the online operations

class OnlineQuery : public Loopback {
 protected:
  tt::OnlineHosts HostsOf(const LoopbackServer& server) {
    tt::OnlineHosts hosts;
    hosts.ticketing = server.Base();
    hosts.vendor = server.Base();
    hosts.partner = server.Base();
    return hosts;
  }
  tt::Fetcher fetch = tt::HttpFetcher();
  tt::ResultSet results;
};

const char kLookupPath[] = "/yupiao_20140101/yupiao.asp";
const char kFirstPath[] = "/otn/lcxxcx/query";
const char kSecondPath[] = "/otn/leftTicket/query";

TEST_F(OnlineQuery, LooksUpTheCodesThenAsksTheSecondEndpointAfterAShortFirstAnswer) {
  LoopbackServer server({{kLookupPath, Page("BXP|CSQ")},
                         {kFirstPath, Page(std::string(19, ' '))},
                         {kSecondPath, Page(Recorded("lefttk-02-reassembled.json"))}});
  const tt::OnlineTicketOutcome outcome = tt::QueryRemainingTicketsBetween(
      fetch, HostsOf(server), G("北京西"), G("长沙"), "2016-09-24", "2016-09-23T10:00:00", results);
  EXPECT_TRUE(outcome.asked);
  EXPECT_EQ(outcome.rows, 34);
  EXPECT_EQ(results.resultCount, 34);
  EXPECT_EQ(U(tt::DecodeStoredText(results.rows[33][tt::kFieldNumber])), "T289");
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{
                "/yupiao_20140101/yupiao.asp?FZ=%b1%b1%be%a9%ce%f7&DZ=%b3%a4%c9%b3&time=2016-09-23T10:00:00",
                "/otn/lcxxcx/query?purpose_codes=ADULT&queryDate=2016-09-24&from_station=BXP&to_station=CSQ",
                "/otn/leftTicket/query?leftTicketDTO.train_date=2016-09-24&leftTicketDTO.from_station=BXP"
                "&leftTicketDTO.to_station=CSQ&purpose_codes=ADULT"}));
}

TEST_F(OnlineQuery, FirstAnswerOfTwentyBytesIsTheAnswer) {
  const std::string twenty = R"({"status":false,"x"})";
  ASSERT_EQ(twenty.size(), 20u);
  LoopbackServer server({{kFirstPath, Page(twenty)}, {kSecondPath, Page(Recorded("lcxxcx-01.fragment.json"))}});
  results.rows[0][tt::kFieldTrain] = "7";
  EXPECT_EQ(tt::QueryRemainingTickets(fetch, HostsOf(server), "2015-05-23", "NCG", "CZQ", results), 0);
  EXPECT_TRUE(results.rows[0][tt::kFieldTrain].empty());
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/otn/lcxxcx/query?purpose_codes=ADULT&queryDate=2015-05-23"
                                                        "&from_station=NCG&to_station=CZQ"}));
}

TEST_F(OnlineQuery, FirstEndpointAnswerIsScanned) {
  LoopbackServer server({{kFirstPath, Page(Recorded("lcxxcx-01.fragment.json"))}});
  EXPECT_EQ(tt::QueryRemainingTickets(fetch, HostsOf(server), "2015-05-23", "NCG", "CZQ", results), 1);
  EXPECT_EQ(U(tt::DecodeStoredText(results.rows[0][tt::kFieldNumber])), "G1401");
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(OnlineQuery, UnusableLookupAnswerAsksNothingAndLeavesNoRow) {
  for (const char* answer : {"BXPCSQ", "Info:1", "BXP|CSQ\r\n"}) {
    LoopbackServer server({{kLookupPath, Page(answer)}, {kFirstPath, Page(Recorded("lcxxcx-01.fragment.json"))}});
    tt::ResultSet set;
    set.rows[0][tt::kFieldTrain] = "12";
    set.resultCount = 5;
    const auto outcome =
        tt::QueryRemainingTicketsBetween(fetch, HostsOf(server), G("北京"), G("上海"), "2016-09-24", "t", set);
    EXPECT_FALSE(outcome.asked) << answer;
    // The rows of an earlier query do not stay under the online headers.
    EXPECT_TRUE(set.rows[0][tt::kFieldTrain].empty()) << answer;
    EXPECT_EQ(set.resultCount, 0) << answer;
    EXPECT_EQ(server.Requests().size(), 1u) << answer;
  }
}

TEST_F(OnlineQuery, NoNetworkAsksNothing) {
  tt::OnlineHosts hosts;
  hosts.vendor = "http://127.0.0.1:" + std::to_string(ClosedPort());
  hosts.ticketing = hosts.vendor;
  results.rows[0][tt::kFieldTrain] = "4";
  results.resultCount = 5;
  EXPECT_FALSE(tt::QueryRemainingTicketsBetween(fetch, hosts, G("北京"), G("上海"), "2016-09-24", "t", results).asked);
  EXPECT_EQ(results.resultCount, 0);
  EXPECT_TRUE(results.rows[0][tt::kFieldTrain].empty());
}

TEST_F(OnlineQuery, EmptyTicketAnswerGivesNoRows) {
  LoopbackServer server({{kLookupPath, Page("BJP,SHH")}, {kFirstPath, Page("")}, {kSecondPath, Page("")}});
  results.rows[0][tt::kFieldTrain] = "3";
  results.resultCount = 1;
  const auto outcome =
      tt::QueryRemainingTicketsBetween(fetch, HostsOf(server), G("北京"), G("上海"), "2016-09-24", "t", results);
  EXPECT_TRUE(outcome.asked);
  EXPECT_EQ(outcome.rows, 0);
  EXPECT_EQ(results.resultCount, 0);
  // No row of the earlier answer is left.
  EXPECT_TRUE(results.rows[0][tt::kFieldTrain].empty());
  EXPECT_EQ(server.Requests().size(), 3u);
}

tt::ResultRow OnlineRow(const std::string& code, const std::string& from, const std::string& to,
                        const std::string& trainNo, const std::string& fareArgs, const std::string& stopArgs) {
  tt::ResultRow row;
  row[tt::kFieldTrain] = "0";
  row[tt::kFieldNumber] = tt::EncodeStoredText(code);
  row[tt::kFieldFrom] = tt::EncodeStoredText(G(from));
  row[tt::kFieldTo] = tt::EncodeStoredText(G(to));
  row[tt::kFieldHardSeat] = tt::EncodeStoredText(G("有张"));
  row[tt::kFieldOnline1] = tt::EncodeStoredText(trainNo);
  row[tt::kFieldOnline2] = tt::EncodeStoredText(fareArgs);
  row[tt::kFieldOnline3] = tt::EncodeStoredText(stopArgs);
  return row;
}

TEST_F(OnlineQuery, DetailFetchesTheStopsAndMarksTheJourney) {
  LoopbackServer server({{"/otn/czxx/queryByTrainNo", Page(Recorded("bytrainno-05.json"))}});
  const tt::ResultRow row =
      OnlineRow("G129", "天津南", "南京南", "240000G1290N", "",
                "train_no=240000G1290N&from_station_telecode=TIP&to_station_telecode=NKH");
  ASSERT_TRUE(tt::IsOnlineRow(row));
  tt::StopTable stops;
  const tt::OnlineDetail d = tt::FillOnlineDetail(fetch, HostsOf(server), row, "2017-01-01", stops);
  EXPECT_EQ(d.stops, 10);
  EXPECT_EQ(U(d.trainLine), "车次：G129");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/otn/czxx/queryByTrainNo?train_no=240000G1290N"
                                                        "&from_station_telecode=TIP&to_station_telecode=NKH"
                                                        "&depart_date=2017-01-01"}));
  std::string marks;
  for (std::size_t i = 0; i < 10; ++i) marks += stops.At(i, 6) == "Y" ? 'Y' : '.';
  EXPECT_EQ(marks, ".YYYYYY...");
  // Fields 0 to 3 are at rest in stored form.
  EXPECT_EQ(stops.At(1, 0), tt::EncodeStoredText(G("天津南")));
  EXPECT_EQ(tt::DecodeStoredText(stops.At(9, 2)), "-");
  EXPECT_EQ(tt::DecodeStoredText(stops.At(0, 1)), "-");
  EXPECT_EQ(stops.At(9, 7), "10");
}

TEST_F(OnlineQuery, DetailWithoutAnswerHasNoStops) {
  tt::OnlineHosts hosts;
  hosts.ticketing = "http://127.0.0.1:" + std::to_string(ClosedPort());
  tt::StopTable stops;
  stops.Cell(0, 0) = "X";
  const tt::ResultRow row = OnlineRow("K1", "甲", "乙", "1", "", "train_no=1");
  const tt::OnlineDetail d = tt::FillOnlineDetail(fetch, hosts, row, "2017-01-01", stops);
  EXPECT_EQ(d.stops, 0);
  EXPECT_EQ(stops.UsedRows(), 0u);
  EXPECT_EQ(U(d.trainLine), "车次：K1");
}

TEST_F(OnlineQuery, FaresAreFetchedRowByRowForOnlineRowsOnly) {
  const std::string g101 = "train_no=240000G1010C&from_station_no=01&to_station_no=11&seat_types=OM9";
  const std::string t167 = "train_no=240000T1670N&from_station_no=01&to_station_no=03&seat_types=1413";
  LoopbackServer server(
      {{"/otn/leftTicket/queryTicketPrice?" + g101 + "&train_date=2016-12-08",
        Page(Recorded("price-03-reassembled.json"))},
       {"/otn/leftTicket/queryTicketPrice?" + t167 + "&train_date=2016-12-08",
        Page(R"({"status":true,"data":{"A1":"￥43.5","A4":"￥141.5","A3":"￥94.5","OT":[]},"messages":[]})")},
       {"/otn/leftTicket/queryTicketPrice", Page(R"({"status":true,"data":{"A1":"1"},"messages":[]})")}});
  results.rows[0] = OnlineRow("G101", "北京南", "上海虹桥", "240000G1010C", g101, "train_no=240000G1010C");
  results.rows[1] = OnlineRow("X1", "甲", "乙", "", "train_no=X", "train_no=X");
  results.rows[2] = OnlineRow("T167", "北京西", "保定", "240000T1670N", t167, "train_no=240000T1670N");
  results.rows[3] = OnlineRow("T3", "甲", "乙", "3", "train_no=3", "train_no=3");
  results.resultCount = 3;
  ASSERT_TRUE(tt::RowsAreOnline(results));
  EXPECT_EQ(tt::QueryOnlineFares(fetch, HostsOf(server), "2016-12-08", results), 2);
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{"/otn/leftTicket/queryTicketPrice?" + g101 + "&train_date=2016-12-08",
                                      "/otn/leftTicket/queryTicketPrice?" + t167 + "&train_date=2016-12-08"}));
  auto field = [&](int r, int f) {
    return U(tt::DecodeStoredText(results.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)]));
  };
  EXPECT_EQ(field(0, 11), "553");
  EXPECT_EQ(field(0, 12), "933");
  EXPECT_EQ(field(0, 13), "-");
  EXPECT_EQ(field(2, 11), "43.5");
  EXPECT_EQ(field(2, 12), "-");
  EXPECT_EQ(field(2, 13), "94.5元");
  EXPECT_EQ(field(2, 14), "141.5元");
  EXPECT_EQ(field(1, 11), "有张");  // no train number: not asked
  EXPECT_EQ(field(3, 11), "有张");  // beyond the result count
}

TEST_F(OnlineQuery, RowWhoseAnswerHasNoFareKeepsItsCounts) {
  LoopbackServer server({{"/otn/leftTicket/queryTicketPrice", Page(Recorded("error-02.json"))}});
  results.rows[0] = OnlineRow("G1", "甲", "乙", "1", "train_no=1", "train_no=1");
  results.resultCount = 1;
  const tt::ResultRow before = results.rows[0];
  EXPECT_EQ(tt::QueryOnlineFares(fetch, HostsOf(server), "2016-12-08", results), 0);
  EXPECT_EQ(results.rows[0], before);
}

TEST(OnlineRows, OfflineRowsAreNotOnline) {
  tt::ResultSet results;
  results.rows[0][tt::kFieldTrain] = "12";
  results.rows[0][tt::kFieldNumber] = tt::EncodeStoredText("K1");
  EXPECT_FALSE(tt::RowsAreOnline(results));
  EXPECT_FALSE(tt::IsOnlineRow(results.rows[0]));
}

// ---------------------------------------------------------------- addresses

TEST(OnlineAddresses, EveryServerComesFromTheHosts) {
  tt::OnlineHosts hosts;
  hosts.ticketing = "https://t.example";
  hosts.vendor = "https://v.example";
  hosts.partner = "https://p.example";
  EXPECT_EQ(tt::TicketingLoginUrl(hosts), "https://t.example/otn/login/init");
  EXPECT_EQ(tt::BookingUrl(hosts, "F", "T", "G1", "2024-01-02", "0105"),
            "https://p.example/buy_now.php?from=F&to=T&checi=G1&ymd=2024-01-02&time=0105&hezuo=wexur");
  EXPECT_EQ(tt::RowFaresUrl(hosts, "train_no=1", "2024-01-02"),
            "https://t.example/otn/leftTicket/queryTicketPrice?train_no=1&train_date=2024-01-02");
  // The defaults are the real servers.
  EXPECT_EQ(tt::OnlineHosts{}.ticketing, "https://kyfw.12306.cn");
}

// Every value that came from an answer or the user is percent-encoded in
// the address it goes into.
TEST(OnlineAddresses, ValuesCannotLeaveTheirPlace) {
  tt::OnlineHosts hosts;
  hosts.ticketing = "https://t";
  hosts.partner = "https://p";
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {tt::RemainingTicketsUrl(hosts, "2016-09-24", "BXP", "CSQ"),
       "https://t/otn/lcxxcx/query?purpose_codes=ADULT&queryDate=2016-09-24&from_station=BXP&to_station=CSQ"},
      {tt::RemainingTicketsUrl(hosts, "2016-09-24", "B&purpose_codes=X", "C#"),
       "https://t/otn/lcxxcx/query?purpose_codes=ADULT&queryDate=2016-09-24&from_station=B%26purpose_codes%3dX"
       "&to_station=C%23"},
      {tt::RemainingTicketsSecondUrl(hosts, "2016-09-24", "A B", G("京")),
       "https://t/otn/leftTicket/query?leftTicketDTO.train_date=2016-09-24&leftTicketDTO.from_station=A+B"
       "&leftTicketDTO.to_station=%be%a9&purpose_codes=ADULT"},
      {tt::TrainStopsUrl(hosts, "train_no=1", "2017-01-01&x=y"),
       "https://t/otn/czxx/queryByTrainNo?train_no=1&depart_date=2017-01-01%26x%3dy"},
      {tt::RowFaresUrl(hosts, "train_no=1", "2017-01-01#"),
       "https://t/otn/leftTicket/queryTicketPrice?train_no=1&train_date=2017-01-01%23"},
      {tt::BookingUrl(hosts, G("北京"), "A&B", "G1 ", "2024-01-02", "0105"),
       "https://p/buy_now.php?from=%b1%b1%be%a9&to=A%26B&checi=G1+&ymd=2024-01-02&time=0105&hezuo=wexur"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.url, c.expected);
}

// What the desktop's opener gets: an http(s) address in encoded form, or
// nothing.
TEST(OnlineAddresses, OpenerGetsTheEncodedAddress) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"https://www.example/a?b=1#c", "https://www.example/a?b=1#c"},
      {"  http://www.example/  ", "http://www.example/"},
      {"https://p/buy_now.php?from=北京&to=上海 虹桥",
       "https://p/buy_now.php?from=%E5%8C%97%E4%BA%AC&to=%E4%B8%8A%E6%B5%B7%20%E8%99%B9%E6%A1%A5"},
      {"https://x/%b1%B1", "https://x/%b1%B1"},  // already encoded: kept
      {"https://x/100%", "https://x/100%25"},
      {"https://x/%zz", "https://x/%25zz"},
      {"https://x/\"<>\\^`{|}", "https://x/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"https://x/a\nb\tc\x7f", "https://x/a%0Ab%09c%7F"},
      {"HTTPS://X/", "HTTPS://X/"},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"-oProxyCommand=x http://y", std::nullopt},
      {"http:///etc/passwd", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tt::OpenerAddress(c.in), c.out) << c.in;
    if (c.out) {
      EXPECT_TRUE(tt::IsWebAddress(*c.out)) << *c.out;
    }
  }
}

TEST(OnlineAddresses, RequestTimeHasNoBlank) {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(tt::RequestTimeText(t), "2024-01-02T03:04:05");
}

}  // namespace
