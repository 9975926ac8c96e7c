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
  // Both spellings of the proxy exclusion are set, so the fetch finds the loopback addresses
  // excluded whichever spelling it reads. The overwrite flag 1 replaces any value the environment
  // already had. gtest runs this once, before the first test of the suite.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
};

// ---------------------------------------------------------------- FetchUrlText

using Fetch = Loopback;

// The comparison is exact. The answer spans several reads, so the fetch must join them without
// dropping, repeating or reordering bytes, and it must not decode or trim the body.
TEST_F(Fetch, RecordedAnswerComesBackByteForByte) {
  const std::string answer = Recorded("lefttk-02-reassembled.json");  // longer than one read chunk
  LoopbackServer server({{"/otn/leftTicket/query", Page(answer)}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/otn/leftTicket/query?x=1"), answer);
}

// The target keeps its percent escapes and plus sign exactly as given, which shows the fetch sends
// the address it was handed without re-encoding it.
TEST_F(Fetch, SendsTheFixedUserAgentAndNoHeaderOfItsOwn) {
  LoopbackServer server({{"/echo", Page("ok")}});
  ASSERT_EQ(tt::FetchUrlText(server.Base() + "/echo?a=1&b=%b1%b1+c"), "ok");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/echo?a=1&b=%b1%b1+c");
  // rfind with start position 0 matches only at the very beginning, so this checks that the
  // request line starts with GET.
  EXPECT_EQ(requests[0].head.rfind("GET ", 0), 0u);
  EXPECT_NE(requests[0].head.find(
                "\r\nUser-Agent: Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n"),
            std::string::npos)
      << requests[0].head;
  // Each listed header is searched for anywhere in the request head, so none of them may be sent,
  // whatever its value.
  for (const char* header : {"Accept-Encoding:", "Cookie:", "Cache-Control:", "Pragma:", "Range:"})
    EXPECT_EQ(requests[0].head.find(header), std::string::npos) << header;
}

// A 404 status does not turn into an empty result. The error page's body is returned byte for
// byte, and its non-UTF-8 bytes are not converted.
TEST_F(Fetch, ErrorPageIsReturnedAsItCame) {
  const std::string page = "<html><body>\xB4\xED\xCE\xF3 404</body></html>";  // GBK, not UTF-8
  LoopbackServer server({{"/missing", Page(page, 404, "Not Found")}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/missing"), page);
}

// Builds a fixed lowercase text of n letters. The i / 26 term shifts the sequence after each 26
// letters, so a chunk delivered twice or out of place shows up as a mismatch. For example i=0
// gives 'a', i=1 gives 'h', and i=26 gives (182+1)%26=1, which is 'b'.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

// The chunked framing is built by hand: each 1000-byte piece is preceded by its size in hex
// ("3e8\r\n") and followed by CRLF. The zero-size chunk ends the body. 25000 bytes make 25 chunks.
TEST_F(Fetch, BodyOfManyChunksArrivesWholeAndInOrder) {
  const std::string body = Pattern(25000);
  Reply reply = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n", 0ms}};
  for (std::size_t at = 0; at < body.size(); at += 1000) {
    char size[16];
    // The min only matters for a last chunk shorter than 1000 bytes. 25000 divides evenly, so here
    // every chunk is exactly 1000.
    std::snprintf(size, sizeof size, "%zx\r\n", std::min<std::size_t>(1000, body.size() - at));
    reply.push_back({size + body.substr(at, 1000) + "\r\n", 0ms});
  }
  reply.push_back({"0\r\n\r\n", 0ms});
  LoopbackServer server({{"/big", reply}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/big"), body);
}

// The head comes after 1 s, then four 100-byte pieces 0.4 s apart. The test expects the whole body
// back, so the default stall and deadline limits must both allow these pauses.
TEST_F(Fetch, SlowAnswerIsWaitedFor) {
  const std::string body = Pattern(400);
  Reply reply = {{Head(200, "OK", body.size()), 1000ms}};
  for (std::size_t at = 0; at < body.size(); at += 100) reply.push_back({body.substr(at, 100), 400ms});
  LoopbackServer server({{"/slow", reply}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/slow"), body);
}

// With stallSeconds at 1 and a 20 s pause after the first 100 body bytes, the fetch stops at the
// stall. It returns the 100 bytes already received rather than an empty string.
TEST_F(Fetch, StalledAnswerGivesWhatArrivedBeforeTheStall) {
  const std::string body = Pattern(200);
  LoopbackServer server({{"/stall", {{Head(200, "OK", body.size()) + body.substr(0, 100), 0ms},
                                     {body.substr(100), 20000ms}}}});
  tt::FetchOptions options;
  options.stallSeconds = 1;
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/stall", options), body.substr(0, 100));
}

// The head announces 1000 bytes but only 300 follow before the reply ends. The fetch returns those
// 300 rather than discarding a short body.
TEST_F(Fetch, BrokenConnectionGivesWhatArrived) {
  const std::string part = Pattern(300);
  LoopbackServer server({{"/broken", {{Head(200, "OK", 1000) + part, 0ms}}}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/broken"), part);
}

TEST_F(Fetch, RefusedConnectionGivesNothing) {
  // A connection that cannot be made yields an empty string, not an exception.
  EXPECT_EQ(tt::FetchUrlText(ClosedAddress() + "/otn/lcxxcx/query"), "");
}

// The Location is relative, so it is resolved against the server that sent it. Targets shows that
// the second request went to the same server with the query kept.
TEST_F(Fetch, RedirectIsFollowed) {
  LoopbackServer server({{"/old", {{Head(302, "Found", 0, "Location: /new?k=v\r\n"), 0ms}}},
                         {"/new", Page("moved here")}});
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/old"), "moved here");
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/old", "/new?k=v"}));
}

TEST_F(Fetch, OnlyHttpAndHttpsAreFetched) {
  // Including the pid keeps runs in parallel processes from sharing a file. The file exists and is
  // readable, so the empty result can only come from the file scheme being refused.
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
  // The three addresses are empty, a scheme without a host, and a port beyond 65535.
  for (const char* url : {"", "http://", "http://127.0.0.1:99999/"}) EXPECT_EQ(tt::FetchUrlText(url), "");
}

// maxBodyBytes cuts the returned text to exactly its first 1000 bytes. FetchUrlText gives no sign
// of the cut; FetchUrl below reports it as kTooLarge.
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
  // The static counter gives each call within the process a new name, and the pid separates
  // processes. For example, the second call in process 42 with "slow" gives TempDir +
  // "wexur_fetch_42_2_slow".
  static int n = 0;
  return ::testing::TempDir() + "wexur_fetch_" + std::to_string(getpid()) + "_" + std::to_string(++n) + "_" + name;
}

// F_OK asks only whether the path exists, not whether it can be read or written.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// One misbehaving server, named for the failure messages.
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
  // Each case gets a fresh server for the fetch and another for the download, so each call sees
  // the reply from its start.
  for (const SlowCase& c : cases) {
    {
      LoopbackServer server({{"/slow", c.reply}});
      const tt::FetchResult r = tt::FetchUrl(server.Base() + "/slow", options);
      EXPECT_EQ(r.end, tt::FetchEnd::kTimedOut) << c.name;
      EXPECT_FALSE(r.complete) << c.name;
      // Less than the whole body shows that the deadline cut the transfer rather than it finishing
      // just in time.
      EXPECT_LT(r.body.size(), c.whole) << c.name;
    }
    {
      LoopbackServer server({{"/slow", c.reply}});
      const std::string path = DownloadPath("slow");
      const tt::DownloadOutcome out = tt::DownloadToFile(server.Base() + "/slow", path, options);
      EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kTimedOut) << c.name;
      // A download that times out leaves neither the target file nor its ".part" file behind.
      EXPECT_FALSE(Exists(path)) << c.name;
      EXPECT_FALSE(Exists(path + ".part")) << c.name;
    }
  }
}

// A download declares its limit before it starts: a body announced larger is
// refused before it arrives, one of unknown length when it passes the limit.
TEST_F(Fetch, DownloadLargerThanItsLimitIsRefused) {
  // The announced case declares 20000 bytes, over the 10000 limit, and holds the body back for 1
  // s. A bound of 0 then proves it was refused on the head alone. The unknown-length case sends
  // 8000 bytes and then 12000 more, and must stop by the time the count passes 10000.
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

// No caFile is given, so the self-signed certificate fails verification. An empty request list
// shows that no HTTP request reached the server, so the handshake ended before the GET.
TEST_F(Fetch, SelfSignedCertificateIsRejected) {
  SelfSigned tls;
  LoopbackServer server({{"/otn/lcxxcx/query", Page("secret answer")}}, tls.Wrap(), true);
  EXPECT_EQ(tt::FetchUrlText(server.Base() + "/otn/lcxxcx/query"), "");
  EXPECT_TRUE(server.Requests().empty());
}

// Naming the certificate file as caFile makes the same server trusted, and the single target shows
// that exactly one request was made.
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
  // Each case runs once as a text fetch (kind 0) and once as a download (kind 1), with fresh
  // servers each time. plainRequests counts the requests that reach the plain server: 0 in every
  // refused case, so the scheme is refused before anything is sent. "/to-secure" uses a relative
  // Location, so it stays on the https server.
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
      // An empty path means the plain server's page is the address itself.
      const std::string url = c.path.empty() ? plain.Base() + "/page" : secure.Base() + c.path;
      if (kind == 0) {
        const tt::FetchResult r = tt::FetchUrl(url, options);
        EXPECT_EQ(r.end, c.end) << c.name;
        // A refused fetch returns no body at all, not even the empty body of the 302.
        if (c.end != tt::FetchEnd::kComplete) {
          EXPECT_EQ(r.body, "") << c.name;
        }
      } else {
        const std::string path = DownloadPath("scheme");
        const tt::DownloadOutcome out = tt::DownloadToFile(url, path, options);
        // A download succeeds exactly when the fetch would complete. A refused one reports
        // kRefused and leaves no file. The remove clears a successful download so the next pass
        // starts fresh.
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

// The skip names the lack of OpenSSL in the test output, so TLS coverage is not silently absent.
TEST_F(Fetch, SelfSignedCertificateIsRejected) { GTEST_SKIP() << "built without OpenSSL"; }

#endif

// ---------------------------------------------------------------- UrlEncode

struct EncodeCase {
  std::string in;
  std::string out;
};

// gtest uses this to name a parameter in failure output, and only the input is printed.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.in); }

class UrlEncoding : public ::testing::TestWithParam<EncodeCase> {};

// Every case passes through the same single call, so one row is one rule of the encoding.
TEST_P(UrlEncoding, EncodesByteByByte) { EXPECT_EQ(tt::UrlEncode(GetParam().in), GetParam().out); }

// The rules shown: a space becomes '+', and escapes use lowercase hex. The listed unreserved
// characters are kept while '~' is escaped. Each byte above 0x7f is escaped separately. An
// embedded NUL is escaped too; its string is built with an explicit length because a plain literal
// would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, UrlEncoding,
                         ::testing::Values(EncodeCase{"", ""}, EncodeCase{G("北京"), "%b1%b1%be%a9"},
                                           EncodeCase{G("上海"), "%c9%cf%ba%a3"}, EncodeCase{"a b", "a+b"},
                                           EncodeCase{"a+b", "a%2bb"}, EncodeCase{"~", "%7e"},
                                           EncodeCase{"AZaz09*@._-$!'()", "AZaz09*@._-$!'()"},
                                           EncodeCase{"/&=%?#\"", "%2f%26%3d%25%3f%23%22"},
                                           EncodeCase{std::string("\x01\x7f\x80\xff", 4), "%01%7f%80%ff"},
                                           EncodeCase{std::string("a\0b", 3), "a%00b"}));

// ---------------------------------------------------------------- online rows

TEST(OnlineRows, OfflineRowsAreNotOnline) {
  // Text in these fields does not make a result set online, neither as a whole nor for its first
  // row.
  tt::ResultSet results;
  results.rows[0][tt::kFieldTrain] = "12";
  results.rows[0][tt::kFieldNumber] = tt::EncodeStoredText("K1");
  EXPECT_FALSE(tt::RowsAreOnline(results));
  EXPECT_FALSE(tt::IsOnlineRow(results.rows[0]));
}

// ---------------------------------------------------------------- addresses

TEST(OnlineAddresses, EveryServerComesFromTheHosts) {
  // Each address is built from the configured hosts, so a test can point every server anywhere.
  // The booking address takes its values in the order from, to, train, date, time and adds a fixed
  // hezuo parameter.
  tt::OnlineHosts hosts;
  hosts.ticketing = "https://t.example";
  hosts.vendor = "https://v.example";
  hosts.partner = "https://p.example";
  EXPECT_EQ(tt::TicketingLoginUrl(hosts), "https://t.example/otn/login/init");
  EXPECT_EQ(tt::BookingUrl(hosts, "F", "T", "G1", "2024-01-02", "0105"),
            "https://p.example/buy_now.php?from=F&to=T&checi=G1&ymd=2024-01-02&time=0105&hezuo=wexur");
  // The defaults are the real servers.
  EXPECT_EQ(tt::OnlineHosts{}.ticketing, "https://kyfw.12306.cn");
}

// Every value that came from an answer or the user is percent-encoded in
// the address it goes into.
TEST(OnlineAddresses, ValuesCannotLeaveTheirPlace) {
  // Each value is passed through UrlEncode, so '&', '=' and '#' cannot start a new parameter or a
  // fragment. For example, the from station "B&purpose_codes=X" becomes "B%26purpose_codes%3dX",
  // leaving a single purpose_codes parameter, and "G1 " becomes "G1+". The leading "train_no=1"
  // argument is inserted unchanged.
  tt::OnlineHosts hosts;
  hosts.ticketing = "https://t";
  hosts.partner = "https://p";
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {tt::RemainingTicketsPath("leftTicket/queryG", "2016-09-24", "BXP", "CSQ"),
       "/otn/leftTicket/queryG?leftTicketDTO.train_date=2016-09-24&leftTicketDTO.from_station=BXP"
       "&leftTicketDTO.to_station=CSQ&purpose_codes=ADULT"},
      {tt::RemainingTicketsPath("leftTicket/query", "2016-09-24", "B&purpose_codes=X", "C#"),
       "/otn/leftTicket/query?leftTicketDTO.train_date=2016-09-24&leftTicketDTO.from_station=B%26purpose_codes%3dX"
       "&leftTicketDTO.to_station=C%23&purpose_codes=ADULT"},
      {tt::RemainingTicketsPath("leftTicket/query", "2016-09-24", "A B", G("京")),
       "/otn/leftTicket/query?leftTicketDTO.train_date=2016-09-24&leftTicketDTO.from_station=A+B"
       "&leftTicketDTO.to_station=%be%a9&purpose_codes=ADULT"},
      {tt::TrainStopsPath("train_no=1", "2017-01-01&x=y"),
       "/otn/czxx/queryByTrainNo?train_no=1&depart_date=2017-01-01%26x%3dy"},
      {tt::RowFaresPath("train_no=1", "2017-01-01#"),
       "/otn/leftTicket/queryTicketPrice?train_no=1&train_date=2017-01-01%23"},
      {tt::BookingUrl(hosts, G("北京"), "A&B", "G1 ", "2024-01-02", "0105"),
       "https://p/buy_now.php?from=%b1%b1%be%a9&to=A%26B&checi=G1+&ymd=2024-01-02&time=0105&hezuo=wexur"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.url, c.expected);
}

// What the desktop's opener gets: an http(s) address in encoded form, or
// nothing.
TEST(OnlineAddresses, OpenerGetsTheEncodedAddress) {
  // OpenerAddress trims surrounding blanks and escapes with uppercase hex, using %20 for a space
  // rather than '+'. UTF-8 bytes are escaped one by one, and valid escapes are kept in either
  // case. A stray '%' becomes %25, and control and listed unsafe characters are escaped. Anything
  // that is not http or https with a host gives nullopt, including one that starts with '-'.
  // Scheme and host keep their letter case.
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
      // Every address OpenerAddress returns also passes IsWebAddress, so the two checks agree.
      EXPECT_TRUE(tt::IsWebAddress(*c.out)) << *c.out;
    }
  }
}

}  // namespace
