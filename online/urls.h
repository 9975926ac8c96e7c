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

// A local date and time for the "time" value of the vendor's addresses,
// "yyyy-MM-ddTHH:mm:ss". The servers only need it to change between calls;
// it holds no blank, so it can go into an address unencoded.
std::string RequestTimeText(const std::tm& local);

// The vendor's station-code lookup for a journey from `fromGbk` to `toGbk`
// (station names as GBK bytes, encoded here).
std::string StationCodeLookupUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                                 std::string_view timeText);

// The ticketing service's two remaining-ticket endpoints; date "yyyy-MM-dd",
// three-letter station codes (from the vendor's answer: percent-encoded
// here like the date).
std::string RemainingTicketsUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                std::string_view toCode);
std::string RemainingTicketsSecondUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                      std::string_view toCode);

// A train's stop list; `stopArgs` is field 19 of an online row, decoded: a
// query string whose values the scanner has percent-encoded. The date is
// encoded here.
std::string TrainStopsUrl(const OnlineHosts& hosts, std::string_view stopArgs, std::string_view date);

// The fares of one online row; `fareArgs` is field 18 of the row, decoded
// (values encoded like those of field 19).
std::string RowFaresUrl(const OnlineHosts& hosts, std::string_view fareArgs, std::string_view date);

// The ticketing service's login page, opened in the user's browser.
std::string TicketingLoginUrl(const OnlineHosts& hosts);

// The partner booking page for a journey: `ymd` "yyyy-mm-dd", `mmss` the
// current month and second as two digits each. Every value is
// percent-encoded (UrlEncode), the station names and the train code as the
// bytes given.
std::string BookingUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to, std::string_view code,
                       std::string_view ymd, std::string_view mmss);

}  // namespace tt
