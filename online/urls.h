// Where the online operations go: the hosts in one place, the query-value
// encoding and the request addresses.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tt {

// Scheme and host (and port, if any) of every server the program talks to,
// without a trailing slash. Tests point them at a server on loopback.
struct OnlineHosts {
  std::string ticketing = "https://kyfw.12306.cn";  // national ticketing service
  std::string vendor = "https://www.wexur.org";     // station codes, pages, update, notices
  std::string partner = "https://www.wexur.org";    // partner booking site
};

// Percent-encodes `bytes` for a query value, byte by byte: A-Z, a-z, 0-9 and
// * @ . _ - $ ! ' ( ) stay; a blank becomes "+"; every other byte (so both
// bytes of a GBK character) becomes "%" and two lowercase hex digits.
std::string UrlEncode(std::string_view bytes);

// A local date and time for the "time" value of the vendor's addresses,
// "yyyy-MM-ddTHH:mm:ss". The servers only need it to change between calls;
// it holds no blank, so it can go into an address unencoded.
std::string RequestTimeText(const std::tm& local);

// The vendor's station-code lookup for a journey from `fromGbk` to `toGbk`
// (station names as GBK bytes, encoded here).
std::string StationCodeLookupUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                                 std::string_view timeText);

// The vendor's advertising page for a journey; the names go in as given,
// unencoded.
std::string AdvertUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to,
                      std::string_view timeText);

// The ticketing service's two remaining-ticket endpoints; date "yyyy-MM-dd",
// three-letter station codes.
std::string RemainingTicketsUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                std::string_view toCode);
std::string RemainingTicketsSecondUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                      std::string_view toCode);

// A train's stop list; `stopArgs` is field 19 of an online row, decoded.
std::string TrainStopsUrl(const OnlineHosts& hosts, std::string_view stopArgs, std::string_view date);

// The fares of one online row; `fareArgs` is field 18 of the row, decoded.
std::string RowFaresUrl(const OnlineHosts& hosts, std::string_view fareArgs, std::string_view date);

// The ticketing service's login page, opened in the user's browser.
std::string TicketingLoginUrl(const OnlineHosts& hosts);

// The partner booking page for a journey: `ymd` "yyyy-mm-dd", `mmss` the
// current month and second as two digits each. The texts go in as given,
// unencoded.
std::string BookingUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to, std::string_view code,
                       std::string_view ymd, std::string_view mmss);

}  // namespace tt
