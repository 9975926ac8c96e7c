/*
 * Reads a timetable source, either a folder or a .tar or .tar.xz archive, into a list of
 * SourceFile sorted by path. XzDecompress unpacks the whole archive into memory under a size
 * limit, and TarFiles then walks its 512-byte headers. A GNU long-name entry ('L') or a pax
 * extended header ('x') names the entry that follows it, so TarFiles keeps that name until the
 * next header uses it. Every failure is an ImportError, and a tar error is thrown again with the
 * source path in front.
 */
#include "archive.h"

#include <lzma.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "importer.h"

namespace ttpack {
namespace {

// Headers are one block long, and each entry's data is padded up to a whole number of blocks.
constexpr std::size_t kBlock = 512;

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError("cannot open " + path.string());
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) throw ImportError("cannot read " + path.string());
  return bytes;
}

// A NUL-terminated field of a header.
std::string Field(std::string_view block, std::size_t at, std::size_t width) {
  std::string_view f = block.substr(at, width);
  return std::string(f.substr(0, std::min(f.find('\0'), f.size())));
}

// An octal number field (blanks and NULs around it), or the base-256 form
// with the high bit of the first byte set.
std::uint64_t Number(std::string_view block, std::size_t at, std::size_t width, const std::string& where) {
  std::string_view f = block.substr(at, width);
  if (!f.empty() && (static_cast<unsigned char>(f[0]) & 0x80)) {
    // Base-256 form: only the low six bits of the first byte are kept, and then each following
    // byte is shifted in.
    std::uint64_t v = static_cast<unsigned char>(f[0]) & 0x3F;
    for (std::size_t k = 1; k < f.size(); ++k) {
      // Refuses once v reaches 2^55, before a shift by 8 could push bits past 64.
      if (v >> 55) throw ImportError(where + ": size field too large");
      v = (v << 8) | static_cast<unsigned char>(f[k]);
    }
    return v;
  }
  std::uint64_t v = 0;
  std::size_t k = 0;
  while (k < f.size() && (f[k] == ' ' || f[k] == '\0')) ++k;
  for (; k < f.size() && f[k] >= '0' && f[k] <= '7'; ++k) {
    // Stops before v * 8 could go past 64 bits; for example, "0000644 " gives 420.
    if (v >> 60) throw ImportError(where + ": number field too large");
    v = v * 8 + static_cast<std::uint64_t>(f[k] - '0');
  }
  for (; k < f.size(); ++k)
    if (f[k] != ' ' && f[k] != '\0') throw ImportError(where + ": bad number field in the header");
  return v;
}

bool AllZero(std::string_view block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

// The "path" record of a pax extended header ("LEN path=VALUE\n" records).
std::string PaxPath(std::string_view data, const std::string& where) {
  std::string path;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t len = 0, k = i;
    while (k < data.size() && data[k] >= '0' && data[k] <= '9' && k - i < 12)
      len = len * 10 + static_cast<std::size_t>(data[k++] - '0');
    // A record needs its digits, a blank, a length longer than its digits, and an end inside data.
    // For example, "16 path=a/b.txt\n" is 16 bytes long and gives "a/b.txt".
    if (k == i || k >= data.size() || data[k] != ' ' || len <= k - i || i + len > data.size())
      throw ImportError(where + ": damaged pax header");
    std::string_view rec = data.substr(k + 1, i + len - k - 1);
    if (!rec.empty() && rec.back() == '\n') rec.remove_suffix(1);
    // When path appears more than once, the last one wins.
    if (rec.substr(0, 5) == "path=") path = rec.substr(5);
    i += len;
  }
  return path;
}

}  // namespace

std::string XzDecompress(std::string_view xz, std::size_t limit) {
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&s, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
    throw ImportError("xz: decoder initialisation failed");
  std::string out;
  s.next_in = reinterpret_cast<const std::uint8_t*>(xz.data());
  s.avail_in = xz.size();
  lzma_ret rc = LZMA_OK;
  std::size_t produced = 0;
  while (rc == LZMA_OK) {
    if (produced == out.size()) {
      // The limit is reached only when the buffer is already full and the decoder still wants
      // room, so an output of exactly `limit` bytes still passes.
      if (out.size() >= limit) {
        lzma_end(&s);
        throw ImportError("xz: more than " + std::to_string(limit) + " bytes unpacked");
      }
      // Doubles the buffer, starting from at least 1 MiB, and never grows it past `limit`.
      out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 1 << 20)));
    }
    s.next_out = reinterpret_cast<std::uint8_t*>(out.data() + produced);
    s.avail_out = out.size() - produced;
    // LZMA_FINISH is passed once all input has been handed over; with LZMA_CONCATENATED, streams
    // that follow one another are decoded as one.
    rc = lzma_code(&s, s.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    produced = out.size() - s.avail_out;
  }
  lzma_end(&s);
  if (rc != LZMA_STREAM_END) throw ImportError("xz: damaged or cut data (liblzma error " + std::to_string(rc) + ")");
  out.resize(produced);
  return out;
}

std::vector<SourceFile> TarFiles(std::string_view tar) {
  std::vector<SourceFile> files;
  std::string longName, paxPath;
  std::size_t at = 0;
  while (true) {
    if (at + kBlock > tar.size()) {
      // Empty input, or input that is not a whole number of blocks, is an error.
      if (at == tar.size() && at > 0) break;  // end without the two zero blocks: tolerated
      throw ImportError("tar: archive cut short at byte " + std::to_string(at));
    }
    const std::string_view block = tar.substr(at, kBlock);
    if (AllZero(block)) break;
    const std::string where = "tar: header at byte " + std::to_string(at);
    std::uint64_t sum = 0;
    // The checksum covers every header byte, with its own eight-byte field counted as blanks.
    for (std::size_t k = 0; k < kBlock; ++k) sum += (k >= 148 && k < 156) ? ' ' : static_cast<unsigned char>(block[k]);
    if (Number(block, 148, 8, where) != sum)
      throw ImportError(where + ": checksum does not match (not a tar archive?)");
    const std::uint64_t size = Number(block, 124, 12, where);
    const char type = block[156];
    const std::size_t dataAt = at + kBlock;
    // Comparing size with the bytes that remain keeps dataAt + size from overflowing.
    if (size > tar.size() - dataAt) throw ImportError(where + ": entry runs past the end of the archive");
    const std::string_view data = tar.substr(dataAt, static_cast<std::size_t>(size));
    // Data is rounded up to a whole block: a size of 1000 moves `at` 1024 bytes past dataAt.
    at = dataAt + (static_cast<std::size_t>(size) + kBlock - 1) / kBlock * kBlock;

    if (type == 'L') {
      longName = std::string(data.substr(0, std::min(data.find('\0'), data.size())));
      continue;
    }
    if (type == 'x') {
      paxPath = PaxPath(data, where);
      continue;
    }
    std::string path = Field(block, 0, 100);
    // Only the POSIX magic "ustar" followed by NUL brings in the 155-byte prefix; the GNU form
    // "ustar " does not.
    if (block.substr(257, 5) == "ustar" && block.substr(257, 6) != "ustar ") {
      const std::string prefix = Field(block, 345, 155);
      if (!prefix.empty()) path = prefix + "/" + path;
    }
    // A pax path takes priority over a long name, and a long name over the header's own name. Both
    // are cleared by every entry other than 'L' or 'x', including the entries skipped below.
    if (!longName.empty()) path = longName;
    if (!paxPath.empty()) path = paxPath;
    longName.clear();
    paxPath.clear();
    // Regular files are kept: '0', the old '\0', and contiguous '7'.
    if (type != '0' && type != '\0' && type != '7') continue;  // folders, links and the like
    while (path.rfind("./", 0) == 0) path.erase(0, 2);
    files.push_back({path, std::string(data)});
  }
  return files;
}

std::vector<SourceFile> ReadSourceFiles(const std::filesystem::path& source) {
  namespace fs = std::filesystem;
  std::vector<SourceFile> files;
  if (fs::is_directory(source)) {
    for (const auto& e : fs::recursive_directory_iterator(source)) {
      if (!e.is_regular_file()) continue;
      // Folder paths are made relative and use '/' separators, so they take the same form as
      // archive paths.
      files.push_back({fs::relative(e.path(), source).generic_string(), ReadFileBytes(e.path())});
    }
  } else {
    const std::string name = source.filename().string();
    auto endsWith = [&](std::string_view end) {
      return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    std::string bytes = ReadFileBytes(source);
    if (endsWith(".tar.xz") || endsWith(".txz"))
      bytes = XzDecompress(bytes);
    else if (!endsWith(".tar"))
      throw ImportError(source.string() + ": neither a folder nor a .tar or .tar.xz archive");
    try {
      files = TarFiles(bytes);
    } catch (const ImportError& e) {
      throw ImportError(source.string() + ": " + e.what());
    }
  }
  // Sorting by path gives the same order whatever the folder walk or the archive order was.
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace ttpack
