/*
 * Reads files into memory under a byte bound, and decodes a timetable resource either into a
 * TimetableDb or into a scratch table only to check it. ReadFileInBlocks does the opening, sizing
 * and blocking read loop; ReadFileUpTo and ReadTimetableFile gather its blocks into one string,
 * the latter stopping once the head rules out a resource. LoadTimetableFrom and
 * CheckTimetableResource both go through DecodeAndParse, so they accept the same resources. Only
 * LoadTimetableFrom then puts the stop lists in stored form, publishes the train count and raises
 * the ready flag, in that order.
 */
#include "loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "parser.h"
#include "resource.h"

namespace tt {
namespace {

// Decodes and parses `resource` into `db`; returns the number of trains.
// Throws on any failure.
int DecodeAndParse(std::string_view resource, TimetableDb& db) {
  const ParseCounts counts = ParseTimetableResource(resource, db);
  // A text without stations or trains is no timetable, even if it parses.
  if (counts.stations == 0) throw ParseError("the timetable holds no station");
  if (counts.trains == 0) throw ParseError("the timetable holds no train");
  // The parser refuses a train past kMaxTrains (16000), so the count fits in an int.
  return static_cast<int>(counts.trains);
}

std::string SystemReason(int err) { return std::generic_category().message(err); }

// The shift drops the remainder: a bound of 64 << 20 shows as "64 MB", one of 1.5 MB as "1 MB".
std::string MegabytesText(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Closes the descriptor on every return path, also when the catch below is reached; copying is
// deleted so it closes only once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadFileInBlocks(const std::string& path, std::uint64_t maxBytes,
                      const std::function<bool(std::string_view block, std::uint64_t sizeHint)>& take,
                      std::string& error) try {
  // Not blocking on open: a pipe without a writer must not hang the reader.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    error = SystemReason(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = SystemReason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory, not a file";
    return false;
  }
  // Only a regular file's st_size is taken as its length; any other kind is measured while it is
  // read.
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = "is larger than " + MegabytesText(maxBytes) + " (" + std::to_string(st.st_size) + " bytes)";
    return false;
  }
  // Reads must block from here on, or a pipe with no data yet would fail with EAGAIN; if F_GETFL
  // fails, the flag is left as it is.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  const std::uint64_t sizeHint = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
  std::vector<char> block(std::size_t{64} << 10);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), block.data(), block.size());
    if (n < 0) {
      // A read interrupted by a signal is tried again, not reported.
      if (errno == EINTR) continue;
      error = SystemReason(errno);
      return false;
    }
    if (n == 0) return true;
    total += static_cast<std::uint64_t>(n);
    // The bound is checked before the block goes to `take`, so no caller ever holds more than
    // maxBytes; it also stops a regular file that grew after fstat.
    if (total > maxBytes) {
      error = "holds more than " + MegabytesText(maxBytes);
      return false;
    }
    if (!take(std::string_view(block.data(), static_cast<std::size_t>(n)), sizeHint)) return false;
  }
} catch (const std::exception& e) {
  error = e.what();
  return false;
}

FileRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes) {
  FileRead r;
  r.ok = ReadFileInBlocks(
      path, maxBytes,
      [&r](std::string_view block, std::uint64_t sizeHint) {
        // Reserves once, on the first block, when the size is known.
        if (r.bytes.empty() && sizeHint > 0) r.bytes.reserve(static_cast<std::size_t>(sizeHint));
        r.bytes += block;
        return true;
      },
      r.error);
  // On failure no part of the file is returned.
  if (!r.ok) r.bytes.clear();
  return r;
}

FileRead ReadTimetableFile(const std::string& path) {
  // The head is looked at once six bytes are in; a file of zeros or of
  // another format is refused after its first block.
  constexpr std::size_t kHeadBytes = 6;
  FileRead r;
  r.ok = ReadFileInBlocks(
      path, kMaxTimetableFileBytes,
      [&r](std::string_view block, std::uint64_t sizeHint) {
        // Taken before the append, so the head is checked exactly once, on the block that first
        // brings the total to six bytes or more; a file under six bytes is never checked here.
        const bool headSeen = r.bytes.size() >= kHeadBytes;
        if (r.bytes.empty() && sizeHint > 0) r.bytes.reserve(static_cast<std::size_t>(sizeHint));
        r.bytes += block;
        if (!headSeen && r.bytes.size() >= kHeadBytes && !LooksLikeResourceHead(r.bytes)) {
          // Set here because ReadFileInBlocks leaves `error` untouched when `take` returns false.
          r.error = "is no timetable resource (its first bytes are no zlib stream)";
          return false;
        }
        return true;
      },
      r.error);
  if (!r.ok) r.bytes.clear();
  return r;
}

LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare,
                              const std::function<void(const std::string&)>& onVersion) {
  LoadOutcome out;
  int trains = 0;
  try {
    // Inside the try, so a throw from `prepare` ends up in out.error.
    if (prepare) prepare();
    trains = DecodeAndParse(resource, db);
    if (onVersion) onVersion(db.versionText);
    // Set only after `onVersion` returns; if it throws, the count is not published.
    out.ok = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  // The parser read the lists into stored form; lists filled before a
  // failure of another kind go there too.
  if (db.StopListsArePlain()) EncodeAllStopLists(db);
  if (out.ok) db.PublishTrainCount(trains);
  // Raised after the count with release order, so a reader that acquires Ready sees the published
  // count.
  db.SetReady();
  return out;
}

ResourceCheck CheckTimetableResource(std::string_view resource) {
  ResourceCheck out;
  try {
    // A local table, dropped on return: checking never touches the loaded timetable.
    TimetableDb scratch;
    DecodeAndParse(resource, scratch);
    out.version = scratch.versionText;
    out.ok = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  return out;
}

}  // namespace tt
