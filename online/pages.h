// The vendor's pages the browser panes show: advertisements, the flight,
// hotel and map channels, the ticket agents and the error report. Station
// names are GBK bytes and go into the addresses percent-encoded (UrlEncode),
// like every other query value of the program.
#pragma once

#include <optional>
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

// ---------------------------------------------------------------- local pages

// A folder of this run's own for its local pages: made anew under `base`
// (the user's runtime folder, else the temporary folder) with a name no
// other run has, readable and writable by this user only. Nothing when it
// cannot be made.
std::optional<std::string> MakeRunFolder(const std::string& base);

struct PageWrite {
  bool ok = false;
  std::string error;  // names the file and the reason
};

// Writes `bytes` as the file `name` (a plain name, no "/") in `folder`,
// which must be a real folder (not a link) of this user's that nobody else
// may write to. The bytes go into a new file of a fresh name, opened without
// following links, which then replaces `name` in one rename: a link planted
// at `name` is replaced itself, the file it points to stays untouched.
PageWrite WritePrivateFile(const std::string& folder, std::string_view name, std::string_view bytes);

// Removes the run folder and the files and empty folders in it (not what
// links in it point to); a missing folder is no error.
void RemoveRunFolder(const std::string& folder);

// Marks `folder` as the run folder of the running process: the file "owner"
// in it holds the process id (WritePrivateFile).
PageWrite ClaimRunFolder(const std::string& folder);

// Removes what runs of this user left under `base` when they were ended
// without removing their folder (killed, or the session ended): a real
// folder named as MakeRunFolder names them, this user's, whose "owner"
// names a process that no longer runs. The folders of running programs and
// of other users, folders without an owner and anything else stay.
void RemoveAbandonedRunFolders(const std::string& base);

}  // namespace tt
