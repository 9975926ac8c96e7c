/*
 * Percent-encodes query values, checks and compares web addresses, prepares addresses for the
 * desktop opener and joins the request addresses for each host. WebSchemeLength is the common
 * first test: IsWebAddress, OriginOf and OpenerAddress all start from it. SameOrigin compares the
 * scheme, host and port that OriginOf splits out. The request builders run their values through
 * UrlEncode and glue the pieces with Join, which sizes the string once.
 */
#include "urls.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "timetable/records.h"

namespace tt {
namespace {

bool KeptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kKept = "*@._-$!'()";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i)
    if (Lower(s[i]) != lowerPrefix[i]) return false;
  return true;
}

// The length of the "http://" or "https://" that begins `address` (either
// case), when a host follows it; 0 otherwise.
std::size_t WebSchemeLength(std::string_view address, bool httpsOnly) {
  std::size_t n = 0;
  if (StartsWithNoCase(address, "https://")) n = 8;
  else if (!httpsOnly && StartsWithNoCase(address, "http://")) n = 7;
  if (n == 0 || address.size() == n || address[n] == '/' || address[n] == '\\') return 0;
  return n;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes that never stand in an address as they are.
bool NeedsEncodingInAddress(unsigned char c) {
  // Covers the blank, control characters, DEL and every byte from 0x80 up, which includes each
  // byte of a multibyte UTF-8 character.
  if (c <= 0x20 || c >= 0x7F) return true;
  constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  return kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

// Two origins are equal only when all three fields match: lower-cased scheme and host, and a port
// filled in with its default.
struct Origin {
  std::string scheme;
  std::string host;
  long port = 0;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> OriginOf(std::string_view address) {
  const std::size_t schemeLength = WebSchemeLength(address, false);
  if (schemeLength == 0 || !IsWebAddress(address)) return std::nullopt;
  Origin o;
  for (char c : address.substr(0, schemeLength - 3)) o.scheme += Lower(c);
  std::string_view authority = address.substr(schemeLength);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A user before the host, or a backslash that parsers read in different
  // ways, and the origin is not certain.
  if (authority.empty() || authority.find_first_of("@\\") != std::string_view::npos) return std::nullopt;
  std::string_view host = authority, port;
  // Bracketed hosts keep their brackets and take a port only from a ":" right after "]". Without
  // brackets, the last colon splits off the port.
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) o.host += Lower(c);
  if (port.empty()) {
    o.port = o.scheme == "https" ? 443 : 80;
  } else {
    if (port.size() > 5) return std::nullopt;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      o.port = o.port * 10 + (c - '0');
    }
    if (o.port < 1 || o.port > 65535) return std::nullopt;
  }
  return o;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::optional<std::string> HostFromSetting(std::string_view value, std::string_view fallback) {
  value = TrimBlanks(value);
  if (value.empty()) return std::string(fallback);
  std::string_view scheme;
  for (std::string_view s : {"https://", "http://"})
    if (value.starts_with(s)) scheme = s;
  if (scheme.empty()) return std::nullopt;
  std::string_view rest = value.substr(scheme.size());
  // Only one trailing slash is dropped; the name is everything before the first colon.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  const std::size_t colon = rest.find(':');
  const std::string_view name = rest.substr(0, colon);
  if (name.empty() || name.size() > 253) return std::nullopt;
  for (char c : name)
    if (!IsWordChar(c) && c != '.' && c != '-') return std::nullopt;
  if (colon != std::string_view::npos) {
    const std::string_view port = rest.substr(colon + 1);
    // The digit and length tests come first, so stoi sees one to five digits and cannot throw.
    if (!IsDigits(port) || port.size() > 5 || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
      return std::nullopt;
  }
  return std::string(scheme) + std::string(rest);
}

std::string UrlEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High nibble, then low nibble, in lower case: byte 0xB3 gives "%b3", "+" gives "%2b", and a
      // blank gives "+".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool IsWebAddress(std::string_view address, bool httpsOnly) {
  if (WebSchemeLength(address, httpsOnly) == 0) return false;
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool SameOrigin(std::string_view a, std::string_view b) {
  const auto x = OriginOf(a), y = OriginOf(b);
  // An address OriginOf cannot read makes the answer false, even for two identical texts.
  return x && y && *x == *y;
}

std::optional<std::string> OpenerAddress(std::string_view addressUtf8) {
  while (!addressUtf8.empty() && static_cast<unsigned char>(addressUtf8.front()) <= 0x20) addressUtf8.remove_prefix(1);
  while (!addressUtf8.empty() && static_cast<unsigned char>(addressUtf8.back()) <= 0x20) addressUtf8.remove_suffix(1);
  // Only the scheme and host are checked here, not IsWebAddress, so blanks inside the address are
  // kept and encoded below.
  if (WebSchemeLength(addressUtf8, false) == 0) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(addressUtf8.size() * 3);
  for (std::size_t i = 0; i < addressUtf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(addressUtf8[i]);
    const bool escape = c == '%' && i + 2 < addressUtf8.size() && IsHexDigit(addressUtf8[i + 1]) &&
                        IsHexDigit(addressUtf8[i + 2]);
    if (!escape && (NeedsEncodingInAddress(c) || c == '%')) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string RemainingTicketsPath(std::string_view queryPath, std::string_view date, std::string_view fromCode,
                                 std::string_view toCode) {
  // queryPath goes in as given; only the date and the two codes are encoded.
  return Join({"/otn/", queryPath, "?leftTicketDTO.train_date=", UrlEncode(date),
               "&leftTicketDTO.from_station=", UrlEncode(fromCode), "&leftTicketDTO.to_station=", UrlEncode(toCode),
               "&purpose_codes=ADULT"});
}

std::string TrainStopsPath(std::string_view stopArgs, std::string_view date) {
  // stopArgs is already a query string and goes in unencoded; RowFaresPath treats fareArgs the
  // same way.
  return Join({"/otn/czxx/queryByTrainNo?", stopArgs, "&depart_date=", UrlEncode(date)});
}

std::string RowFaresPath(std::string_view fareArgs, std::string_view date) {
  return Join({"/otn/leftTicket/queryTicketPrice?", fareArgs, "&train_date=", UrlEncode(date)});
}

std::string TicketingLoginUrl(const OnlineHosts& hosts) { return Join({hosts.ticketing, "/otn/login/init"}); }

std::string BookingUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to, std::string_view code,
                       std::string_view ymd, std::string_view mmss) {
  // All five values are encoded byte by byte, so GBK station names go out as "%xx" pairs with
  // lower-case digits.
  return Join({hosts.partner, "/buy_now.php?from=", UrlEncode(from), "&to=", UrlEncode(to), "&checi=", UrlEncode(code),
               "&ymd=", UrlEncode(ymd), "&time=", UrlEncode(mmss), "&hezuo=wexur"});
}

}  // namespace tt
