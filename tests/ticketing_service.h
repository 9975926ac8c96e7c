// A stand-in for the ticketing service on loopback, for the session's tests
// and the command line's: the query page with its cookies, the station list,
// and at each query address the answers a test gives it (captures of
// tests/fixtures/online-current, mostly). Queries without the query page's
// cookies are sent to the error page, as the service does.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "online_current.h"

namespace testutil {

// The query page as far as the session reads it. Written here: no capture
// holds the page's body.
inline std::string QueryPage(const std::string& queryPath = "leftTicket/queryG") {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>车票查询 | 客运服务 | 铁路客户服务中心</title>\n"
      "<script type=\"text/javascript\" src=\"/otn/resources/js/framework/station_name.js?station_version=1.9369\">"
      "</script>\n<script type=\"text/javascript\">\n";
  if (!queryPath.empty()) page += "var CLeftTicketUrl = '" + queryPath + "';\n";
  return page + "var isShowWZ = 'Y';\n</script></head><body></body></html>\n";
}

// The service's busy page, as clients quote its text. Written here: no
// capture holds it.
inline std::string BusyPage() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
         "<div class=\"err_text\">网络可能存在问题，请您重试一下！</div></body></html>";
}

using loopback::Redirect;

inline loopback::Reply Status(int status, const std::string& reason, const std::string& body = {}) {
  return loopback::Page(body, status, reason);
}

class FakeTicketingService {
 public:
  struct Seen {
    std::string target;
    std::string head;
    long long atMs = 0;  // the session's clock when the request came
  };

  // `clockMs`: the session's clock, read when a request comes (may be null).
  explicit FakeTicketingService(const std::atomic<long long>* clockMs = nullptr) : clockMs_(clockMs) {
    answers_["/otn/leftTicket/init"] = {loopback::Page(QueryPage())};
    answers_["/otn/resources/js/framework/station_name.js"] = {loopback::Page(Capture("station_name_2026-02-11.js"))};
  }

  // The answers at `path`, in turn; the last one again and again.
  void Serve(const std::string& path, std::vector<loopback::Reply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(replies);
    served_[path] = 0;
  }

  // The cookies each visit of the query page sets, in turn (the last again
  // and again); "" sets none. A query must bring the latest visit's.
  void SetPageCookies(std::vector<std::string> cookies) {
    std::lock_guard<std::mutex> lock(mutex_);
    pageCookies_ = std::move(cookies);
  }

  loopback::Reply Answer(const loopback::Request& r) {
    const std::string path = r.target.substr(0, r.target.find('?'));
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back({r.target, r.head, clockMs_ ? clockMs_->load() : 0});
    if (path == "/otn/leftTicket/init") {
      const std::string& cookies = pageCookies_[std::min(pageVisits_++, pageCookies_.size() - 1)];
      current_ = cookies;
      return WithCookies(Next(path), cookies);
    }
    const bool query = path.starts_with("/otn/leftTicket/query") || path.starts_with("/otn/czxx/");
    if (query && (current_.empty() || !Brings(r.head, current_))) return Redirect("/otn/view/error.html");
    if (answers_.find(path) == answers_.end()) return loopback::Page("<html>no such page</html>", 404, "Not Found");
    return Next(path);
  }

  std::vector<Seen> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  // The targets asked, without the query page and the station list when
  // `queriesOnly`.
  std::vector<std::string> Targets(bool queriesOnly = false) const {
    std::vector<std::string> out;
    for (const auto& s : Requests())
      if (!queriesOnly || s.target.starts_with("/otn/leftTicket/query") || s.target.starts_with("/otn/czxx/"))
        out.push_back(s.target);
    return out;
  }

 private:
  loopback::Reply Next(const std::string& path) {
    std::vector<loopback::Reply>& list = answers_[path];
    std::size_t& n = served_[path];
    return list[std::min(n++, list.size() - 1)];
  }

  // The reply with "Set-Cookie" lines for each "name=value" of `cookies`.
  static loopback::Reply WithCookies(loopback::Reply reply, const std::string& cookies) {
    if (cookies.empty() || reply.empty()) return reply;
    std::string lines;
    std::size_t at = 0;
    while (at < cookies.size()) {
      std::size_t end = cookies.find("; ", at);
      if (end == std::string::npos) end = cookies.size();
      lines += "Set-Cookie: " + cookies.substr(at, end - at) + "; Path=/\r\n";
      at = end + 2;
    }
    std::string& head = reply.front().bytes;
    head.insert(head.find("\r\n") + 2, lines);
    return reply;
  }

  // Whether the request's Cookie header holds every cookie of `cookies`.
  static bool Brings(const std::string& head, const std::string& cookies) {
    const std::size_t at = head.find("\r\nCookie: ");
    if (at == std::string::npos) return false;
    const std::string line = head.substr(at + 10, head.find("\r\n", at + 2) - at - 10);
    std::size_t from = 0;
    while (from < cookies.size()) {
      std::size_t end = cookies.find("; ", from);
      if (end == std::string::npos) end = cookies.size();
      if (line.find(cookies.substr(from, end - from)) == std::string::npos) return false;
      from = end + 2;
    }
    return true;
  }

  const std::atomic<long long>* clockMs_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<loopback::Reply>> answers_;
  std::vector<std::string> pageCookies_ = {"JSESSIONID=5E1A0C7D; route=9036359bb8a8a461c164a04f8f50b252; "
                                           "BIGipServerotn=1944584714.64545.0000"};
  std::vector<Seen> seen_;
  std::map<std::string, std::size_t> served_;
  std::size_t pageVisits_ = 0;
  std::string current_;
};

}  // namespace testutil
