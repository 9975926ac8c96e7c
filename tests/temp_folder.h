// A fresh folder under the test temp folder for one test, removed with
// everything in it at the test's end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace testutil {

// Each instance names its folder from the given name, the process id and a counter per process.
// Parallel test processes and repeated names in one process then get separate folders. Copying is
// deleted so that only one object removes the folder.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    static int n = 0;
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("wexur_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(++n));
    // Anything already at that path is removed before the folder is created, so each test starts
    // empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  // Removal errors go into ec and are ignored, so the destructor never throws.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Joins a file name onto the folder and returns the path as a string for ReadFile and WriteFile.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
  // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // Truncates any existing file and writes the bytes unchanged.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testutil
