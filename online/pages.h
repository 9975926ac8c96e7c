// The vendor's pages the browser panes show: advertisements, the flight,
// hotel and map channels, the ticket agents and the error report. Station
// names are GBK bytes and go into the addresses percent-encoded (UrlEncode),
// like every other query value of the program.
#pragma once

#include <string>
#include <string_view>

#include "online/urls.h"

namespace tt {

// The advertising page for a journey (station-to-station queries, online or
// offline, and the query view's default journey).
std::string JourneyAdvertUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                             std::string_view timeText);
// The advertising page for one station (train-number and station queries).
std::string StationAdvertUrl(const OnlineHosts& hosts, std::string_view stationGbk, std::string_view timeText);

// The channel pages; `mmss` is the current month and second, two digits each.
std::string FlightsPageUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                           std::string_view mmss);
std::string HotelsPageUrl(const OnlineHosts& hosts, std::string_view cityGbk, std::string_view mmss);
std::string MapsPageUrl(const OnlineHosts& hosts, std::string_view mmss);

// The ticket agents for a journey, and their index.
std::string AgentsPageUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk);
std::string AgentsIndexUrl(const OnlineHosts& hosts);

// The error-report page.
std::string ErrorReportUrl(const OnlineHosts& hosts);

}  // namespace tt
