/*
 * Carries out the session. Every public call takes call_, clears the cancel flag, answers at once
 * from HeldBack while a back-off lasts, and loads the query page through Start before it queries.
 * Ask paces each query with the clock, sends it through Get and turns the HTTP status into a
 * TicketingStatus; after a redirect to the error page it restarts the session once and asks again.
 * Refused raises refusals_ and sets refusedUntil_, and a readable answer resets refusals_ to zero.
 * The learnt query path, the station list and the last offers with their date stay in the session
 * for later calls.
 */
#include "ticketing_session.h"

#include <algorithm>
#include <thread>

#include "online/urls.h"
#include "timetable/gbk.h"
#include "timetable/json.h"
#include "timetable/model.h"

namespace tt {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kQueryPage = "/otn/leftTicket/init";
constexpr std::string_view kLoginConf = "/otn/login/conf";
// Matched as a substring of a redirect target: Get does not follow a redirect that contains it,
// and Ask restarts the session when it sees one.
constexpr std::string_view kErrorPage = "error.html";
// Same-host redirects a page may take before it counts as a refusal.
constexpr int kMaxPageRedirects = 5;

class SteadyClock final : public SessionClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  // Sleeps in steps of at most 50 ms, so a cancel is noticed within that time. A zero or negative
  // `d` returns true on the first check unless the flag is already set.
  bool Wait(milliseconds d, const std::atomic<bool>* cancel) override {
    const TimePoint until = Now() + d;
    for (;;) {
      if (cancel && cancel->load()) return false;
      const TimePoint now = Now();
      if (now >= until) return true;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, milliseconds(50)));
    }
  }
};

// Every 3xx counts, 304 included. Requests are sent with redirects off, so any of these reaches
// StatusOf.
bool IsRedirect(long status) { return status >= 300 && status < 400; }

bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "leftTicket/queryG" and the like: the only addresses the session asks
// for remaining tickets.
bool IsQueryPath(std::string_view path) {
  constexpr std::string_view kPrefix = "leftTicket/";
  // After "leftTicket/" there must be 1 to 32 letters or digits. "leftTicket/queryZ" passes;
  // "leftTicket/", or anything with "?", "/" or "." after the prefix, fails. A learnt address
  // therefore cannot carry a query string or point elsewhere.
  if (!path.starts_with(kPrefix) || path.size() == kPrefix.size() || path.size() > kPrefix.size() + 32) return false;
  return std::all_of(path.begin() + static_cast<std::ptrdiff_t>(kPrefix.size()), path.end(), IsWordChar);
}

// The text in quotes after `name` and an "=" in a page's script:
// var CLeftTicketUrl = 'leftTicket/queryG';
std::string AssignedText(std::string_view page, std::string_view name) {
  // Only the first occurrence of `name` is looked at. Between it and the opening quote only
  // spaces, tabs and "=" may stand, so "CLeftTicketUrl = 'x'" gives "x", and anything else gives
  // an empty text.
  std::size_t at = page.find(name);
  if (at == std::string_view::npos) return {};
  at += name.size();
  while (at < page.size() && (page[at] == ' ' || page[at] == '=' || page[at] == '\t')) ++at;
  if (at >= page.size() || (page[at] != '\'' && page[at] != '"')) return {};
  const char quote = page[at];
  const std::size_t end = page.find(quote, at + 1);
  if (end == std::string_view::npos) return {};
  return std::string(page.substr(at + 1, end - at - 1));
}

// The address of the station list in the page's script element, when it
// is a path on the same host.
std::string StationListPath(std::string_view page) {
  const std::size_t at = page.find("station_name.js");
  if (at == std::string_view::npos) return {};
  // These are the quotes around the script's address: the last quote before the name and the first
  // quote after it.
  const std::size_t open = page.find_last_of("\"'", at);
  const std::size_t close = page.find_first_of("\"'", at);
  if (open == std::string_view::npos || close == std::string_view::npos || at - open > 200) return {};
  const std::string_view path = page.substr(open + 1, close - open - 1);
  // Only a path on the host is kept, because Get puts options_.host in front of it. "//other/…"
  // and full addresses are refused.
  if (!path.starts_with('/') || path.starts_with("//")) return {};
  for (char c : path)
    if (static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '\\') return {};
  return std::string(path);
}

// "queryUrl" of the answer of /otn/login/conf.
std::string ConfQueryPath(std::string_view answer) {
  try {
    // Malformed JSON throws JsonError and yields an empty text, which IsQueryPath then refuses in
    // Start.
    const JsonValue root = ParseJson(TrimBlanks(answer));
    const JsonValue* data = root.Find("data");
    const JsonValue* url = data ? data->Find("queryUrl") : nullptr;
    return url && url->IsString() ? url->Text() : std::string();
  } catch (const JsonError&) {
    return {};
  }
}

// What a finished request says of itself, before its body is read.
std::optional<TicketingStatus> StatusOf(const FetchResult& answer) {
  // The order of checks matters. A status of 0 means no answer. 3xx and 403 mean blocked. 429 and
  // 5xx mean throttled. Any other 4xx means changed. Anything else returns nothing, so the caller
  // goes on to read the body.
  if (answer.status == 0) return TicketingStatus::kNoAnswer;
  if (IsRedirect(answer.status) || answer.status == 403) return TicketingStatus::kBlocked;
  if (answer.status == 429 || answer.status >= 500) return TicketingStatus::kThrottled;
  if (answer.status >= 400) return TicketingStatus::kChanged;
  return std::nullopt;
}

// What an answer's shape says when it is no answer.
std::optional<TicketingStatus> StatusOf(TicketAnswerShape shape) {
  switch (shape) {
    case TicketAnswerShape::kBusy: return TicketingStatus::kThrottled;
    case TicketAnswerShape::kErrorPage: return TicketingStatus::kBlocked;
    case TicketAnswerShape::kIllegal:
    case TicketAnswerShape::kWrongAddress: return TicketingStatus::kChanged;
    case TicketAnswerShape::kEmpty: return TicketingStatus::kNoAnswer;
    // Shapes not listed above, such as kRows and kNamedKeys, give no failure.
    default: return std::nullopt;
  }
}

}  // namespace

SessionClock& SteadySessionClock() {
  // A function-local static, made on first use and shared by every session that takes the default
  // clock.
  static SteadyClock clock;
  return clock;
}

std::optional<std::string> TicketingHostFromSetting(std::string_view value) {
  return HostFromSetting(value, kTicketingHost);
}

std::string TicketingMessage(TicketingStatus status, seconds retryAfter) {
  switch (status) {
    case TicketingStatus::kAnswered: return {};
    case TicketingStatus::kThrottled: {
      // Rounds up to whole minutes, with at least 1: 61 s gives 2, 120 s gives 2, and 0 s gives 1.
      const long long minutes = std::max<long long>(1, (retryAfter.count() + 59) / 60);
      return Utf8ToGbkLossy("12306暂时拒绝了查询（查询太频繁），请" + std::to_string(minutes) + "分钟后再试。");
    }
    case TicketingStatus::kNoAnswer:
    case TicketingStatus::kBlocked: return Utf8ToGbkLossy("12306拒绝了来自本网络的查询，或从本网络连不上12306。");
    case TicketingStatus::kChanged: return Utf8ToGbkLossy("12306的应答方式已改变，本程序暂时读不出结果。");
    case TicketingStatus::kCancelled: return Utf8ToGbkLossy("查询已取消。");
  }
  return {};
}

TicketingSession::TicketingSession(TicketingSessionOptions options, SessionClock& clock)
    : options_(std::move(options)), clock_(clock), cookies_(std::make_unique<CookieJar>()) {}

std::string TicketingSession::Referer() const { return options_.host + std::string(kQueryPage); }

FetchResult TicketingSession::Get(const std::string& pathAndQuery, Kind kind, const std::optional<std::string>& post) {
  // Each request starts from a copy of the configured options. The session's cancel flag, cookies
  // and headers are added to that copy, and redirects are left to the loop below.
  FetchOptions o = options_.fetch;
  o.cancel = &cancel_;
  o.cookies = cookies_.get();
  o.followRedirects = false;
  o.postFields = post;
  if (kind == Kind::kPage) {
    o.headers = {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
                 "Accept-Language: zh-CN,zh;q=0.9"};
  } else {
    o.headers = {"Accept: */*", "Accept-Language: zh-CN,zh;q=0.9", "X-Requested-With: XMLHttpRequest",
                 "Referer: " + Referer(), "If-Modified-Since: 0", "Cache-Control: no-cache"};
  }
  FetchResult answer = FetchUrl(options_.host + pathAndQuery, o);
  // A page may move on the same host; the error page is not followed.
  for (int i = 0; kind == Kind::kPage && i < kMaxPageRedirects && IsRedirect(answer.status) &&
                  answer.redirect.starts_with(options_.host + "/") &&
                  answer.redirect.find(kErrorPage) == std::string::npos;
       ++i)
    answer = FetchUrl(answer.redirect, o);
  return answer;
}

// Leaves the back-off state untouched.
TicketingOutcome TicketingSession::Failed(TicketingStatus status) const {
  TicketingOutcome out;
  out.status = status;
  out.message = TicketingMessage(status);
  return out;
}

TicketingOutcome TicketingSession::Refused(TicketingStatus status) {
  // Only throttled and blocked start a back-off; kNoAnswer, kChanged and kCancelled are just
  // reported.
  if (status != TicketingStatus::kThrottled && status != TicketingStatus::kBlocked) return Failed(status);
  ++refusals_;
  seconds backOff = options_.firstBackOff;
  // The back-off doubles for each refusal before this one, stopping once it reaches the cap. With
  // the defaults, refusals 1 to 5 wait 60, 120, 240, 480 and 960 s, and every later one waits 960
  // s. Stopping at the cap keeps the doubling from overflowing, and min trims any overshoot.
  for (int i = 1; i < refusals_ && backOff < options_.longestBackOff; ++i) backOff *= 2;
  backOff = std::min(backOff, options_.longestBackOff);
  refusedUntil_ = clock_.Now() + backOff;
  lastRefusal_ = status;
  TicketingOutcome out;
  out.status = status;
  out.message = TicketingMessage(status, backOff);
  return out;
}

std::optional<TicketingOutcome> TicketingSession::HeldBack() {
  const SessionClock::TimePoint now = clock_.Now();
  if (now >= refusedUntil_) return std::nullopt;
  TicketingOutcome out;
  out.status = lastRefusal_;
  // The remaining time is rounded up. With 90.2 s left the message is given 91 s, which
  // TicketingMessage shows as 2 minutes.
  out.message = TicketingMessage(lastRefusal_, std::chrono::ceil<seconds>(refusedUntil_ - now));
  return out;
}

TicketingOutcome TicketingSession::Start() {
  TicketingOutcome ok;
  ok.status = TicketingStatus::kAnswered;
  if (started_) return ok;
  const FetchResult page = Get(std::string(kQueryPage), Kind::kPage);
  // Cancel is checked before the status, so a cancelled fetch reports kCancelled and not
  // kNoAnswer.
  if (cancel_) return Failed(TicketingStatus::kCancelled);
  if (std::optional<TicketingStatus> status = StatusOf(page)) return Refused(*status);
  const TicketAnswerShape shape = AnswerShape(page.body);
  // Only a busy or empty page stops the start. An empty page gives kNoAnswer, which Refused
  // reports without a back-off.
  if (shape == TicketAnswerShape::kBusy || shape == TicketAnswerShape::kEmpty) return Refused(*StatusOf(shape));
  if (const std::string path = AssignedText(page.body, "CLeftTicketUrl"); IsQueryPath(path)) {
    queryPath_ = path;
  } else {
    // The page no longer names it; the page's configuration does.
    const FetchResult conf = Get(std::string(kLoginConf), Kind::kQuery, std::string());
    if (const std::string confPath = ConfQueryPath(conf.body); IsQueryPath(confPath)) queryPath_ = confPath;
  }
  // Without an address on the page, the earlier or default list path stays.
  if (const std::string list = StationListPath(page.body); !list.empty()) stationListPath_ = list;
  started_ = true;
  // max keeps a turn that is already later than this one, so the first query never comes sooner
  // than firstPagePause after the page.
  nextQuery_ = std::max(nextQuery_, clock_.Now() + options_.firstPagePause);
  return ok;
}

TicketingOutcome TicketingSession::Restart() {
  // Without cookies, the reloaded page starts a fresh session with the service.
  cookies_->Clear();
  started_ = false;
  return Start();
}

bool TicketingSession::Pace() {
  const SessionClock::TimePoint now = clock_.Now();
  if (now < nextQuery_ &&
      !clock_.Wait(std::chrono::ceil<milliseconds>(nextQuery_ - now), &cancel_))
    return false;
  // The next turn is counted from the end of the wait, so queries are at least queryGap apart. The
  // return value also catches a Cancel that came during the wait.
  nextQuery_ = clock_.Now() + options_.queryGap;
  return !cancel_;
}

const StationDirectory* TicketingSession::Stations(TicketingOutcome* failure) {
  std::lock_guard<std::mutex> lock(call_);
  // Each public call clears the flag, so a Cancel aimed at an earlier call does not stop this one.
  cancel_ = false;
  TicketingOutcome out = LoadStations();
  if (failure) *failure = out;
  return stations_ ? &*stations_ : nullptr;
}

TicketingOutcome TicketingSession::LoadStations() {
  TicketingOutcome ok;
  ok.status = TicketingStatus::kAnswered;
  if (stations_) return ok;
  if (auto held = HeldBack()) return *held;
  const TicketingOutcome start = Start();
  if (!start.Answered()) return start;
  const FetchResult list = Get(stationListPath_, Kind::kPage);
  if (cancel_) return Failed(TicketingStatus::kCancelled);
  // Failures of the station list go through Failed, so they never start a back-off.
  if (std::optional<TicketingStatus> status = StatusOf(list)) return Failed(*status);
  StationDirectory d = StationDirectory::FromScript(list.body);
  // An empty directory is explained by the body's shape where it names a failure, and as kChanged
  // otherwise.
  if (d.Empty()) return Failed(StatusOf(AnswerShape(list.body)).value_or(TicketingStatus::kChanged));
  stations_ = std::move(d);
  ok.count = static_cast<int>(stations_->Size());
  return ok;
}

std::variant<FetchResult, TicketingOutcome> TicketingSession::Ask(const std::string& pathAndQuery) {
  if (auto held = HeldBack()) return *held;
  const TicketingOutcome start = Start();
  if (!start.Answered()) return start;
  // Runs at most twice. After a restart, Pace waits again, and a second redirect to the error page
  // reaches StatusOf as kBlocked.
  for (bool restarted = false;; restarted = true) {
    if (!Pace()) return Failed(TicketingStatus::kCancelled);
    FetchResult answer = Get(pathAndQuery, Kind::kQuery);
    // Sent back to the error page: the cookies may have gone stale. Once,
    // the query page is loaded again.
    if (!restarted && !cancel_ && IsRedirect(answer.status) && answer.redirect.find(kErrorPage) != std::string::npos) {
      const TicketingOutcome again = Restart();
      if (!again.Answered()) return again;
      continue;
    }
    if (cancel_) return Failed(TicketingStatus::kCancelled);
    if (std::optional<TicketingStatus> status = StatusOf(answer)) return Refused(*status);
    return answer;
  }
}

TicketingOutcome TicketingSession::QueryTickets(std::string_view date, std::string_view fromCode,
                                                std::string_view toCode, ResultSet& results) {
  std::lock_guard<std::mutex> lock(call_);
  cancel_ = false;
  if (auto held = HeldBack()) return *held;
  const TicketingOutcome start = Start();
  if (!start.Answered()) return start;
  // The station list names the trains' origins and termini; without it
  // they show as codes.
  LoadStations();
  for (bool moved = false;; moved = true) {
    auto asked = Ask(RemainingTicketsPath(queryPath_, date, fromCode, toCode));
    if (auto* failure = std::get_if<TicketingOutcome>(&asked)) return *failure;
    const FetchResult& answer = std::get<FetchResult>(asked);
    TicketReading reading = ReadRemainingTickets(answer.body, results, stations_ ? &*stations_ : nullptr);
    // The address named by a kWrongAddress answer is tried once if it passes IsQueryPath. It stays
    // in queryPath_ for later queries.
    if (reading.shape == TicketAnswerShape::kWrongAddress && !moved && IsQueryPath(reading.address)) {
      queryPath_ = reading.address;
      continue;
    }
    if (reading.shape != TicketAnswerShape::kRows && reading.shape != TicketAnswerShape::kNamedKeys)
      return Refused(StatusOf(reading.shape).value_or(TicketingStatus::kChanged));
    // A readable answer resets the count, so the next refusal backs off from firstBackOff again.
    refusals_ = 0;
    offers_ = std::move(reading.offers);
    // QueryFares reuses the offers only for this date.
    offersDate_ = std::string(date);
    TicketingOutcome out;
    out.status = TicketingStatus::kAnswered;
    out.count = reading.rows;
    return out;
  }
}

TicketingOutcome TicketingSession::QueryStops(const ResultRow& row, std::string_view date, StopTable& stops) {
  std::lock_guard<std::mutex> lock(call_);
  cancel_ = false;
  auto asked = Ask(TrainStopsPath(DecodeStoredText(row[kFieldOnline3]), date));
  if (auto* failure = std::get_if<TicketingOutcome>(&asked)) return *failure;
  const FetchResult& answer = std::get<FetchResult>(asked);
  TicketingOutcome out;
  out.count = ReadTrainStops(answer.body, stops);
  // Finding no stops is a refusal only when the body's shape names one. Otherwise the call reports
  // kAnswered with a count of 0.
  if (out.count == 0)
    if (std::optional<TicketingStatus> status = StatusOf(AnswerShape(answer.body))) return Refused(*status);
  refusals_ = 0;
  out.status = TicketingStatus::kAnswered;
  return out;
}

TicketingOutcome TicketingSession::QueryFares(ResultSet& results, std::string_view date) {
  std::lock_guard<std::mutex> lock(call_);
  cancel_ = false;
  TicketingOutcome out;
  out.status = TicketingStatus::kAnswered;
  // Stays within the rows present; a zero or negative resultCount walks no row.
  const int n = std::min(results.resultCount, static_cast<int>(results.rows.size()));
  for (int i = 0; i < n; ++i) {
    ResultRow& row = results.rows[static_cast<std::size_t>(i)];
    // Rows without this field are not online rows and are skipped.
    if (DecodeStoredText(row[kFieldOnline1]).empty()) continue;
    if (date == offersDate_) {
      const TrainOffer* offer = FindOffer(offers_, row);
      // If the cached offers lack this row or its prices cannot be written, the row is asked for
      // on its own.
      if (offer && WriteFareCells(offer->Prices(), row)) {
        ++out.count;
        continue;
      }
    }
    auto asked = Ask(RowFaresPath(DecodeStoredText(row[kFieldOnline2]), date));
    if (auto* failure = std::get_if<TicketingOutcome>(&asked)) {
      // A failure still reports how many rows already got their fares.
      failure->count = out.count;
      return *failure;
    }
    const FetchResult& answer = std::get<FetchResult>(asked);
    if (ReadRowFares(answer.body, row)) {
      ++out.count;
      refusals_ = 0;
    } else if (std::optional<TicketingStatus> status = StatusOf(AnswerShape(answer.body))) {
      TicketingOutcome refused = Refused(*status);
      refused.count = out.count;
      return refused;
    }
  }
  return out;
}

}  // namespace tt
