/*
 * Writes a whole file by creating a uniquely named temporary in the target's folder, filling it,
 * copying a replaced regular file's permission bits onto it, flushing it to disk and renaming it
 * over the target. Write runs these steps in order and removes the temporary on any failure.
 * WriteFileReplacing wraps Write so that an exception becomes a failed result whose error number
 * is 0.
 */
#include "file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <system_error>

namespace tt {
namespace {

namespace fs = std::filesystem;

// The message is `what`, the path in double quotes, a colon and the system's text for `err`.
std::string Failure(std::string_view what, const fs::path& path, int err) {
  std::string text(what);
  text += " \"";
  text += path.string();
  text += "\": ";
  text += std::generic_category().message(err);
  return text;
}

// A single write may take only part of the bytes, so the loop drops what was written and retries
// until nothing is left. A signal interruption (EINTR) restarts the call; any other error leaves
// errno in `err`.
bool WriteAll(int fd, std::string_view bytes, int& err) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A fresh file next to `target`, opened for writing; -1 with `err` set when
// none could be made.
int CreateTemporary(const fs::path& target, fs::path& temporary, int& err) {
  std::random_device seed;
  // The seed mixes two random words with the process id, so two processes making temporaries in
  // one folder draw different name sequences.
  std::mt19937_64 gen((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                      static_cast<std::uint64_t>(::getpid()));
  const fs::path folder = target.parent_path();
  // O_EXCL makes open fail with EEXIST instead of reusing an existing name. Such a clash draws a
  // new name, up to 64 times; any other error ends the search at once.
  for (int attempt = 0; attempt < 64; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".wexur-%016llx.tmp", static_cast<unsigned long long>(gen()));
    temporary = folder.empty() ? fs::path(name) : folder / name;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      err = errno;
      return -1;
    }
  }
  err = EEXIST;
  return -1;
}

FileWriteResult Write(const fs::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return {false, Failure("Cannot write", path, EISDIR), EISDIR};

  // Through a symbolic link, replace the file it points to and keep the link.
  fs::path target = path;
  std::error_code ec;
  // When the link cannot be resolved, `ec` is set and `target` stays the link path itself, so the
  // rename replaces the link.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = std::move(resolved);
  }

  struct stat old {};
  // A failed stat counts as a new file; `old` is read only when `replacing` is true.
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return {false, Failure("Cannot write", path, EISDIR), EISDIR};

  int err = 0;
  fs::path temporary;
  const int fd = CreateTemporary(target, temporary, err);
  if (fd < 0) return {false, Failure("Cannot create a file in the folder of", path, err), err};

  bool ok = WriteAll(fd, bytes, err);
  // Only a replaced regular file passes on its permission bits; a new file keeps the mode open
  // gave it, 0666 less the umask.
  if (ok && replacing && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  // The data reaches the disk before the rename, so the target is never replaced by a file whose
  // content is still only in memory.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  // The descriptor is closed in every case, but a close error is recorded only when no earlier
  // step failed, so the first error is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // The rename is the single step that swaps in the new content. The temporary lies in the
  // target's folder, so both are on one file system.
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return {false, Failure("Cannot write", path, err), err};
  }
  return {true, {}, 0};
}

}  // namespace

FileWriteResult WriteFileReplacing(const fs::path& path, std::string_view bytes) {
  try {
    return Write(path, bytes);
  } catch (const std::exception& e) {
    return {false, std::string("Cannot write \"") + path.string() + "\": " + e.what(), 0};
  } catch (...) {
    return {false, std::string("Cannot write \"") + path.string() + "\"", 0};
  }
}

}  // namespace tt
