#include "update.h"

#include <cstdio>
#include <random>

#include "online/statement.h"
#include "timetable/loader.h"
#include "timetable/records.h"

namespace tt {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The lines of a text; CR LF, CR and LF all end a line.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (!f(text.substr(at, end - at))) return;
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
}

constexpr std::string_view kTimetableKey = "timetable ";

}  // namespace

std::string GuidText(const std::array<unsigned char, 16>& b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(buf, 38);
}

std::string NewGuidText() {
  std::random_device rd;
  std::array<unsigned char, 16> bytes{};
  for (auto& b : bytes) b = static_cast<unsigned char>(rd() & 0xFF);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  return GuidText(bytes);
}

std::string UpdateCheckUrl(const OnlineHosts& hosts, std::string_view timetableVersion, std::string_view guid) {
  return hosts.vendor + "/update_p.asp?V=" + UrlEncode(timetableVersion) + "&n=" + UrlEncode(guid);
}

std::string DownloadPageUrl(const OnlineHosts& hosts, std::string_view mmss) {
  return hosts.vendor + "/channel/xiazai_p.asp?time=" + UrlEncode(mmss);
}

UpdateAnswer ReadUpdateAnswer(std::string_view body) {
  UpdateAnswer a;
  bool first = true;
  ForEachLine(body, [&](std::string_view line) {
    if (first) {
      first = false;
      a.firstLine = std::string(TrimBlanks(line));
      return true;
    }
    const std::string_view t = TrimBlanks(line);
    if (StartsWith(t, kTimetableKey)) {
      const std::string_view address = TrimBlanks(t.substr(kTimetableKey.size()));
      if (IsWebAddress(address)) {
        a.timetableUrl = std::string(address);
        return false;
      }
    }
    return true;
  });
  const std::string_view head = std::string_view(a.firstLine).substr(0, 4);
  if (head == "info") {
    a.kind = UpdateAnswer::Kind::kInfo;
    a.info = a.firstLine.substr(4);
  } else if (head == "http") {
    a.kind = UpdateAnswer::Kind::kProgram;
    a.programUrl = a.firstLine;
  }
  return a;
}

std::string WithRequestKey(std::string_view address, std::string_view guid) {
  std::string out(address);
  out += address.find('?') == std::string_view::npos ? '?' : '&';
  out += UrlEncode(guid);
  return out;
}

std::string SignatureUrlOf(std::string_view address) {
  const std::size_t q = address.find('?');
  if (q == std::string_view::npos) return std::string(address) + ".sig";
  return std::string(address.substr(0, q)) + ".sig" + std::string(address.substr(q));
}

ProgressBarState UpdateProgressBar(std::uint64_t now, std::uint64_t total) {
  ProgressBarState s{total, now};
  if (now == total && total > 100) s.position = total - 100;
  return s;
}

void RemovePackage(const std::string& packagePath) {
  std::remove(packagePath.c_str());
  std::remove(SignaturePathOf(packagePath).c_str());
}

PackageStatus FetchSignedPackage(const std::string& address, std::string_view guid, const std::string& targetPath,
                                 const PublicKey& key, const FetchOptions& options,
                                 const DownloadProgress& progress) {
  RemovePackage(targetPath);
  const DownloadOutcome package = DownloadToFile(WithRequestKey(address, guid), targetPath, options, progress);
  if (!package.ok()) {
    RemovePackage(targetPath);
    return package.status == DownloadOutcome::Status::kCancelled ? PackageStatus::kCancelled
                                                                 : PackageStatus::kDownloadFailed;
  }
  FetchOptions sigOptions = options;
  sigOptions.maxBodyBytes = 4096;
  const DownloadOutcome signature =
      DownloadToFile(WithRequestKey(SignatureUrlOf(address), guid), SignaturePathOf(targetPath), sigOptions);
  if (!signature.ok()) {
    RemovePackage(targetPath);
    return PackageStatus::kMissingSignature;
  }
  const PackageCheck check = VerifyPackageFile(targetPath, key, options.maxBodyBytes);
  switch (check) {
    case PackageCheck::kValid: return PackageStatus::kOk;
    case PackageCheck::kMissingSignature: RemovePackage(targetPath); return PackageStatus::kMissingSignature;
    case PackageCheck::kUnreadable: RemovePackage(targetPath); return PackageStatus::kDownloadFailed;
    case PackageCheck::kBadSignature: break;
  }
  RemovePackage(targetPath);
  return PackageStatus::kBadSignature;
}

TimetableChoice ChooseTimetable(std::string_view embedded, const std::string& packagePath, const PublicKey& key,
                                std::uint64_t maxBytes) {
  TimetableChoice c;
  std::optional<std::string> bytes = ReadWholeFile(packagePath, maxBytes);
  if (!bytes) {
    // Nothing there (a signature left alone goes too), or too large to be one.
    std::FILE* f = std::fopen(packagePath.c_str(), "rb");
    const bool present = f != nullptr;
    if (f) std::fclose(f);
    if (present) c.reason = "the downloaded timetable cannot be read";
    RemovePackage(packagePath);
    c.removed = present;
    return c;
  }
  const std::optional<std::string> signature = ReadWholeFile(SignaturePathOf(packagePath), kSignatureBytes + 1);
  if (!signature || !VerifySignature(*bytes, *signature, key)) {
    c.reason = "the downloaded timetable does not verify";
  } else if (const ResourceCheck check = CheckTimetableResource(*bytes); !check.ok) {
    c.reason = "the downloaded timetable does not load: " + check.error;
  } else {
    const ResourceCheck builtIn = CheckTimetableResource(embedded);
    if (builtIn.ok && CompareVersions(check.version, builtIn.version) <= 0) {
      c.reason = "the downloaded timetable is not newer than the built-in one";
    } else {
      c.useDownloaded = true;
      c.version = check.version;
      c.resource = std::move(*bytes);
      return c;
    }
  }
  RemovePackage(packagePath);
  c.removed = true;
  return c;
}

bool InstallTimetablePackage(const std::string& downloadedPath, const std::string& targetPath,
                             std::string_view versionInUse) {
  const std::optional<std::string> bytes = ReadWholeFile(downloadedPath, std::uint64_t{64} << 20);
  if (!bytes) return false;
  const ResourceCheck check = CheckTimetableResource(*bytes);
  if (!check.ok || CompareVersions(check.version, versionInUse) <= 0) return false;
  // Nor may it roll back a newer timetable already waiting for the next start.
  if (const std::optional<std::string> waiting = ReadWholeFile(targetPath, kMaxTimetableFileBytes)) {
    const ResourceCheck waitingCheck = CheckTimetableResource(*waiting);
    if (waitingCheck.ok && CompareVersions(check.version, waitingCheck.version) <= 0) return false;
  }
  RemovePackage(targetPath);
  if (std::rename(SignaturePathOf(downloadedPath).c_str(), SignaturePathOf(targetPath).c_str()) != 0) return false;
  if (std::rename(downloadedPath.c_str(), targetPath.c_str()) != 0) {
    std::remove(SignaturePathOf(targetPath).c_str());
    return false;
  }
  return true;
}

}  // namespace tt
