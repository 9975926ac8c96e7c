// A session with the national ticketing service, talking to it the way its
// own web pages do today:
// - the query page (/otn/leftTicket/init) first; its cookies (JSESSIONID,
//   route, BIGipServerotn …) are kept in memory for the session, never on
//   disk, and sent back with every later request;
// - the address of the remaining-ticket query changes (leftTicket/queryG,
//   queryZ …): it is learnt from the query page (var CLeftTicketUrl), else
//   from /otn/login/conf ("queryUrl"); an answer {"c_url":"leftTicket/queryX"}
//   to a wrong address is believed and the query asked again, once;
// - queries carry Referer (the query page) and X-Requested-With, as the
//   page's own requests do; the first waits a while after the query page,
//   every further one keeps a gap to the one before;
// - a refusal (the service's "too busy" page or message, a redirect to its
//   error page) backs off: for a while queries are answered at once with the
//   refusal's message instead of being sent; a redirect to the error page is
//   first met by loading the query page again, for fresh cookies.
//
// Every call blocks until it is done: the program runs it on a worker
// thread, never on the thread of a window. Calls from several threads are
// taken one at a time; Cancel may come from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "online/answers.h"
#include "online/cookie_jar.h"
#include "online/fetch.h"
#include "online/station_directory.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// The time and the waiting of a session: the steady clock in the program,
// one that only counts in tests.
class SessionClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~SessionClock() = default;
  virtual TimePoint Now() = 0;
  // Waits `d`; returns false at once when `cancel` (may be null) is or
  // becomes true.
  virtual bool Wait(std::chrono::milliseconds d, const std::atomic<bool>* cancel) = 0;
};

// The steady clock; a wait looks at the cancel flag every 50 ms.
SessionClock& SteadySessionClock();

// The national ticketing service.
inline constexpr std::string_view kTicketingHost = "https://kyfw.12306.cn";

// The name of the setting that points the desktop program at another host
// (for tests), and the host of its value: "http://" or "https://" and a host
// name with an optional port, a trailing "/" allowed; nothing else. An empty
// value gives the national service; any other value gives nothing.
inline constexpr std::string_view kTicketingHostSetting = "TicketingHost";
std::optional<std::string> TicketingHostFromSetting(std::string_view value);

enum class TicketingStatus {
  kAnswered,   // the service answered and its answer was read (maybe no train)
  kNoAnswer,   // the service could not be reached or sent nothing
  kThrottled,  // the service refused: too many queries, try again later
  kBlocked,    // the service refused this client or network
  kChanged,    // the service answered in a way this program cannot read
  kCancelled,  // the user gave up
};

struct TicketingOutcome {
  TicketingStatus status = TicketingStatus::kNoAnswer;
  int count = 0;        // rows, stops, or rows whose fares were written
  std::string message;  // GBK, one line for the status bar; empty when answered
  bool Answered() const { return status == TicketingStatus::kAnswered; }
};

// The status bar's message for a failure (GBK): throttled "…请N分钟后再试。"
// (N the whole minutes of `retryAfter`, at least 1); blocked and no answer
// "…拒绝了来自本网络的查询，或从本网络连不上12306。"; changed "…应答方式已改变…";
// cancelled "查询已取消。". Empty for kAnswered.
std::string TicketingMessage(TicketingStatus status, std::chrono::seconds retryAfter = std::chrono::seconds(60));

struct TicketingSessionOptions {
  std::string host = std::string(kTicketingHost);
  // Time limits and size limit of each request; the session adds its
  // headers and cookies and uses its own cancel flag.
  FetchOptions fetch;
  std::chrono::milliseconds firstPagePause{3000};  // query page to first query
  std::chrono::milliseconds queryGap{3000};        // between two queries at the least
  std::chrono::seconds firstBackOff{60};           // after a refusal; doubled for each further one
  std::chrono::seconds longestBackOff{960};
};

class TicketingSession {
 public:
  explicit TicketingSession(TicketingSessionOptions options, SessionClock& clock = SteadySessionClock());
  TicketingSession(const TicketingSession&) = delete;
  TicketingSession& operator=(const TicketingSession&) = delete;

  // The service's station list (station_name.js, at the address the query
  // page names), fetched once per session. Null when it cannot be had;
  // `failure` (may be null) then says why.
  const StationDirectory* Stations(TicketingOutcome* failure = nullptr);

  // The remaining tickets from `fromCode` to `toCode` (telegraph codes) on
  // `date` ("yyyy-MM-dd"), read into `results` (ReadRemainingTickets, with
  // the station list's names when it is at hand). count is the number of
  // rows. `results` is changed only when the service answered.
  TicketingOutcome QueryTickets(std::string_view date, std::string_view fromCode, std::string_view toCode,
                                ResultSet& results);

  // The stop list of the online row `row` on `date` ("yyyy-MM-dd"), read
  // into `stops` (ReadTrainStops); count is the number of stops.
  TicketingOutcome QueryStops(const ResultRow& row, std::string_view date, StopTable& stops);

  // The fares of the online rows among the first resultCount rows of
  // `results`: from the last remaining-ticket answer of the same date where
  // it gave them, else asked row by row (ReadRowFares). count is the number
  // of rows whose fares were written; a refusal stops the walk.
  TicketingOutcome QueryFares(ResultSet& results, std::string_view date);

  // The trains of the last remaining-ticket answer read by index, with
  // their fares.
  const std::vector<TrainOffer>& Offers() const { return offers_; }

  // Ends the running call and its waits as soon as it can (kCancelled).
  void Cancel() { cancel_ = true; }

 private:
  enum class Kind { kPage, kQuery };

  // One request to the host; a page follows redirects on the same host
  // (not to the error page), a query follows none.
  FetchResult Get(const std::string& pathAndQuery, Kind kind, const std::optional<std::string>& post = {});
  // The query page, once per session (again after Restart, with no cookies).
  TicketingOutcome Start();
  TicketingOutcome Restart();
  TicketingOutcome LoadStations();
  // Waits for the query's turn; false when cancelled.
  bool Pace();
  // A query in its turn after the query page; a redirect to the error page
  // is met once by loading the query page again. The answer of a request
  // that went through (status 2xx), or what stopped it.
  std::variant<FetchResult, TicketingOutcome> Ask(const std::string& pathAndQuery);
  // A refusal starts or lengthens the back-off; other failures do not.
  TicketingOutcome Refused(TicketingStatus status);
  TicketingOutcome Failed(TicketingStatus status) const;
  // The last refusal while its back-off lasts.
  std::optional<TicketingOutcome> HeldBack();
  std::string Referer() const;

  TicketingSessionOptions options_;
  SessionClock& clock_;
  std::mutex call_;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<CookieJar> cookies_;
  bool started_ = false;
  std::string queryPath_ = "leftTicket/query";
  std::string stationListPath_ = "/otn/resources/js/framework/station_name.js";
  std::optional<StationDirectory> stations_;
  SessionClock::TimePoint nextQuery_{};
  SessionClock::TimePoint refusedUntil_{};
  TicketingStatus lastRefusal_ = TicketingStatus::kThrottled;
  int refusals_ = 0;
  std::vector<TrainOffer> offers_;
  std::string offersDate_;
};

}  // namespace tt
