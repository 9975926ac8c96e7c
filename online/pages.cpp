/*
 * Builds the addresses of the vendor's pages and manages a private per-run folder for local pages.
 * Each address builder appends percent-encoded values to hosts.vendor. MakeRunFolder creates the
 * folder, ClaimRunFolder writes the process id into its "owner" file through WritePrivateFile, and
 * RemoveAbandonedRunFolders later reads that file to delete folders whose process is gone, through
 * RemoveRunFolder. Creation and cleanup share the name prefix and length, so cleanup looks only at
 * names MakeRunFolder could have made.
 */
#include "pages.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

namespace tt {
namespace {

constexpr std::string_view kRunFolderPrefix = "wexur-";
// "wexur-" has six characters and mkdtemp fills six more, so every name MakeRunFolder makes is
// twelve long; RemoveAbandonedRunFolders skips any other length.
constexpr std::size_t kRunFolderNameLength = 12;  // the prefix and six characters of mkdtemp
constexpr std::string_view kOwnerFile = "owner";

// The process id in a folder's owner file; 0 when there is none to be read.
long OwnerOf(const std::string& folder) {
  // O_NOFOLLOW refuses a link standing as "owner". A read of 0 bytes or of the full 24 (the file
  // may be longer) gives 0, as does any non-digit, a trailing newline included: "4321" gives 4321,
  // "4321\n" gives 0.
  const int fd = ::open((folder + "/" + std::string(kOwnerFile)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[24];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < n; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return 0;
    pid = pid * 10 + (buf[i] - '0');
  }
  return pid;
}

// Signal 0 only tests for the process; EPERM means it exists under another user, so it still
// counts as running and its folder is kept.
bool ProcessRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

PageWrite Failure(const std::string& path, const std::string& reason) { return {false, "\"" + path + "\": " + reason}; }

std::string Reason(int err) { return std::generic_category().message(err); }

}  // namespace

std::string JourneyAdvertUrl(const OnlineHosts& hosts, std::string_view fromGbk, std::string_view toGbk,
                             std::string_view timeText) {
  // Each value goes through UrlEncode, so GBK bytes or an '&' or '=' inside a station name cannot
  // split the query.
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

std::optional<std::string> MakeRunFolder(const std::string& base) {
  if (base.empty()) return std::nullopt;
  std::string pattern = base;
  // The separator is added only when missing, so "/tmp" and "/tmp/" give the same pattern.
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(kRunFolderPrefix) + "XXXXXX";
  // mkdtemp rewrites the X's in place, so it gets a writable, NUL-terminated copy rather than the
  // string's own storage.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700 and a name nobody had.
  if (!::mkdtemp(name.data())) return std::nullopt;
  return std::string(name.data());
}

PageWrite WritePrivateFile(const std::string& folder, std::string_view name, std::string_view bytes) {
  const std::string path = folder + "/" + std::string(name);
  // The name is checked before anything else so the file lands directly inside `folder`; a "/" or
  // ".." could place it elsewhere.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return Failure(path, "not a plain file name");
  struct stat st {};
  // lstat rather than stat, so a link standing as `folder` is seen as a link and refused instead
  // of followed.
  if (::lstat(folder.c_str(), &st) != 0) return Failure(folder, Reason(errno));
  if (!S_ISDIR(st.st_mode)) return Failure(folder, "not a folder of its own (a link or a file)");
  // The folder must belong to the effective user with no group or other write bit; otherwise
  // another user could replace entries in it between these checks and the rename.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Failure(folder, "not a private folder of this user");

  std::random_device seed;
  // Two 32-bit draws fill the 64-bit seed. Each temporary name is `path` plus a dot and 16 hex
  // digits; O_EXCL ensures the file is new, and EEXIST just tries another name, up to 16 times.
  std::mt19937_64 gen((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(gen()));
    const std::string temporary = path + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Failure(path, Reason(errno));
    }
    bool ok = true;
    int err = 0;
    // Loops because write may take fewer bytes than asked; EINTR retries the same bytes, and any
    // other error stops the loop with its errno kept.
    for (std::string_view rest = bytes; ok && !rest.empty();) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        err = errno;
      } else {
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
    }
    // The close error is kept only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    // rename replaces whatever stands at `path`, a link included, and never
    // writes through it.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
      ok = false;
      err = errno;
    }
    // On any failure the temporary is unlinked, so nothing of a partial write stays beside `name`.
    if (!ok) {
      ::unlink(temporary.c_str());
      return Failure(path, Reason(err));
    }
    return {true, {}};
  }
  return Failure(path, "no fresh file name");
}

void RemoveRunFolder(const std::string& folder) {
  struct stat st {};
  // lstat, so a link given as the folder is left alone rather than emptied through it.
  if (folder.empty() || ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      const std::string path = folder + "/" + entry;
      // A link goes, not what it points to; an empty folder goes too.
      if (::unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) ::rmdir(path.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

PageWrite ClaimRunFolder(const std::string& folder) {
  // The id is written as bare decimal digits with no newline, the only form OwnerOf accepts.
  return WritePrivateFile(folder, kOwnerFile, std::to_string(static_cast<long>(::getpid())));
}

void RemoveAbandonedRunFolders(const std::string& base) {
  std::vector<std::string> abandoned;
  // The folders are gathered first and removed only after closedir, so the listing is not changed
  // while it is being read.
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kRunFolderPrefix) || name.size() != kRunFolderNameLength) continue;
    const std::string folder = base + "/" + std::string(name);
    struct stat st {};
    // Only real folders of the effective user are considered; one whose owner file is missing or
    // unreadable gives pid 0 and stays, as does one whose process still runs.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const long pid = OwnerOf(folder);
    if (pid > 0 && !ProcessRuns(pid)) abandoned.push_back(folder);
  }
  ::closedir(dir);
  for (const std::string& folder : abandoned) RemoveRunFolder(folder);
}

}  // namespace tt
