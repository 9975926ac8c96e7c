#include "resource.h"

#include <zlib.h>

#include <algorithm>

#include <cstring>

namespace tt {
namespace {

using Table = std::array<std::uint8_t, 256>;

// A fixed permutation of the byte values, produced by a Fisher-Yates shuffle
// driven by a small linear congruential generator. Evaluated at compile time.
constexpr Table MakePermutation(std::uint32_t seed) {
  Table t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  std::uint32_t s = seed;
  for (int i = 255; i > 0; --i) {
    s = s * 1664525u + 1013904223u;
    int j = static_cast<int>((s >> 8) % static_cast<std::uint32_t>(i + 1));
    std::uint8_t tmp = t[i];
    t[i] = t[j];
    t[j] = tmp;
  }
  return t;
}

constexpr Table Invert(const Table& t) {
  Table inv{};
  for (int i = 0; i < 256; ++i) inv[t[i]] = static_cast<std::uint8_t>(i);
  return inv;
}

constexpr std::array<Table, 4> kScramble = {
    MakePermutation(0x5EED0001u), MakePermutation(0x2019A17Fu),
    MakePermutation(0x0BADCAFEu), MakePermutation(0x7E11E5EDu)};
constexpr std::array<Table, 4> kUnscramble = {Invert(kScramble[0]), Invert(kScramble[1]),
                                              Invert(kScramble[2]), Invert(kScramble[3])};

constexpr bool IsPermutation(const Table& t) {
  bool seen[256] = {};
  for (auto v : t) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kScramble[0]) && IsPermutation(kScramble[1]) &&
              IsPermutation(kScramble[2]) && IsPermutation(kScramble[3]));

struct SegmentEnds {
  std::uint64_t end[3];
};

SegmentEnds EndsFor(std::uint32_t n) {
  std::uint64_t q = n / format::kDivisor;
  SegmentEnds e{};
  for (int k = 0; k < 3; ++k) e.end[k] = format::kSegA[k] * q + format::kSegB[k];
  return e;
}

// Applies the per-segment tables to every byte in place.
void Substitute(std::string& bytes, const std::array<Table, 4>& tables) {
  std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  SegmentEnds e = EndsFor(n);
  std::uint64_t start = 0;
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  for (int seg = 0; seg < 4 && start < n; ++seg) {
    std::uint64_t stop = seg < 3 ? std::min<std::uint64_t>(e.end[seg] + 1, n) : n;
    const Table& t = tables[seg];
    for (std::uint64_t i = start; i < stop; ++i) p[i] = t[p[i]];
    if (stop > start) start = stop;
  }
}

}  // namespace

int SegmentOfByte(std::uint32_t n, std::uint32_t i) {
  SegmentEnds e = EndsFor(n);
  for (int k = 0; k < 3; ++k)
    if (i <= e.end[k]) return k;
  return 3;
}

const std::array<std::uint8_t, 256>& ScrambleTable(int segment) { return kScramble.at(segment); }
const std::array<std::uint8_t, 256>& UnscrambleTable(int segment) { return kUnscramble.at(segment); }

void InflateResource(ResourceBuffer& buffer) {
  const std::string& in = buffer.bytes;
  if (in.size() < 4) throw ResourceError("timetable resource: header shorter than 4 bytes");
  const auto* u = reinterpret_cast<const unsigned char*>(in.data());
  std::uint32_t n = static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
                    static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;

  // Deflate expands at most about 1032:1, so a stream that cannot hold N
  // bytes is refused before anything is allocated for them.
  const std::uint64_t streamBytes = in.size() - 4;
  if (static_cast<std::uint64_t>(n) > streamBytes * 1032 + 64)
    throw ResourceError("timetable resource: fewer bytes inflated than announced");

  // The stream must hold exactly the N announced bytes and end there, with
  // its checksum: a stream that is cut short, longer than announced, damaged
  // or followed by other bytes is no timetable.
  std::string out(n, '\0');
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw ResourceError("timetable resource: zlib initialisation failed");
  zs.next_in = const_cast<Bytef*>(u + 4);
  zs.avail_in = static_cast<uInt>(streamBytes);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(n);
  int rc = Z_OK;
  while (rc == Z_OK && zs.avail_out > 0) {
    const uInt before = zs.avail_in + zs.avail_out;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_OK && zs.avail_in + zs.avail_out == before) break;  // no progress: input exhausted
  }
  const std::size_t produced = n - zs.avail_out;
  if (produced == n && rc == Z_OK) {
    // All N bytes are out; what follows must be the end of the stream and
    // its checksum, not more data.
    unsigned char extra = 0;
    zs.next_out = &extra;
    zs.avail_out = 1;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out == 0) {
      inflateEnd(&zs);
      throw ResourceError("timetable resource: more bytes inflated than announced");
    }
  }
  const uInt trailing = zs.avail_in;
  inflateEnd(&zs);
  if (produced < n) {
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw ResourceError("timetable resource: inflate error");
    throw ResourceError("timetable resource: fewer bytes inflated than announced");
  }
  if (rc == Z_DATA_ERROR) throw ResourceError("timetable resource: inflate error (damaged data or checksum)");
  if (rc != Z_STREAM_END) throw ResourceError("timetable resource: the stream does not end (cut short?)");
  if (trailing != 0) throw ResourceError("timetable resource: bytes after the end of the stream");
  buffer.bytes = std::move(out);
  buffer.position = 0;
}

void UnscrambleResource(ResourceBuffer& buffer) {
  Substitute(buffer.bytes, kUnscramble);
  buffer.position = 0;
}

std::string ScrambleText(std::string_view plain) {
  std::string s(plain);
  Substitute(s, kScramble);
  return s;
}

std::string PackResource(std::string_view plainText, int level) {
  if (plainText.size() > 0xFFFFFFFFu) throw ResourceError("timetable text too large");
  std::string scrambled = ScrambleText(plainText);
  uLongf bound = compressBound(static_cast<uLong>(scrambled.size()));
  std::string out(4 + bound, '\0');
  std::uint32_t n = static_cast<std::uint32_t>(scrambled.size());
  out[0] = static_cast<char>(n & 0xFF);
  out[1] = static_cast<char>((n >> 8) & 0xFF);
  out[2] = static_cast<char>((n >> 16) & 0xFF);
  out[3] = static_cast<char>((n >> 24) & 0xFF);
  uLongf destLen = bound;
  int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &destLen,
                     reinterpret_cast<const Bytef*>(scrambled.data()), static_cast<uLong>(scrambled.size()),
                     level);
  if (rc != Z_OK) throw ResourceError("timetable resource: deflate failed");
  out.resize(4 + destLen);
  return out;
}

std::string UnpackResource(std::string_view resource) {
  ResourceBuffer b{std::string(resource), 0};
  InflateResource(b);
  UnscrambleResource(b);
  return std::move(b.bytes);
}

}  // namespace tt
