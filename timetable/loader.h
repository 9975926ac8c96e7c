// The loader's decode-and-parse sequence, independent of the GUI.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model.h"

namespace tt {

struct LoadOutcome {
  bool ok = false;
  std::string error;  // empty on success; record bytes quoted in UTF-8, cut short
};

// Inflates, unscrambles and parses `resource` into `db`: it loads when the
// resource decodes exactly (InflateResource), the text parses and it holds
// at least one station and one train. On success calls
// `onVersion` with the version text (the GUI posts it to its label). Then,
// whatever happened (also when `prepare` or any step threw): stop lists go to
// stored form, the train count is published on success only, and the ready
// flag is raised. `prepare` runs first inside the protected region (the GUI
// writes its local pages there); it may be empty.
LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare = {},
                              const std::function<void(const std::string&)>& onVersion = {});

// Whether `resource` would load (the same decode, parse and content checks as
// LoadTimetableFrom, into a scratch table that is dropped again), and its
// version text. Chooses between timetables before one is loaded.
struct ResourceCheck {
  bool ok = false;
  std::string version;  // when ok
  std::string error;    // when not
};
ResourceCheck CheckTimetableResource(std::string_view resource);

// ---------------------------------------------------------------- files

// The largest timetable resource file that is read at all. A real one is
// under 2 MB.
inline constexpr std::uint64_t kMaxTimetableFileBytes = std::uint64_t{64} << 20;

struct FileRead {
  bool ok = false;
  std::string bytes;  // the whole file, when ok
  std::string error;  // why not, in English; the caller names the file
};

// Reads the whole file at `path` when it holds at most `maxBytes` bytes.
// A regular file larger than that is refused by its size before anything is
// read; a file that stat cannot size (a device such as /dev/zero, a pipe) is
// read up to the bound and refused past it, so memory never exceeds the
// bound. A directory is refused. Never throws.
FileRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes);

// The file at `path` block by block under the rules of ReadFileUpTo: each
// block goes to `take` with the file's size when stat knows it (else 0);
// `take` returning false ends the reading (it sets `error` when it wants to
// say why). False with `error` set on every failure. Never throws.
bool ReadFileInBlocks(const std::string& path, std::uint64_t maxBytes,
                      const std::function<bool(std::string_view block, std::uint64_t sizeHint)>& take,
                      std::string& error);

// A timetable resource file: ReadFileUpTo with kMaxTimetableFileBytes, and
// reading stops as soon as the first bytes show that the file cannot be a
// resource (LooksLikeResourceHead), so a file of zeros or of another format
// is refused after its first block.
FileRead ReadTimetableFile(const std::string& path);

}  // namespace tt
