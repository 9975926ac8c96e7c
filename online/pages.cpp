#include "pages.h"

namespace tt {

std::string JourneyAdvertUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                             std::string_view timeText) {
  return hosts.vendor + "/ad_new/ad_k.asp?u=f&t=ZZ&c1=" + UrlEncode(fromGbk) + "&c2=" + UrlEncode(toGbk) +
         "&time=" + UrlEncode(timeText);
}

std::string StationAdvertUrl(const OnlineHosts& hosts, std::string_view stationGbk, std::string_view timeText) {
  return hosts.vendor + "/ad_new/ad_k.asp?u=f&t=CZ&c1=" + UrlEncode(stationGbk) + "&time=" + UrlEncode(timeText);
}

std::string FlightsPageUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                           std::string_view mmss) {
  return hosts.vendor + "/channel/plane_p.asp?FromCity=" + UrlEncode(fromGbk) + "&ToCity=" + UrlEncode(toGbk) +
         "&time=" + UrlEncode(mmss);
}

std::string HotelsPageUrl(const OnlineHosts& hosts, std::string_view cityGbk, std::string_view mmss) {
  return hosts.vendor + "/channel/hotel_p.asp?ToCity=" + UrlEncode(cityGbk) + "&time=" + UrlEncode(mmss);
}

std::string MapsPageUrl(const OnlineHosts& hosts, std::string_view mmss) {
  return hosts.vendor + "/Channel/Maps_k.asp?time=" + UrlEncode(mmss);
}

std::string AgentsPageUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk) {
  return hosts.vendor + "/dingpiaodian/dpd.asp?city=" + UrlEncode(fromGbk) + "&to=" + UrlEncode(toGbk);
}

std::string AgentsIndexUrl(const OnlineHosts& hosts) { return hosts.vendor + "/dingpiaodian/"; }

std::string ErrorReportUrl(const OnlineHosts& hosts) { return hosts.vendor + "/forum/jiucuo.asp"; }

}  // namespace tt
