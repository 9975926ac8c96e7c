/*
 * Decides whether an update package and its signed statement are kept, and fetches new ones.
 * FetchStatedPackage runs the whole path: the key and https checks, a look at the package already
 * waiting (CheckWaitingPackage), the statement fetched and judged (JudgeStatement), then the
 * package downloaded and judged (JudgePackageFile) before it is renamed into place with its
 * statement written beside it. At start, CheckWaitingProgram and ChooseStatedTimetable apply the
 * same two judgements to what waits on disk and remove what fails. A package and its statement are
 * linked only by name: the statement is the package path with ".statement" appended.
 */
#include "package.h"

#include <cstdio>

#include "online/urls.h"
#include "timetable/loader.h"

#ifndef WEXUR_PROGRAM_VERSION
#error "WEXUR_PROGRAM_VERSION must be defined by the build (online/CMakeLists.txt)"
#endif

namespace tt {
namespace {

// Appended both to the package address (before any query) and to the stored package path, so a
// statement always sits beside its package, online and on disk.
constexpr std::string_view kStatementSuffix = ".statement";

// Existence is tested by opening the file for reading, so a file that is there but cannot be
// opened counts as absent and CheckWaitingPackage reports nothing present.
bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Writes a small file whole or not at all: a temporary file beside it,
// renamed over it.
bool WriteSmallFile(const std::string& path, std::string_view bytes) {
  // The temporary sits in the same folder as `path`, so the rename replaces the old file in one
  // step; on a failed write, close or rename the temporary is removed and the old file at `path`
  // stays as it was.
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is checked as well because buffered bytes are only flushed there; a failure at that
  // point means the file may be incomplete.
  const bool closed = std::fclose(f) == 0;
  if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

PackageVerdict VerdictOfStatementStatus(StatementStatus status) {
  switch (status) {
    case StatementStatus::kValid: return PackageVerdict::kAccepted;
    case StatementStatus::kNoUpdateKey: return PackageVerdict::kNoUpdateKey;
    case StatementStatus::kMalformed: return PackageVerdict::kMalformedStatement;
    case StatementStatus::kBadSignature: return PackageVerdict::kBadSignature;
  }
  // A status outside the four named ones is treated as a malformed statement.
  return PackageVerdict::kMalformedStatement;
}

// A refused download is reported like a non-https address, as FetchStatedPackage also does for
// FetchEnd::kRefused on the statement fetch; any other status not named becomes kDownloadFailed.
PackageVerdict VerdictOfDownload(DownloadOutcome::Status status) {
  switch (status) {
    case DownloadOutcome::Status::kOk: return PackageVerdict::kAccepted;
    case DownloadOutcome::Status::kCancelled: return PackageVerdict::kCancelled;
    // More bytes than the statement announces: not the package it states.
    case DownloadOutcome::Status::kTooLarge: return PackageVerdict::kHashMismatch;
    case DownloadOutcome::Status::kRefused: return PackageVerdict::kNotHttps;
    default: return PackageVerdict::kDownloadFailed;
  }
}

}  // namespace

// The text comes from the build definition; a build without WEXUR_PROGRAM_VERSION stops at the
// #error above.
std::string_view RunningProgramVersion() { return WEXUR_PROGRAM_VERSION; }

PackageWanted ProgramPackageWanted() {
  return {PackageKind::kProgram, std::string(RunningProgramVersion()), kMaxProgramPackageBytes};
}

// The size bound is kMaxTimetableFileBytes, the same bound ChooseStatedTimetable applies to a
// timetable waiting on disk.
PackageWanted TimetablePackageWanted(std::string_view versionInUse) {
  return {PackageKind::kTimetable, std::string(versionInUse), kMaxTimetableFileBytes};
}

std::string_view PackageVerdictText(PackageVerdict verdict) {
  switch (verdict) {
    case PackageVerdict::kAccepted: return "accepted";
    case PackageVerdict::kNoUpdateKey: return "this build has no update key of its vendor and accepts no update";
    case PackageVerdict::kNotHttps: return "the package is not offered over https";
    case PackageVerdict::kDownloadFailed: return "the package or its statement could not be fetched whole";
    case PackageVerdict::kCancelled: return "the download was cancelled";
    case PackageVerdict::kMalformedStatement: return "the package has no valid statement";
    case PackageVerdict::kBadSignature: return "the package's statement does not verify with the vendor's key";
    case PackageVerdict::kWrongKind: return "the package is of another kind than the one asked for";
    case PackageVerdict::kNotNewer: return "the package is not newer than the one in use or the one waiting";
    case PackageVerdict::kTooLarge: return "the package is larger than allowed";
    case PackageVerdict::kHashMismatch: return "the package differs from its statement";
    case PackageVerdict::kNotLoadable: return "the timetable does not load";
    case PackageVerdict::kVersionMismatch: return "the timetable's version differs from its statement";
    case PackageVerdict::kNotWritable: return "the package could not be put in place";
  }
  return "unknown";
}

// The checks run in a fixed order and the first failure decides: statement validity, kind,
// announced size, then newness against the version in use and against the waiting one. Example: a
// timetable statement whose version compares equal to the one in use stops at the first version
// test with kNotNewer; one newer than the version in use but equal to the waiting one stops at the
// second.
PackageVerdict JudgeStatement(const StatementCheck& check, const PackageWanted& wanted,
                              const std::optional<std::string>& versionWaiting) {
  if (check.status != StatementStatus::kValid) return VerdictOfStatementStatus(check.status);
  const PackageStatement& s = check.statement;
  if (s.kind != wanted.kind) return PackageVerdict::kWrongKind;
  // The announced size is bounded before any byte of the package is fetched; FetchStatedPackage
  // then limits the download to exactly this size.
  if (s.size > wanted.maxBytes) return PackageVerdict::kTooLarge;
  if (CompareVersions(s.version, wanted.versionInUse) <= 0) return PackageVerdict::kNotNewer;
  // With nothing waiting (nullopt) only the version in use counts.
  if (versionWaiting && CompareVersions(s.version, *versionWaiting) <= 0) return PackageVerdict::kNotNewer;
  return PackageVerdict::kAccepted;
}

PackageVerdict JudgePackageFile(const std::string& path, const PackageStatement& statement,
                                std::string* timetableBytes) {
  if (statement.kind == PackageKind::kProgram) {
    // A program is hashed block by block, never held whole; a longer file
    // is refused by the bound, a shorter one by its hash.
    const auto digest = Sha256OfFile(path, statement.size);
    return digest && *digest == statement.sha256 ? PackageVerdict::kAccepted : PackageVerdict::kHashMismatch;
  }
  // The read stops at the announced size; a shorter file fails the size test and differing bytes
  // fail the hash test.
  FileRead read = ReadFileUpTo(path, statement.size);
  if (!read.ok || read.bytes.size() != statement.size || Sha256Of(read.bytes) != statement.sha256)
    return PackageVerdict::kHashMismatch;
  // Only bytes that matched the signed hash are parsed, so CheckTimetableResource sees nothing but
  // what the statement vouches for.
  const ResourceCheck timetable = CheckTimetableResource(read.bytes);
  if (!timetable.ok) return PackageVerdict::kNotLoadable;
  if (timetable.version != statement.version) return PackageVerdict::kVersionMismatch;
  // The bytes are handed back only on acceptance; on every refusal the caller's string is left as
  // it was.
  if (timetableBytes) *timetableBytes = std::move(read.bytes);
  return PackageVerdict::kAccepted;
}

std::string StatementUrlOf(std::string_view address) {
  const std::size_t q = address.find('?');
  if (q == std::string_view::npos) return std::string(address) + std::string(kStatementSuffix);
  return std::string(address.substr(0, q)) + std::string(kStatementSuffix) + std::string(address.substr(q));
}

std::string StatementPathOf(const std::string& packagePath) { return packagePath + std::string(kStatementSuffix); }

// Both removals are attempted whatever the first one does, so a statement left without its package
// goes as well.
void RemoveStatedPackage(const std::string& packagePath) {
  std::remove(packagePath.c_str());
  std::remove(StatementPathOf(packagePath).c_str());
}

WaitingPackage CheckWaitingPackage(const std::string& path, PackageKind kind, const PublicKey& key,
                                   std::uint64_t maxBytes, std::string* timetableBytes) {
  WaitingPackage w;
  w.present = FileExists(path);
  if (!w.present) return w;
  // An unreadable or missing statement counts as malformed, so a package without its statement is
  // present but never accepted.
  const FileRead file = ReadFileUpTo(StatementPathOf(path), kMaxStatementBytes);
  const StatementCheck check =
      file.ok ? CheckStatement(file.bytes, key) : StatementCheck{StatementStatus::kMalformed, {}};
  // Judged on its own statement: no version in use counts here (every
  // version is newer than the empty text).
  w.verdict = JudgeStatement(check, PackageWanted{kind, {}, maxBytes}, std::nullopt);
  if (w.verdict != PackageVerdict::kAccepted) return w;
  // The package file is read only after its statement passed, so a bad statement costs no read of
  // a large file.
  w.verdict = JudgePackageFile(path, check.statement, timetableBytes);
  if (w.verdict == PackageVerdict::kAccepted) w.version = check.statement.version;
  return w;
}

// No timetable bytes are asked for, so the program is only hashed; a program that verifies but is
// not newer than the running one is refused and removed like a broken one.
WaitingPackage CheckWaitingProgram(const std::string& path, const PublicKey& key) {
  WaitingPackage w = CheckWaitingPackage(path, PackageKind::kProgram, key, kMaxProgramPackageBytes);
  if (w.verdict == PackageVerdict::kAccepted && CompareVersions(w.version, RunningProgramVersion()) <= 0)
    w.verdict = PackageVerdict::kNotNewer;
  if (w.verdict != PackageVerdict::kAccepted) RemoveStatedPackage(path);
  return w;
}

// Four outcomes: nothing there (no reason, nothing removed), refused by CheckWaitingPackage, not
// newer than the embedded timetable, or used. Only the last returns the bytes; both refusals fall
// through to the removal below with `removed` set.
TimetableChoice ChooseStatedTimetable(std::string_view embedded, const std::string& packagePath, const PublicKey& key) {
  TimetableChoice c;
  std::string bytes;
  const WaitingPackage w = CheckWaitingPackage(packagePath, PackageKind::kTimetable, key, kMaxTimetableFileBytes, &bytes);
  if (!w.present) {
    RemoveStatedPackage(packagePath);  // a statement left alone goes too
    return c;
  }
  if (w.verdict != PackageVerdict::kAccepted) {
    c.reason = "the downloaded timetable is not used: " + std::string(PackageVerdictText(w.verdict));
  } else if (const ResourceCheck builtIn = CheckTimetableResource(embedded);
             builtIn.ok && CompareVersions(w.version, builtIn.version) <= 0) {
    c.reason = "the downloaded timetable is not newer than the built-in one";
  } else {
    c.useDownloaded = true;
    c.version = w.version;
    c.resource = std::move(bytes);
    return c;
  }
  RemoveStatedPackage(packagePath);
  c.removed = true;
  return c;
}

PackageFetch FetchStatedPackage(const std::string& address, std::string_view guid, const std::string& targetPath,
                                const PackageWanted& wanted, const PublicKey& key, FetchOptions options,
                                const DownloadProgress& progress) {
  PackageFetch out;
  if (!UpdatesAcceptedWith(key)) {
    out.verdict = PackageVerdict::kNoUpdateKey;
    return out;
  }
  if (!IsWebAddress(address, /*httpsOnly=*/true)) {
    out.verdict = PackageVerdict::kNotHttps;
    return out;
  }
  // Forced on whatever the caller passed; the option copies made below for the statement and for
  // the package both inherit it.
  options.httpsOnly = true;

  // What waits already: the new package must be newer; a waiting package
  // that no longer verifies is of no use and goes.
  const WaitingPackage waiting = CheckWaitingPackage(targetPath, wanted.kind, key, wanted.maxBytes);
  // Only a waiting package that is present and refused is removed; an accepted one stays, and its
  // version becomes a second bar the new statement must pass.
  if (waiting.present && waiting.verdict != PackageVerdict::kAccepted) RemoveStatedPackage(targetPath);
  const std::optional<std::string> versionWaiting =
      waiting.verdict == PackageVerdict::kAccepted ? std::optional<std::string>(waiting.version) : std::nullopt;

  // The statement first: nothing of the package is fetched for a statement
  // that does not verify or offers nothing wanted.
  FetchOptions statementOptions = options;
  // The statement has its own bound, independent of the package's size.
  statementOptions.maxBodyBytes = kMaxStatementBytes;
  const FetchResult answer = FetchUrl(WithRequestKey(StatementUrlOf(address), guid), statementOptions);
  if (!answer.complete) {
    out.verdict = answer.end == FetchEnd::kCancelled ? PackageVerdict::kCancelled
                  : answer.end == FetchEnd::kRefused ? PackageVerdict::kNotHttps
                                                     : PackageVerdict::kDownloadFailed;
    return out;
  }
  const StatementCheck check = CheckStatement(answer.body, key);
  // The version is recorded even when the statement is then refused (kNotNewer, for instance), so
  // the caller can name the version that was offered.
  if (check.status == StatementStatus::kValid) out.version = check.statement.version;
  out.verdict = JudgeStatement(check, wanted, versionWaiting);
  if (out.verdict != PackageVerdict::kAccepted) return out;

  // The download goes to a sibling file, so a refused package never touches `targetPath` and an
  // accepted one reaches it by rename.
  const std::string download = targetPath + ".download";
  FetchOptions packageOptions = options;
  // The body limit is the statement's size, already bounded by wanted.maxBytes in JudgeStatement;
  // a longer body ends as kTooLarge and so as kHashMismatch.
  packageOptions.maxBodyBytes = static_cast<std::size_t>(check.statement.size);
  const DownloadOutcome got = DownloadToFile(WithRequestKey(address, guid), download, packageOptions, progress);
  out.verdict = VerdictOfDownload(got.status);
  if (out.verdict == PackageVerdict::kAccepted) out.verdict = JudgePackageFile(download, check.statement);
  if (out.verdict != PackageVerdict::kAccepted) {
    std::remove(download.c_str());
    return out;
  }
  // In place: the package first, then its statement. Between the two the
  // old statement does not match the new package, so nothing half-written
  // ever passes CheckWaitingPackage.
  if (std::rename(download.c_str(), targetPath.c_str()) != 0) {
    std::remove(download.c_str());
    out.verdict = PackageVerdict::kNotWritable;
    return out;
  }
  // The stored statement is the exact bytes fetched, so CheckWaitingPackage later verifies the
  // same signature; if they cannot be written, the package just renamed into place is removed
  // along with the statement path, so no package is left without its statement.
  if (!WriteSmallFile(StatementPathOf(targetPath), answer.body)) {
    RemoveStatedPackage(targetPath);
    out.verdict = PackageVerdict::kNotWritable;
  }
  return out;
}

}  // namespace tt
