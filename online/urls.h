// Where the online operations go: the hosts in one place, the query-value
// encoding and the request addresses.
#pragma once

#include <ctime>
#include <optional>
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

// The server of a setting that points the program at another host (for
// tests): "http://" or "https://" and a host name with an optional port, a
// trailing "/" allowed; nothing else. An empty value (blanks aside) gives
// `fallback`; any other value gives nothing.
std::optional<std::string> HostFromSetting(std::string_view value, std::string_view fallback);

// Percent-encodes `bytes` for a query value, byte by byte: A-Z, a-z, 0-9 and
// * @ . _ - $ ! ' ( ) stay; a blank becomes "+"; every other byte (so both
// bytes of a GBK character) becomes "%" and two lowercase hex digits.
std::string UrlEncode(std::string_view bytes);

// Whether `address` is a web address: "http://" or "https://" (the scheme
// in either case; only "https://" with `httpsOnly`), a host right after it
// (not "/" or "\\"), and no blank or control character anywhere.
bool IsWebAddress(std::string_view address, bool httpsOnly = false);

// Whether two web addresses have the same origin: scheme, host (both in
// either case) and port (80 and 443 when not written). False when either is
// no web address (IsWebAddress), names a user before its host
// ("https://www.example@other.example/") or has a backslash before its path.
bool SameOrigin(std::string_view a, std::string_view b);

// The address handed to the desktop's opener (the user's browser), in
// fully encoded form: blanks at both ends dropped, then every byte that may
// not stand in an address as it is (a blank, a control character, a byte
// from 0x80 up, one of " < > \\ ^ ` { | }, a "%" not followed by two
// hexadecimal digits) written as "%" and two upper-case hexadecimal digits;
// everything else, an existing "%xx" included, stays. Nothing for an
// address that is not http or https with a host.
std::optional<std::string> OpenerAddress(std::string_view addressUtf8);

// The ticketing service's requests, as paths from its host: the remaining
// tickets between two telegraph codes on `date` ("yyyy-MM-dd") after the
// query address the service announced (`queryPath`, "leftTicket/queryG" and
// the like); a train's stop list, `stopArgs` being field 19 of an online row,
// decoded (a query string whose values the reader has percent-encoded); the
// fares of one online row, `fareArgs` its field 18, decoded. The values
// given here are percent-encoded.
std::string RemainingTicketsPath(std::string_view queryPath, std::string_view date, std::string_view fromCode,
                                 std::string_view toCode);
std::string TrainStopsPath(std::string_view stopArgs, std::string_view date);
std::string RowFaresPath(std::string_view fareArgs, std::string_view date);

// The ticketing service's login page, opened in the user's browser.
std::string TicketingLoginUrl(const OnlineHosts& hosts);

// The partner booking page for a journey: `ymd` "yyyy-mm-dd", `mmss` the
// current month and second as two digits each. Every value is
// percent-encoded (UrlEncode), the station names and the train code as the
// bytes given.
std::string BookingUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to, std::string_view code,
                       std::string_view ymd, std::string_view mmss);

}  // namespace tt
