// The session with the ticketing service against a stand-in on loopback
// that replays the captures of tests/fixtures/online-current: the query page
// first, cookies, the query's address, the headers, the pace of the
// queries, the refusals and their back-off, cancelling. The session's clock
// only counts here: nothing sleeps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "online/ticketing_session.h"
#include "online/urls.h"
#include "online_current.h"
#include "test_util.h"
#include "ticketing_service.h"
#include "timetable/model.h"

using testutil::Capture;
using testutil::CapturedRefusals;
using testutil::Envelope;
using testutil::FakeTicketingService;
using testutil::QueryPage;
using testutil::Recorded;
using testutil::RowStrings;
using testutil::U;
using namespace std::chrono_literals;

namespace {

using loopback::LoopbackServer;
using loopback::Page;

// Time that passes only when the session waits (or the test says so).
class CountingClock final : public tt::SessionClock {
 public:
  // Session time in milliseconds. The fixture hands this same atomic to the service, so each
  // request's Seen.atMs is stamped with this clock. The tests compare differences between stamps,
  // never the starting value.
  std::atomic<long long> ms{1'000'000};
  // Every duration the session asked to wait, in order. Time passed with Pass is not recorded
  // here. The unreachable test checks that this stays empty.
  std::vector<std::chrono::milliseconds> waits;

  TimePoint Now() override { return TimePoint(std::chrono::milliseconds(ms.load())); }
  // Once the cancel flag is set, a wait returns false and neither records nor advances. Otherwise
  // it adds the full duration at once: a 3000 ms pacing wait moves ms from 1,000,000 to 1,003,000
  // without sleeping.
  bool Wait(std::chrono::milliseconds d, const std::atomic<bool>* cancel) override {
    if (cancel && cancel->load()) return false;
    waits.push_back(d);
    ms += d.count();
    return true;
  }
  // Moves the clock forward outside the session, for example to let a back-off period run out. It
  // is not recorded in waits.
  void Pass(std::chrono::seconds s) { ms += std::chrono::duration_cast<std::chrono::milliseconds>(s).count(); }
};

// Captured rows that the query tests serve. Every test that serves them expects a count of 3.
const std::string kG1Rows = "leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt";

class Session : public ::testing::Test {
 protected:
  // Sets both spellings of the variable, since tools differ in which one they read. Without this,
  // a proxy set in the environment could take the loopback requests.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }

  // Members are built in declaration order: clock, then service (holding &clock.ms), then server,
  // whose handler forwards every request to service.Answer.
  Session() : service(&clock.ms), server([this](const loopback::Request& r) { return service.Answer(r); }) {}

  // Points the session at the loopback server and gives connecting and stalling 5-second limits. A
  // failing case therefore ends within seconds.
  tt::TicketingSessionOptions Options() const {
    tt::TicketingSessionOptions o;
    o.host = server.Base();
    o.fetch.connectSeconds = 5;
    o.fetch.stallSeconds = 5;
    return o;
  }

  CountingClock clock;
  FakeTicketingService service;
  LoopbackServer server;
  tt::ResultSet results;
};

// Reads field `field` of a row and decodes its stored text before comparing.
std::string Field(const tt::ResultRow& row, int field) { return U(tt::DecodeStoredText(row[static_cast<std::size_t>(field)])); }

// The value of header `name` in a request head, or "".
std::string Header(const std::string& head, const std::string& name) {
  // The leading CRLF makes `name` match only at the start of a header line, never inside the
  // request line. The offset 4 + name.size() skips CRLF, the name and ": ". For "Cookie", the
  // value starts at at + 10, which is the same offset the service's Brings uses.
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 4 + name.size();
  // If the value ends the head without CRLF, find returns npos and substr takes the rest.
  return head.substr(from, head.find("\r\n", from) - from);
}

// The address that the default query page names, under /otn/.
const std::string kQueryG = "/otn/leftTicket/queryG";

// ---------------------------------------------------------------- the way in

TEST_F(Session, QueryPageFirstThenStationListThenTheQueryWithThePagesCookies) {
  // The query page and the station list already have default answers in the service. Only the
  // query's answer is set here.
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  ASSERT_EQ(out.status, tt::TicketingStatus::kAnswered) << U(out.message);
  EXPECT_EQ(out.count, 3);
  EXPECT_TRUE(out.message.empty());
  const auto seen = service.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/otn/leftTicket/init");
  // The station list is asked with the version parameter that the query page's script tag carries.
  EXPECT_EQ(seen[1].target, "/otn/resources/js/framework/station_name.js?station_version=1.9369");
  EXPECT_EQ(seen[2].target, kQueryG +
                                "?leftTicketDTO.train_date=2025-12-20&leftTicketDTO.from_station=VNP&"
                                "leftTicketDTO.to_station=AOH&purpose_codes=ADULT");
  // The query page is the first request, so no cookie has been stored yet.
  EXPECT_EQ(Header(seen[0].head, "Cookie"), "") << "nothing stored before the first page";
  const std::string cookie = Header(seen[2].head, "Cookie");
  // All three default page cookies must come back. Without them, the service would have redirected
  // the query to the error page.
  for (const char* name : {"JSESSIONID=5E1A0C7D", "route=9036359bb8a8a461c164a04f8f50b252", "BIGipServerotn=1944584714.64545.0000"})
    EXPECT_NE(cookie.find(name), std::string::npos) << cookie;
  // The first query waits its while after the query page.
  EXPECT_GE(seen[2].atMs - seen[0].atMs, 3000);
  // Names from the station list: G1 runs to 上海.
  EXPECT_EQ(Field(results.rows[1], tt::kFieldNumber), "G1");
  EXPECT_EQ(Field(results.rows[1], tt::kFieldTo), "上海");
  // One offer for each of the three answered rows.
  EXPECT_EQ(session.Offers().size(), 3u);
}

// The captured request of the service's own page (a browser, 2026-01-30)
// and the session's for the same journey.
TEST_F(Session, QueryIsAskedAsTheServicesOwnPageAsksIt) {
  const std::string har = Capture("HAR_2026-01-30_queryG_headers_extract.txt");
  // The entry's block runs from its marker to the first blank line.
  const std::size_t entry = har.find("### entry 147");
  ASSERT_NE(entry, std::string::npos);
  const std::string block = har.substr(entry, har.find("\n\n", entry) - entry);
  const std::size_t get = block.find("GET https://kyfw.12306.cn");
  ASSERT_NE(get, std::string::npos);
  // The browser's target is the text after the captured scheme and host, up to the next space. Its
  // parameter order must match the session's exactly.
  const std::size_t targetFrom = get + std::string("GET https://kyfw.12306.cn").size();
  const std::string browserTarget = block.substr(targetFrom, block.find(' ', targetFrom) - targetFrom);
  // The block's first line, the GET line, is dropped. The prefixed CRLF lets Header find the first
  // header line.
  const std::string browserHead = "\r\n" + block.substr(block.find('\n') + 1);
  auto browser = [&](const std::string& name) {
    std::string head = browserHead;
    // Bare LF line ends become CRLF. Stepping two past each match skips the pair just written, and
    // the at == 0 check keeps head[at - 1] in range.
    for (std::size_t at = 0; (at = head.find('\n', at)) != std::string::npos; at += 2)
      if (at == 0 || head[at - 1] != '\r') head.replace(at, 1, "\r\n");
    return Header(head + "\r\n", name);
  };

  // An empty envelope still counts as an answer, with no rows.
  service.Serve(kQueryG, {Page(Envelope({}))});
  tt::TicketingSession session(Options(), clock);
  ASSERT_TRUE(session.QueryTickets("2026-02-12", "SHH", "TYV", results).Answered());
  const auto seen = service.Requests();
  const std::string& head = seen.back().head;
  EXPECT_EQ(seen.back().target, browserTarget);
  // Each header must be present in the capture, and the session's value must equal the browser's.
  for (const char* name : {"X-Requested-With", "If-Modified-Since"}) {
    EXPECT_FALSE(browser(name).empty()) << name;
    EXPECT_EQ(Header(head, name), browser(name)) << name;
  }
  // The page that asks is the query page, on the host asked.
  const std::string referer = Header(head, "Referer");
  EXPECT_TRUE(browser("Referer").starts_with("https://kyfw.12306.cn/otn/leftTicket/init"));
  // Unlike the capture, the Referer names the query page on the host the session was given.
  EXPECT_EQ(referer, server.Base() + "/otn/leftTicket/init");
}

TEST_F(Session, QueriesKeepTheirDistanceAndThePageIsLoadedOnce) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  // Three queries in one session, all answered from the one served reply.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(session.QueryTickets("2025-12-20", "VNP", "AOH", results).Answered());
  std::vector<long long> at;
  int pages = 0, lists = 0;
  for (const auto& s : service.Requests()) {
    if (s.target.starts_with(kQueryG)) at.push_back(s.atMs);
    // A bool adds 0 or 1, so these count the page and station-list requests.
    pages += s.target == "/otn/leftTicket/init";
    lists += s.target.starts_with("/otn/resources/");
  }
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(lists, 1);
  ASSERT_EQ(at.size(), 3u);
  // The clock moves only inside Wait, so gaps of at least 3000 ms show that the session itself
  // waited between queries.
  EXPECT_GE(at[1] - at[0], 3000);
  EXPECT_GE(at[2] - at[1], 3000);
}

TEST_F(Session, QueryAddressComesFromTheQueryPage) {
  // The page names a different query address. The session must use it as /otn/ + that name.
  service.Serve("/otn/leftTicket/init", {Page(QueryPage("leftTicket/queryZ"))});
  service.Serve("/otn/leftTicket/queryZ", {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  EXPECT_EQ(session.QueryTickets("2025-12-20", "VNP", "AOH", results).count, 3);
  // Targets(true) keeps only query and stop requests, so this is the single query.
  EXPECT_EQ(service.Targets(true).size(), 1u);
  EXPECT_TRUE(service.Targets(true)[0].starts_with("/otn/leftTicket/queryZ?"));
}

// The page of 2024 no longer named it; /otn/login/conf did (the captured
// exchange of 2024-04-22).
TEST_F(Session, QueryAddressComesFromTheConfigurationWhenThePageDoesNotNameIt) {
  const std::string exchange = Capture("leftTicket_queryG_2024-04-22_SHH-CZH.exchange.txt");
  // The configuration body is taken from the last place the exchange starts that JSON.
  const std::string conf = exchange.substr(exchange.rfind("{\"validateMessagesShowId\""));
  // With an empty path, QueryPage leaves out the line that names the query address.
  service.Serve("/otn/leftTicket/init", {Page(QueryPage(""))});
  service.Serve("/otn/login/conf", {Page(conf)});
  service.Serve(kQueryG, {Page(Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json"))});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2024-04-22", "SHH", "CZH", results);
  EXPECT_EQ(out.count, 2);
  const auto seen = service.Requests();
  ASSERT_GE(seen.size(), 2u);
  // The configuration is posted right after the query page, before the station list is asked.
  EXPECT_TRUE(seen[1].head.starts_with("POST /otn/login/conf ")) << seen[1].head;
  EXPECT_EQ(Field(results.rows[0], tt::kFieldTo), "常州");
}

// ---------------------------------------------------------------- a moved query

struct MovedCase {
  const char* name;
  // An index into CapturedRefusals. Index 1 is left to the illegal-request test.
  int line;  // of the capture's answers
  const char* path;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }

class MovedQuery : public Session, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(MovedQuery, IsAskedAgainOnceAtTheAddressTheAnswerNames) {
  const MovedCase& c = GetParam();
  // The page names queryA, whose answer is a refusal naming c.path. Only at c.path do rows wait.
  service.Serve("/otn/leftTicket/init", {Page(QueryPage("leftTicket/queryA"))});
  service.Serve("/otn/leftTicket/queryA", {Page(CapturedRefusals().at(static_cast<std::size_t>(c.line)))});
  service.Serve(c.path, {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  ASSERT_EQ(out.status, tt::TicketingStatus::kAnswered) << U(out.message);
  EXPECT_EQ(out.count, 3);
  const auto queries = service.Targets(true);
  // Exactly one retry: the first query at queryA, the second at the named address.
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_TRUE(queries[0].starts_with("/otn/leftTicket/queryA?"));
  EXPECT_TRUE(queries[1].starts_with(std::string(c.path) + "?"));
  // Learnt for the session.
  ASSERT_TRUE(session.QueryTickets("2025-12-20", "VNP", "AOH", results).Answered());
  EXPECT_TRUE(service.Targets(true).back().starts_with(std::string(c.path) + "?"));
}

// The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Captures, MovedQuery,
                         ::testing::Values(MovedCase{"QueryT", 0, "/otn/leftTicket/queryT"},
                                           MovedCase{"Query", 2, "/otn/leftTicket/query"},
                                           MovedCase{"QueryG", 3, "/otn/leftTicket/queryG"},
                                           MovedCase{"QueryX", 4, "/otn/leftTicket/queryX"}),
                         [](const ::testing::TestParamInfo<MovedCase>& info) { return std::string(info.param.name); });

// queryA names queryT, and queryT names queryX. The second move is not followed: the session
// reports kChanged after two queries.
TEST_F(Session, QueryMovedTwiceIsAnAnswerThatChanged) {
  const auto refusals = CapturedRefusals();
  service.Serve("/otn/leftTicket/init", {Page(QueryPage("leftTicket/queryA"))});
  service.Serve("/otn/leftTicket/queryA", {Page(refusals.at(0))});  // → queryT
  service.Serve("/otn/leftTicket/queryT", {Page(refusals.at(4))});  // → queryX
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kChanged);
  EXPECT_EQ(out.message, tt::TicketingMessage(tt::TicketingStatus::kChanged));
  EXPECT_EQ(service.Targets(true).size(), 2u);
}

// ---------------------------------------------------------------- refusals

TEST_F(Session, IllegalRequestIsAnAnswerThatChanged) {
  // The refusal at index 1, which neither names an address nor reads as busy.
  service.Serve(kQueryG, {Page(CapturedRefusals().at(1))});
  tt::TicketingSession session(Options(), clock);
  // A field is set before the query, so the test can see that a kChanged outcome leaves rows
  // alone.
  results.rows[0][tt::kFieldTrain] = "3";
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kChanged);
  EXPECT_EQ(U(out.message), "12306的应答方式已改变，本程序暂时读不出结果。");
  EXPECT_EQ(results.rows[0][tt::kFieldTrain], "3") << "rows left as they were";
}

// Built once, to be shared by the back-off and fare-refusal tests.
const std::string kBusyPage = testutil::BusyPage();

// Replies in turn: busy, busy, rows, then busy again and again. The first refusal holds off one
// minute; each refusal within a series doubles the hold, so 1 minute then 2. Any call inside the
// hold returns kThrottled without sending anything.
TEST_F(Session, BusyPageBacksOffLongerEachTimeUntilAnAnswer) {
  service.Serve(kQueryG, {Page(kBusyPage), Page(kBusyPage), Page(Envelope(RowStrings(kG1Rows))), Page(kBusyPage)});
  tt::TicketingSession session(Options(), clock);
  tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kThrottled);
  EXPECT_EQ(U(out.message), "12306暂时拒绝了查询（查询太频繁），请1分钟后再试。");
  // Within the minute nothing is sent.
  clock.Pass(30s);
  out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kThrottled);
  EXPECT_EQ(U(out.message), "12306暂时拒绝了查询（查询太频繁），请1分钟后再试。");
  EXPECT_EQ(service.Targets(true).size(), 1u);
  // After it, asked again; refused again, for twice as long.
  clock.Pass(31s);
  out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kThrottled);
  EXPECT_EQ(U(out.message), "12306暂时拒绝了查询（查询太频繁），请2分钟后再试。");
  EXPECT_EQ(service.Targets(true).size(), 2u);
  // 61 s is still within the two-minute hold, so nothing is sent.
  clock.Pass(61s);
  EXPECT_EQ(session.QueryTickets("2025-12-20", "VNP", "AOH", results).status, tt::TicketingStatus::kThrottled);
  // 121 s in total is past the hold, so the third reply, the rows, is served.
  clock.Pass(60s);
  EXPECT_EQ(session.QueryTickets("2025-12-20", "VNP", "AOH", results).count, 3);
  // An answer ends the series: the next refusal is a minute again.
  out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(U(out.message), "12306暂时拒绝了查询（查询太频繁），请1分钟后再试。");
  EXPECT_EQ(service.Targets(true).size(), 4u);
  // The busy pages did not change the first request, which is still the query page.
  EXPECT_EQ(service.Targets().front(), "/otn/leftTicket/init");
}

TEST_F(Session, ErrorPageLoadsTheQueryPageAgainOnceThenIsBlocked) {
  // Every query answer redirects to the error page.
  service.Serve(kQueryG, {testutil::Redirect("/otn/view/error.html")});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kBlocked);
  EXPECT_EQ(U(out.message), "12306拒绝了来自本网络的查询，或从本网络连不上12306。");
  const auto seen = service.Requests();
  std::vector<std::string> paths;
  for (const auto& s : seen) paths.push_back(s.target.substr(0, s.target.find('?')));
  // After the first redirect the session loads the query page again, but not the station list, and
  // queries once more. The second redirect ends the call as kBlocked.
  EXPECT_EQ(paths, (std::vector<std::string>{"/otn/leftTicket/init", "/otn/resources/js/framework/station_name.js",
                                             kQueryG, "/otn/leftTicket/init", kQueryG}));
  // The cookies were forgotten before the page was loaded again.
  EXPECT_EQ(Header(seen[3].head, "Cookie"), "");
}

// The first page visit sets an old cookie, and the first query is redirected. The second visit
// sets new cookies, and the second reply has rows.
TEST_F(Session, StaleCookiesAreRenewedByTheQueryPage) {
  // The first query is sent to the error page as if the session had
  // expired; the query page, visited again, gives new cookies.
  service.SetPageCookies({"JSESSIONID=OLD", "JSESSIONID=NEW; route=r2"});
  service.Serve(kQueryG, {testutil::Redirect("/otn/view/error.html"), Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.count, 3) << U(out.message);
  const auto seen = service.Requests();
  // The last query carries the new cookie and not the old one, so the cookies were replaced rather
  // than merged.
  EXPECT_EQ(Header(seen.back().head, "Cookie").find("OLD"), std::string::npos);
  EXPECT_NE(Header(seen.back().head, "Cookie").find("JSESSIONID=NEW"), std::string::npos);
}

TEST_F(Session, QueryPageWithoutCookiesLeadsToARefusal) {
  // With no page cookies, the service redirects every query. Both queries, before and after the
  // reload, go to the error page.
  service.SetPageCookies({""});
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kBlocked);
  EXPECT_EQ(out.message, tt::TicketingMessage(tt::TicketingStatus::kBlocked));
  EXPECT_EQ(service.Targets(true).size(), 2u) << "asked once more after the page";
}

struct StatusCase {
  const char* name;
  loopback::Reply reply;
  tt::TicketingStatus status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class QueryStatus : public Session, public ::testing::WithParamInterface<StatusCase> {};

// Each reply is served for every query. The expected message is the one with a 60 s duration.
TEST_P(QueryStatus, TellsTheKindOfFailure) {
  service.Serve(kQueryG, {GetParam().reply});
  tt::TicketingSession session(Options(), clock);
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, GetParam().status);
  EXPECT_EQ(out.message, tt::TicketingMessage(GetParam().status, 60s));
}

// 5xx and 429 statuses, and the busy message, read as throttled. 403 and a non-JSON page read as
// blocked, 404 and unreadable rows as changed, and an empty body as no answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, QueryStatus,
    ::testing::Values(
        StatusCase{"Unavailable", testutil::Status(503, "Service Unavailable"), tt::TicketingStatus::kThrottled},
        StatusCase{"TooMany", testutil::Status(429, "Too Many Requests"), tt::TicketingStatus::kThrottled},
        StatusCase{"ServerError", testutil::Status(500, "Internal Server Error"), tt::TicketingStatus::kThrottled},
        StatusCase{"Forbidden", testutil::Status(403, "Forbidden", "<html>403</html>"), tt::TicketingStatus::kBlocked},
        StatusCase{"Gone", testutil::Status(404, "Not Found", "<html>404</html>"), tt::TicketingStatus::kChanged},
        StatusCase{"Empty", Page(""), tt::TicketingStatus::kNoAnswer},
        StatusCase{"ProxyPage", Page("<html><body>Access denied</body></html>"), tt::TicketingStatus::kBlocked},
        StatusCase{"BusyMessage", Page(R"({"status":false,"messages":["系统繁忙，请稍后重试"]})"),
                   tt::TicketingStatus::kThrottled},
        StatusCase{"UnreadableRows", Page(R"({"data":{"result":["x|y"]},"status":true})"),
                   tt::TicketingStatus::kChanged}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Outside the fixture, so the proxy setting is made here. ClosedAddress gives a host nothing
// answers on.
TEST(SessionUnreachable, NoAnswerWithoutWaitingAndWithTheMessage) {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  CountingClock clock;
  tt::TicketingSessionOptions o;
  o.host = loopback::ClosedAddress();
  tt::TicketingSession session(o, clock);
  tt::ResultSet results;
  const tt::TicketingOutcome out = session.QueryTickets("2025-12-20", "VNP", "AOH", results);
  EXPECT_EQ(out.status, tt::TicketingStatus::kNoAnswer);
  EXPECT_EQ(U(out.message), "12306拒绝了来自本网络的查询，或从本网络连不上12306。");
  // A failed connection ends the call before any pacing wait.
  EXPECT_TRUE(clock.waits.empty());
  tt::TicketingOutcome failure;
  // The station list cannot be fetched either. The reason comes back through the outcome pointer.
  EXPECT_EQ(session.Stations(&failure), nullptr);
  EXPECT_EQ(failure.status, tt::TicketingStatus::kNoAnswer);
}

// A clock whose waits last until the session is cancelled.
class StoppedClock final : public tt::SessionClock {
 public:
  // Set once the session is inside Wait. The test polls it so that Cancel arrives during the wait.
  std::atomic<bool> waiting{false};
  TimePoint Now() override { return TimePoint(std::chrono::milliseconds(1)); }
  // Needs a non-null cancel flag. It returns false only after another thread sets it, which the
  // session treats as cancelled.
  bool Wait(std::chrono::milliseconds, const std::atomic<bool>* cancel) override {
    waiting = true;
    while (!cancel->load()) std::this_thread::sleep_for(1ms);
    return false;
  }
};

// The session blocks in its first wait after the query page, and Cancel ends it before any query
// is sent.
TEST_F(Session, CancelFromAnotherThreadEndsTheWait) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  StoppedClock stopped;
  tt::TicketingSession session(Options(), stopped);
  tt::TicketingOutcome out;
  std::thread worker([&] { out = session.QueryTickets("2025-12-20", "VNP", "AOH", results); });
  while (!stopped.waiting) std::this_thread::sleep_for(1ms);
  session.Cancel();
  worker.join();
  EXPECT_EQ(out.status, tt::TicketingStatus::kCancelled);
  EXPECT_EQ(U(out.message), "查询已取消。");
  EXPECT_TRUE(service.Targets(true).empty());
}

// ---------------------------------------------------------------- stops and fares

TEST_F(Session, StopsOfAnOnlineRow) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  // Stop answers are served at the stop-query address with a captured body of 44 stops.
  service.Serve("/otn/czxx/queryByTrainNo", {Page(Capture("queryByTrainNo_2023-03-26_K996_flask-reserialized.json"))});
  tt::TicketingSession session(Options(), clock);
  ASSERT_TRUE(session.QueryTickets("2025-12-20", "VNP", "AOH", results).Answered());
  tt::StopTable stops;
  // The train number and telecodes come from the row itself. The destination telecode is the
  // row's, not the one asked.
  const tt::TicketingOutcome out = session.QueryStops(results.rows[1], "2025-12-20", stops);
  EXPECT_EQ(out.count, 44);
  EXPECT_EQ(U(stops.At(0, tt::kStopStation)), "海拉尔");
  EXPECT_EQ(service.Targets(true).back(), "/otn/czxx/queryByTrainNo?train_no=24000000G10K&from_station_telecode=VNP&"
                                          "to_station_telecode=SHH&depart_date=2025-12-20");
}

// These rows already carry prices. QueryFares fills the fields from them and sends no fare query.
TEST_F(Session, FaresOfTodaysAnswerNeedNoFareQuery) {
  service.Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
  tt::TicketingSession session(Options(), clock);
  results.resultCount = session.QueryTickets("2025-12-20", "VNP", "AOH", results).count;
  ASSERT_EQ(results.resultCount, 3);
  const tt::TicketingOutcome out = session.QueryFares(results, "2025-12-20");
  EXPECT_EQ(out.count, 3);
  EXPECT_EQ(service.Targets(true).size(), 1u) << "no fare asked";
  // Fields 11 and 14 are the price columns that the answer filled.
  EXPECT_EQ(Field(results.rows[1], 11), "669");
  EXPECT_EQ(Field(results.rows[1], 14), "商务:2337");
}

TEST_F(Session, FaresAreAskedRowByRowWhereTheAnswerGaveNone) {
  // The answer of about 2014 has no prices.
  service.Serve(kQueryG, {Page(Recorded("lefttk-02-reassembled.json"))});
  service.Serve("/otn/leftTicket/queryTicketPrice", {Page(Capture("queryTicketPrice_2018-02-05_K1540.json"))});
  tt::TicketingSession session(Options(), clock);
  ASSERT_EQ(session.QueryTickets("2016-09-23", "BJP", "CSQ", results).count, 34);
  // Only the first two rows are walked, so exactly two fare queries are sent.
  results.resultCount = 2;
  const tt::TicketingOutcome out = session.QueryFares(results, "2016-09-23");
  EXPECT_EQ(out.count, 2);
  std::vector<long long> at;
  for (const auto& s : service.Requests())
    if (s.target.starts_with("/otn/leftTicket/queryTicketPrice?")) at.push_back(s.atMs);
  ASSERT_EQ(at.size(), 2u);
  // Fare queries keep the same 3000 ms distance as ticket queries.
  EXPECT_GE(at[1] - at[0], 3000);
  // The fare query string is the row's stored kFieldOnline2 text, followed by the date.
  EXPECT_EQ(service.Targets(true).back(),
            "/otn/leftTicket/queryTicketPrice?" + tt::DecodeStoredText(results.rows[1][tt::kFieldOnline2]) +
                "&train_date=2016-09-23");
  EXPECT_EQ(Field(results.rows[0], 13), "92.5元");
}

TEST_F(Session, FareRefusalStopsTheWalk) {
  service.Serve(kQueryG, {Page(Recorded("lefttk-02-reassembled.json"))});
  // Every fare query is answered with the busy page.
  service.Serve("/otn/leftTicket/queryTicketPrice", {Page(kBusyPage)});
  tt::TicketingSession session(Options(), clock);
  results.resultCount = session.QueryTickets("2016-09-23", "BJP", "CSQ", results).count;
  const tt::TicketingOutcome out = session.QueryFares(results, "2016-09-23");
  // The first refusal ends the walk: no row gets a fare, and only one fare query is sent.
  EXPECT_EQ(out.status, tt::TicketingStatus::kThrottled);
  EXPECT_EQ(out.count, 0);
  int asked = 0;
  for (const auto& t : service.Targets(true)) asked += t.starts_with("/otn/leftTicket/queryTicketPrice");
  EXPECT_EQ(asked, 1);
}

// ---------------------------------------------------------------- host and messages

TEST(TicketingHost, SettingValues) {
  // `value` is the setting's text, and `host` the expected result.
  struct Case {
    const char* value;
    const char* host;  // nullptr: refused
  };
  // A blank value falls back to the default host, and a trailing slash is dropped. Refused are:
  // other schemes, no scheme, a path, port 0 or above 65535, a non-numeric port, a space, an empty
  // host, user info, and a query.
  for (const Case& c : {Case{"", "https://kyfw.12306.cn"}, Case{"  ", "https://kyfw.12306.cn"},
                        Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                        Case{"https://kyfw.example.org/", "https://kyfw.example.org"},
                        Case{"http://localhost", "http://localhost"}, Case{"ftp://host", nullptr},
                        Case{"kyfw.12306.cn", nullptr}, Case{"https://host/otn", nullptr},
                        Case{"http://host:0", nullptr}, Case{"http://host:70000", nullptr},
                        Case{"http://host:80x", nullptr}, Case{"http://ho st", nullptr}, Case{"http://", nullptr},
                        Case{"http://a@b", nullptr}, Case{"http://host?x=1", nullptr}}) {
    const auto host = tt::TicketingHostFromSetting(c.value);
    if (c.host) EXPECT_EQ(host, std::optional<std::string>(c.host)) << c.value;
    else EXPECT_FALSE(host) << c.value;
  }
}

// The same rules for the vendor's host, with its own fallback.
TEST(TicketingHost, OtherHostsOfSettings) {
  const std::string vendor = "https://www.wexur.org";
  // The same rules apply, but a blank value falls back to the given host. A path is refused even
  // on that host.
  EXPECT_EQ(tt::HostFromSetting(" ", vendor), vendor);
  EXPECT_EQ(tt::HostFromSetting("http://127.0.0.1:9000/", vendor), "http://127.0.0.1:9000");
  EXPECT_FALSE(tt::HostFromSetting("file:///etc", vendor));
  EXPECT_FALSE(tt::HostFromSetting("https://www.wexur.org/update_p.asp", vendor));
}

TEST(TicketingMessages, OnePerKindOfFailure) {
  using S = tt::TicketingStatus;
  EXPECT_TRUE(tt::TicketingMessage(S::kAnswered).empty());
  // No answer and blocked share one message. Throttled and changed each have their own.
  EXPECT_EQ(tt::TicketingMessage(S::kNoAnswer), tt::TicketingMessage(S::kBlocked));
  EXPECT_NE(tt::TicketingMessage(S::kThrottled), tt::TicketingMessage(S::kBlocked));
  EXPECT_NE(tt::TicketingMessage(S::kChanged), tt::TicketingMessage(S::kBlocked));
  EXPECT_EQ(U(tt::TicketingMessage(S::kThrottled, 1s)), "12306暂时拒绝了查询（查询太频繁），请1分钟后再试。");
  // Minutes are rounded up: 1 s gives 1 minute, and 121 s gives 3.
  EXPECT_EQ(U(tt::TicketingMessage(S::kThrottled, 121s)), "12306暂时拒绝了查询（查询太频繁），请3分钟后再试。");
}

}  // namespace
