// Writing a whole file so that readers never see half of it: the bytes go to
// a new temporary file in the same folder, which then replaces the target in
// one rename. On any failure the target is left as it was and the temporary
// file is removed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tt {

struct FileWriteResult {
  bool ok = false;
  std::string error;  // UTF-8, names the path and the system's reason; empty when ok
  int errorNumber = 0;  // the system's error number (errno), 0 when ok or unknown
};

// Writes `bytes` as the whole content of `path`, creating or replacing it.
// The path is used as given (no shell, no expansion). When `path` is a
// symbolic link, the file it points to is replaced and the link stays.
// A replaced file keeps its permission bits; a new one gets 0666 less the
// umask. Never throws.
FileWriteResult WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tt
