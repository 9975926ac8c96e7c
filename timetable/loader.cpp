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
  ResourceBuffer buffer{std::string(resource), 0};
  InflateResource(buffer);
  UnscrambleResource(buffer);
  std::string plain = std::move(buffer.bytes);
  ParseCounts counts = ParseTimetableText(plain, db);
  // A text without stations or trains is no timetable, even if it parses.
  if (counts.stations == 0) throw ParseError("the timetable holds no station");
  if (counts.trains == 0) throw ParseError("the timetable holds no train");
  return static_cast<int>(counts.trains);
}

std::string SystemReason(int err) { return std::generic_category().message(err); }

std::string MegabytesText(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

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

// ReadFileUpTo, and with `headCheck` the refusal of a file whose first
// bytes the check turns down (`headError` says why).
FileRead ReadCapped(const std::string& path, std::uint64_t maxBytes, bool (*headCheck)(std::string_view),
                    std::size_t headBytes, const char* headError) {
  FileRead r;
  // Not blocking on open: a pipe without a writer must not hang the reader.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    r.error = SystemReason(errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    r.error = SystemReason(errno);
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.error = "is a directory, not a file";
    return r;
  }
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    r.error = "is larger than " + MegabytesText(maxBytes) + " (" + std::to_string(st.st_size) + " bytes)";
    return r;
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string bytes;
  if (regular) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::vector<char> block(std::size_t{64} << 10);
  bool headChecked = headCheck == nullptr;
  for (;;) {
    const ssize_t n = ::read(fd.get(), block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = SystemReason(errno);
      return r;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
      r.error = "holds more than " + MegabytesText(maxBytes);
      return r;
    }
    bytes.append(block.data(), static_cast<std::size_t>(n));
    if (!headChecked && bytes.size() >= headBytes) {
      if (!headCheck(bytes)) {
        r.error = headError;
        return r;
      }
      headChecked = true;
    }
  }
  r.ok = true;
  r.bytes = std::move(bytes);
  return r;
}

}  // namespace

FileRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes) try {
  return ReadCapped(path, maxBytes, nullptr, 0, "");
} catch (const std::exception& e) {
  return {false, {}, e.what()};
}

FileRead ReadTimetableFile(const std::string& path) try {
  return ReadCapped(path, kMaxTimetableFileBytes, &LooksLikeResourceHead, 6,
                    "is no timetable resource (its first bytes are no zlib stream)");
} catch (const std::exception& e) {
  return {false, {}, e.what()};
}

LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare,
                              const std::function<void(const std::string&)>& onVersion) {
  LoadOutcome out;
  int trains = 0;
  try {
    if (prepare) prepare();
    trains = DecodeAndParse(resource, db);
    if (onVersion) onVersion(db.versionText);
    out.ok = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  EncodeAllStopLists(db);
  if (out.ok) db.PublishTrainCount(trains);
  db.SetReady();
  return out;
}

ResourceCheck CheckTimetableResource(std::string_view resource) {
  ResourceCheck out;
  try {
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
