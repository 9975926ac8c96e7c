// The files of a timetable source that comes as many files: a folder, a tar
// archive or a tar archive compressed with xz.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ttpack {

struct SourceFile {
  std::string path;  // relative to the folder or archive root, "/" separated
  std::string bytes;
};

// Unpacks xz data (liblzma). Throws ImportError on damaged data or when more
// than `limit` bytes would come out.
std::string XzDecompress(std::string_view xz, std::size_t limit = std::size_t{1} << 30);

// The regular files of a tar archive (ustar, GNU long names, pax paths), in
// archive order. Throws ImportError on a damaged or cut archive.
std::vector<SourceFile> TarFiles(std::string_view tar);

// Every regular file of a folder (recursively), a .tar or a .tar.xz archive,
// sorted by path.
std::vector<SourceFile> ReadSourceFiles(const std::filesystem::path& source);

}  // namespace ttpack
