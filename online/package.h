// Packages of the online update (a new program, a fresh timetable) under
// the vendor's signed statement (statement.h): which package is kept and
// which is refused, and why, for the windows to call and to show.
//
// A package is kept only when its address is https (and no redirect leaves
// https), its statement verifies with the vendor's key, names the kind that
// was asked for and a version newer than both the one in use and the one
// already waiting, and the package matches the statement's size and
// SHA-256 (a timetable must also load and carry the statement's version).
// A refused package leaves nothing behind; a package already waiting stays
// as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/fetch.h"
#include "online/signature.h"
#include "online/statement.h"
#include "online/update.h"

namespace tt {

// The running program's version (the project version of the build, as
// `wexur --version` prints it).
std::string_view RunningProgramVersion();

// The largest new program accepted.
inline constexpr std::uint64_t kMaxProgramPackageBytes = std::uint64_t{512} << 20;

// What a package must be to be kept.
struct PackageWanted {
  PackageKind kind = PackageKind::kProgram;
  std::string versionInUse;  // the package must be newer than this
  std::uint64_t maxBytes = 0;
};

// A new program: newer than RunningProgramVersion(), at most kMaxProgramPackageBytes.
PackageWanted ProgramPackageWanted();
// A fresh timetable: newer than the timetable in use, at most the size of a
// timetable file (kMaxTimetableFileBytes).
PackageWanted TimetablePackageWanted(std::string_view versionInUse);

enum class PackageVerdict {
  kAccepted,            // verified; once fetched, in place with its statement
  kNoUpdateKey,         // the build keeps the placeholder key and accepts no update
  kNotHttps,            // the package address is not https
  kDownloadFailed,      // the statement or the package could not be fetched whole
  kCancelled,           // the cancel flag or the progress receiver stopped it
  kMalformedStatement,  // no statement, or not of the statement's form
  kBadSignature,        // the statement does not verify with the vendor's key
  kWrongKind,           // the statement is for another kind of package
  kNotNewer,            // not newer than the version in use or the one waiting
  kTooLarge,            // the statement announces more than the kind allows
  kHashMismatch,        // the package differs from its statement (size or SHA-256)
  kNotLoadable,         // a timetable package that does not load
  kVersionMismatch,     // a timetable whose own version differs from its statement's
  kNotWritable,         // the verified package could not be put in place
};

// Why, in English.
std::string_view PackageVerdictText(PackageVerdict verdict);

// ---------------------------------------------------------------- the decisions

// A statement checked with the vendor's key (CheckStatement), against what
// is wanted and the version of the package already waiting (none: nothing
// waits).
PackageVerdict JudgeStatement(const StatementCheck& check, const PackageWanted& wanted,
                              const std::optional<std::string>& versionWaiting);

// The package file at `path` against its statement: its size and SHA-256;
// a timetable must also load and carry the statement's version as its own.
// With `timetableBytes`, an accepted timetable's bytes are handed back.
PackageVerdict JudgePackageFile(const std::string& path, const PackageStatement& statement,
                                std::string* timetableBytes = nullptr);

// ---------------------------------------------------------------- places

// Where a package's statement is fetched: beside it, its path with
// ".statement" added, the query (if any) kept.
std::string StatementUrlOf(std::string_view address);

// Where a kept package's statement is stored: beside it, ".statement" added.
std::string StatementPathOf(const std::string& packagePath);

// Removes a package and its statement; missing files are no error.
void RemoveStatedPackage(const std::string& packagePath);

// ---------------------------------------------------------------- waiting packages

struct WaitingPackage {
  bool present = false;  // a package file is there
  PackageVerdict verdict = PackageVerdict::kMalformedStatement;
  std::string version;   // its statement's version, when kAccepted
};

// The package of `kind` waiting at `path` with its statement beside it:
// kAccepted when the statement verifies for `kind`, announces at most
// `maxBytes` and the file matches it. Changes nothing on disk.
WaitingPackage CheckWaitingPackage(const std::string& path, PackageKind kind, const PublicKey& key,
                                   std::uint64_t maxBytes, std::string* timetableBytes = nullptr);

// The new program waiting at `path` before it replaces the running one: it
// must pass CheckWaitingPackage and be newer than RunningProgramVersion(). A
// package that does not is removed with its statement (kAccepted: it may
// be installed).
WaitingPackage CheckWaitingProgram(const std::string& path, const PublicKey& key);

// The choice at start between the embedded timetable and one the update
// downloaded.
struct TimetableChoice {
  bool useDownloaded = false;
  std::string resource;  // the downloaded bytes, when used
  std::string version;   // the version text of the downloaded timetable, when used
  bool removed = false;  // the downloaded files were deleted
  std::string reason;    // why the downloaded timetable is not used (empty: none there, or used)
};

// The timetable waiting at `packagePath` at start: used instead of the
// embedded one when it passes CheckWaitingPackage and is newer than the
// embedded timetable; otherwise it is removed with its statement and
// `reason` says why (nothing there: no reason).
TimetableChoice ChooseStatedTimetable(std::string_view embedded, const std::string& packagePath, const PublicKey& key);

// ---------------------------------------------------------------- fetching

struct PackageFetch {
  PackageVerdict verdict = PackageVerdict::kDownloadFailed;
  std::string version;  // the statement's version, once one was read
};

// The update step for one package named in the vendor's answer: refuses at
// once without a key (kNoUpdateKey) or an https address (kNotHttps); drops a
// package at `targetPath` that no longer verifies; fetches the statement
// (StatementUrlOf, with the request key `guid`) and judges it against
// `wanted` and the package waiting at `targetPath`; only then downloads the
// package (with the request key, its size limited to the statement's, over
// https only) beside the target and judges it. An accepted package replaces
// the one at `targetPath` and its statement is stored beside it
// (StatementPathOf); on every other outcome the download is removed and
// the target is left as it was. `progress` follows the package's download.
PackageFetch FetchStatedPackage(const std::string& address, std::string_view guid, const std::string& targetPath,
                                const PackageWanted& wanted, const PublicKey& key, FetchOptions options,
                                const DownloadProgress& progress = {});

}  // namespace tt
