// The online update without a window: the check's address, the reading of
// the vendor's answer, the progress shown while a package downloads, and
// the download of a signed package (a new program file or a timetable).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/fetch.h"
#include "online/signature.h"
#include "online/urls.h"

namespace tt {

// ---------------------------------------------------------------- request keys

// A request key in the registry form of a GUID: 38 characters, braces and
// upper-case hexadecimal, "{0123ABCD-0123-0123-0123-0123456789AB}".
std::string GuidText(const std::array<unsigned char, 16>& bytes);
// A new random one.
std::string NewGuidText();

// ---------------------------------------------------------------- the check

// The update check: "/update_p.asp?V=" + timetable version + "&n=" + request
// key, both percent-encoded (UrlEncode).
std::string UpdateCheckUrl(const OnlineHosts& hosts, std::string_view timetableVersion, std::string_view guid);

// The vendor's download page shown in the update channel; `mmss` is the
// current month and second, two digits each.
std::string DownloadPageUrl(const OnlineHosts& hosts, std::string_view mmss);

// What the vendor's answer asks for. The answer is GBK text; its first line,
// trimmed of blanks and control characters at both ends, decides:
// - "info" + text: show the text;
// - "http" + the rest of an address: download that address as the new
//   program;
// - anything else, an empty answer included: nothing.
// Any later line of the form "timetable " + an http or https address names a
// fresh timetable package (the first such line counts). It is read whatever
// the first line says.
struct UpdateAnswer {
  enum class Kind { kNothing, kInfo, kProgram };
  Kind kind = Kind::kNothing;
  std::string firstLine;     // the trimmed first line (the answer text)
  std::string info;          // kInfo: the text after "info"
  std::string programUrl;    // kProgram: the first line as it is
  std::string timetableUrl;  // empty when no timetable is offered
};
UpdateAnswer ReadUpdateAnswer(std::string_view body);

// `address` with the request key added as a percent-encoded query value:
// after "?" when the address has no query yet, else after "&".
std::string WithRequestKey(std::string_view address, std::string_view guid);

// Where a package's detached signature is fetched: beside the package, its
// path with ".sig" added, the query (if any) kept.
std::string SignatureUrlOf(std::string_view address);

// ---------------------------------------------------------------- progress

// The progress bar while a package downloads: its maximum is the total and
// its position the bytes so far, except that a finished transfer of more
// than 100 bytes stands 100 short of the end until the package is checked.
struct ProgressBarState {
  std::uint64_t maximum = 0;
  std::uint64_t position = 0;
};
ProgressBarState UpdateProgressBar(std::uint64_t now, std::uint64_t total);

// ---------------------------------------------------------------- signed packages

// Packages with a bare detached signature ("<address>.sig"): what the update
// window fetches and the loader chooses from today. A bare signature says
// nothing about what the bytes are or how new they are; packages under the
// vendor's signed statement (package.h: FetchStatedPackage,
// CheckWaitingProgram, ChooseStatedTimetable) replace these functions once
// the windows call them.

enum class PackageStatus {
  kOk,              // the package and its signature are in place and valid
  kDownloadFailed,  // the package or its signature could not be fetched whole
  kCancelled,       // the progress receiver stopped the download
  kMissingSignature,
  kBadSignature,
};

// Downloads `address` (with the request key `guid`) to `targetPath` and its
// signature (SignatureUrlOf) to SignaturePathOf(targetPath), then verifies
// the two with `key`. On every outcome but kOk both files are deleted, so an
// unsigned, altered or truncated package never stays behind. `progress`
// follows the package's download only.
PackageStatus FetchSignedPackage(const std::string& address, std::string_view guid, const std::string& targetPath,
                                 const PublicKey& key, const FetchOptions& options,
                                 const DownloadProgress& progress = {});

// Removes a package and its signature; missing files are no error.
void RemovePackage(const std::string& packagePath);

// ---------------------------------------------------------------- timetables in the data folder

// A downloaded timetable (resource bytes, signature beside it) is used
// instead of the embedded one only when it verifies, loads and its version
// text is newer (CompareVersions) than the embedded timetable's.
struct TimetableChoice {
  bool useDownloaded = false;
  std::string resource;  // the downloaded bytes, when used
  std::string version;   // the version text of the downloaded timetable, when used
  bool removed = false;  // the downloaded files were deleted
  std::string reason;    // why the downloaded timetable is not used (empty: none there, or used)
};

// Looks at the package at `packagePath` (absent: the embedded timetable, no
// reason). A package that does not verify with `key`, does not load, or is
// not newer than `embedded` is deleted together with its signature.
TimetableChoice ChooseTimetable(std::string_view embedded, const std::string& packagePath, const PublicKey& key,
                                std::uint64_t maxBytes = std::uint64_t{64} << 20);

// A freshly downloaded and verified timetable package at `downloadedPath`:
// when it loads and is newer (CompareVersions) than `versionInUse` and than
// a timetable already waiting at `targetPath`, it and its signature are
// moved to `targetPath` (and beside it), replacing the older download, and
// true is returned. Otherwise nothing at `targetPath` changes and false.
// The downloaded files are left for the caller.
bool InstallTimetablePackage(const std::string& downloadedPath, const std::string& targetPath,
                             std::string_view versionInUse);

}  // namespace tt
