#include "urls.h"

#include <cstdio>
#include <initializer_list>

namespace tt {
namespace {

bool KeptAsIs(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kKept = "*@._-$!'()";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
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
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string RequestTimeText(const std::tm& local) {
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(buf, n);
}

std::string StationCodeLookupUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                                 std::string_view timeText) {
  return Join({hosts.vendor, "/yupiao_20140101/yupiao.asp?FZ=", UrlEncode(fromGbk), "&DZ=", UrlEncode(toGbk),
               "&time=", timeText});
}

std::string AdvertUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to,
                      std::string_view timeText) {
  return Join({hosts.vendor, "/ad_new/ad_k.asp?u=f&t=ZZ&c1=", from, "&c2=", to, "&time=", timeText});
}

std::string RemainingTicketsUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                std::string_view toCode) {
  return Join({hosts.ticketing, "/otn/lcxxcx/query?purpose_codes=ADULT&queryDate=", date, "&from_station=",
               fromCode, "&to_station=", toCode});
}

std::string RemainingTicketsSecondUrl(const OnlineHosts& hosts, std::string_view date, std::string_view fromCode,
                                      std::string_view toCode) {
  return Join({hosts.ticketing, "/otn/leftTicket/query?leftTicketDTO.train_date=", date,
               "&leftTicketDTO.from_station=", fromCode, "&leftTicketDTO.to_station=", toCode,
               "&purpose_codes=ADULT"});
}

std::string TrainStopsUrl(const OnlineHosts& hosts, std::string_view stopArgs, std::string_view date) {
  return Join({hosts.ticketing, "/otn/czxx/queryByTrainNo?", stopArgs, "&depart_date=", date});
}

std::string RowFaresUrl(const OnlineHosts& hosts, std::string_view fareArgs, std::string_view date) {
  return Join({hosts.ticketing, "/otn/leftTicket/queryTicketPrice?", fareArgs, "&train_date=", date});
}

std::string TicketingLoginUrl(const OnlineHosts& hosts) { return Join({hosts.ticketing, "/otn/login/init"}); }

std::string BookingUrl(const OnlineHosts& hosts, std::string_view from, std::string_view to, std::string_view code,
                       std::string_view ymd, std::string_view mmss) {
  return Join({hosts.partner, "/buy_now.php?from=", from, "&to=", to, "&checi=", code, "&ymd=", ymd, "&time=", mmss,
               "&hezuo=wexur"});
}

}  // namespace tt
