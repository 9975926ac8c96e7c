#include "resource.h"

#include "adler32.h"
#include "byte_table.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <cstring>
#include <string>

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
  for (int seg = 0; seg < 4 && start < n; ++seg) {
    std::uint64_t stop = seg < 3 ? std::min<std::uint64_t>(e.end[seg] + 1, n) : n;
    if (stop > start) {
      char* p = bytes.data() + start;
      TranslateBytes(tables[static_cast<std::size_t>(seg)], p, p, static_cast<std::size_t>(stop - start));
      start = stop;
    }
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

namespace {

// zlib takes at most this many input bytes per call (its counters are
// 32-bit); longer input is handed over in pieces.
constexpr std::uint64_t kInflateInputPiece = std::uint64_t{1} << 30;

// The first output buffer: enough for a typical compression ratio, so a
// timetable seldom needs more than one or two enlargements, and never more
// than the announcement.
std::size_t FirstOutputSize(std::uint32_t n, std::uint64_t streamBytes) {
  const std::uint64_t guess = std::max<std::uint64_t>(streamBytes * 4, std::uint64_t{64} << 10);
  return static_cast<std::size_t>(std::min<std::uint64_t>(n, guess));
}

// A zlib stream inflated as raw deflate data, its header and its Adler-32
// checked here (zlib's own checksum loop takes a tenth of the time); Step
// answers as zlib's inflate() would on the whole stream.
class Inflater {
 public:
  Inflater(const unsigned char* data, std::uint64_t size) : next_(data), left_(size) {
    if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK) throw ResourceError("timetable resource: zlib initialisation failed");
    // The header: deflate, a window of at most 32 KiB, its check bits, no
    // preset dictionary. zlib needs both bytes before it says anything, and
    // the dictionary's four-byte number before it asks for one.
    if (left_ < 2) {
      header_ = Z_BUF_ERROR;
    } else {
      const unsigned cmf = next_[0], flg = next_[1];
      if ((cmf * 256 + flg) % 31 != 0 || (cmf & 0x0F) != Z_DEFLATED || (cmf >> 4) > 7) header_ = Z_DATA_ERROR;
      else if (flg & 0x20) header_ = left_ < 6 ? Z_BUF_ERROR : Z_NEED_DICT;
      next_ += 2;
      left_ -= 2;
    }
  }
  ~Inflater() { inflateEnd(&zs_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates into out[0, size) and returns inflate's code; `out` is filled
  // up to the returned count.
  int Step(unsigned char* out, std::size_t size, std::size_t& written) {
    written = 0;
    if (header_ != Z_OK) return header_;
    if (ended_) return Z_STREAM_END;
    TakeInput();
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(size);
    int rc = inflate(&zs_, Z_NO_FLUSH);
    written = size - zs_.avail_out;
    adler_ = Adler32(adler_, reinterpret_cast<const char*>(out), written);
    if (rc == Z_STREAM_END) rc = CheckTrailer(written > 0);
    return rc;
  }
  // Input bytes not consumed yet.
  std::uint64_t Unread() const { return zs_.avail_in + left_; }

 private:
  void TakeInput() {
    if (zs_.avail_in == 0 && left_ > 0) {
      const std::uint64_t piece = std::min(left_, kInflateInputPiece);
      zs_.next_in = const_cast<Bytef*>(next_);
      zs_.avail_in = static_cast<uInt>(piece);
      next_ += piece;
      left_ -= piece;
    }
  }

  // The four bytes after the deflate data: the Adler-32 of the output, most
  // significant first. Missing ones leave the stream unended, as zlib does
  // (which answers Z_OK when the same call gave output).
  int CheckTrailer(bool progressed) {
    if (Unread() < 4) return progressed ? Z_OK : Z_BUF_ERROR;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) {
      TakeInput();
      stored = stored << 8 | *zs_.next_in;
      ++zs_.next_in;
      --zs_.avail_in;
    }
    if (stored != adler_) return Z_DATA_ERROR;
    ended_ = true;
    return Z_STREAM_END;
  }

  z_stream zs_{};
  const unsigned char* next_;
  std::uint64_t left_;
  int header_ = Z_OK;
  bool ended_ = false;
  std::uint32_t adler_ = 1;
};

bool IsInflateError(int rc) {
  return rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR;
}

}  // namespace

std::uint32_t AnnouncedTextBytes(std::string_view resource) {
  if (resource.size() < 4) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(resource.data());
  return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
         static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

bool LooksLikeResourceHead(std::string_view head) {
  if (head.size() < 6) return true;  // too short to tell
  const auto cmf = static_cast<unsigned char>(head[4]);
  const auto flg = static_cast<unsigned char>(head[5]);
  // A zlib stream of deflate data: method 8, a window of at most 32 KiB, a
  // header checksum that makes the two bytes a multiple of 31, no preset
  // dictionary.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

struct ResourceTextReader::State {
  State(const unsigned char* data, std::uint64_t size, std::uint32_t n) {
    if (!InflateWhole(data, size, n)) inflater.emplace(data, size);
  }

  // A sound stream inflates in one call of libdeflate, about three times as
  // fast as zlib's steps. Taken only when the call consumes the whole stream
  // and yields exactly the n bytes announced, its checksum checked; anything
  // else goes through the zlib steps, which tell what is wrong. The buffer is
  // left uninitialised: only the bytes the stream really yields are written.
  bool InflateWhole(const unsigned char* data, std::uint64_t size, std::uint32_t n) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) return false;
    whole.reset(new char[n == 0 ? 1 : n]);
    std::size_t in = 0, out = 0;
    const libdeflate_result rc =
        libdeflate_zlib_decompress_ex(d, data, static_cast<std::size_t>(size), whole.get(), n, &in, &out);
    libdeflate_free_decompressor(d);
    if (rc == LIBDEFLATE_SUCCESS && in == size && out == n) return true;
    whole.reset();
    return false;
  }

  std::unique_ptr<char[]> whole;      // the whole text, when one call took the stream
  std::optional<Inflater> inflater;  // else the steps
  int rc = Z_OK;
};

ResourceTextReader::ResourceTextReader(std::string_view in, bool unscramble) : unscramble_(unscramble) {
  if (in.size() < 4) throw ResourceError("timetable resource: header shorter than 4 bytes");
  n_ = AnnouncedTextBytes(in);
  if (n_ > kMaxTimetableTextBytes)
    throw ResourceError("timetable resource: announces " + std::to_string(n_) +
                        " bytes of text, more than a timetable can hold (" +
                        std::to_string(kMaxTimetableTextBytes >> 20) + " MB)");

  // Deflate expands at most about 1032:1, so a stream that cannot hold N
  // bytes is refused before anything is inflated.
  streamBytes_ = in.size() - 4;
  if (static_cast<std::uint64_t>(n_) > streamBytes_ * 1032 + 64)
    throw ResourceError("timetable resource: fewer bytes inflated than announced");
  state_ = std::make_unique<State>(reinterpret_cast<const unsigned char*>(in.data()) + 4, streamBytes_, n_);
}

ResourceTextReader::~ResourceTextReader() = default;

std::size_t ResourceTextReader::Read(char* out, std::size_t max) {
  const std::size_t want = std::min<std::size_t>(max, n_ - produced_);
  if (want == 0) return 0;
  // The bytes come from the one-call buffer, or straight into `out` from the
  // zlib steps (a step may use input without giving output; the next one
  // goes on).
  std::size_t written = 0;
  const char* from = out;
  if (state_->whole) {
    from = state_->whole.get() + produced_;
    written = want;
  } else {
    do state_->rc = state_->inflater->Step(reinterpret_cast<unsigned char*>(out), want, written);
    while (written == 0 && state_->rc == Z_OK);
  }
  if (unscramble_ && written > 0) {
    // Each byte through the table of its segment, in the same pass as the
    // copy out of the buffer.
    const SegmentEnds e = EndsFor(n_);
    std::uint64_t at = produced_;
    const std::uint64_t stop = produced_ + written;
    for (int seg = 0; seg < 4 && at < stop; ++seg) {
      const std::uint64_t segmentStop = seg < 3 ? std::min<std::uint64_t>(e.end[seg] + 1, stop) : stop;
      if (segmentStop > at) {
        const std::size_t offset = static_cast<std::size_t>(at - produced_);
        TranslateBytes(kUnscramble[static_cast<std::size_t>(seg)], from + offset, out + offset,
                       static_cast<std::size_t>(segmentStop - at));
        at = segmentStop;
      }
    }
  } else if (from != out) {
    std::memcpy(out, from, written);
  }
  produced_ += written;
  // Z_BUF_ERROR: no progress was possible, the input is used up.
  if (state_->rc != Z_OK && produced_ < n_) {
    if (IsInflateError(state_->rc)) throw ResourceError("timetable resource: inflate error");
    throw ResourceError("timetable resource: fewer bytes inflated than announced");
  }
  return written;
}

void ResourceTextReader::Finish() {
  char rest[4096];
  while (Read(rest, sizeof rest) > 0) {
  }
  // The one-call inflate has checked the end of the stream already.
  if (state_->whole) return;
  // All N bytes are out; what follows must be the end of the stream and its
  // checksum, not more data: a stream that is cut short, longer than
  // announced, damaged or followed by other bytes is no timetable.
  int& rc = state_->rc;
  while (rc == Z_OK) {
    unsigned char extra = 0;
    std::size_t written = 0;
    rc = state_->inflater->Step(&extra, 1, written);
    if (written != 0) throw ResourceError("timetable resource: more bytes inflated than announced");
  }
  if (IsInflateError(rc)) throw ResourceError("timetable resource: inflate error (damaged data or checksum)");
  if (rc != Z_STREAM_END) throw ResourceError("timetable resource: the stream does not end (cut short?)");
  if (state_->inflater->Unread() != 0) throw ResourceError("timetable resource: bytes after the end of the stream");
}

std::string InflateResource(std::string_view in) {
  ResourceTextReader reader(in, /*unscramble=*/false);
  const std::uint32_t n = reader.TextBytes();
  // The output grows as the stream really yields bytes: an announcement
  // alone never makes the decoder allocate its size.
  std::string out(FirstOutputSize(n, reader.StreamBytes()), '\0');
  std::size_t produced = 0;
  while (produced < n) {
    if (produced == out.size()) out.resize(std::min<std::size_t>(n, out.size() * 2));
    produced += reader.Read(out.data() + produced, out.size() - produced);
  }
  reader.Finish();
  out.resize(n);
  return out;
}

void InflateResource(ResourceBuffer& buffer) {
  buffer.bytes = InflateResource(std::string_view(buffer.bytes));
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
  if (plainText.size() > kMaxTimetableTextBytes) throw ResourceError("timetable text too large");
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
  std::string text = InflateResource(resource);
  Substitute(text, kUnscramble);
  return text;
}

}  // namespace tt
