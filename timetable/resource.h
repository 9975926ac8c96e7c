// The embedded timetable resource: a 4-byte little-endian length N, then a
// zlib stream of exactly N inflated bytes, the timetable text scrambled by a
// four-segment byte substitution.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tt {

class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A byte buffer with a read position, as the loader works on it.
struct ResourceBuffer {
  std::string bytes;
  std::size_t position = 0;
};

// Format constants shared by the encoder (ttpack) and the decoder.
namespace format {

// Segment ends (0-based, inclusive) are a_k * (N / kDivisor) + b_k.
inline constexpr std::uint32_t kDivisor = 16;
inline constexpr std::array<std::uint32_t, 3> kSegA = {3, 7, 12};
inline constexpr std::array<std::uint32_t, 3> kSegB = {5, 11, 17};

// The ten characters that stand for the digits 0..9 in the coded fare
// stream. None of them is a digit, ".", blank, "|", "#", CR, LF or NUL, so
// they never occur in a fare text.
inline constexpr std::string_view kDigitCode = "!$%&'()*+,";

}  // namespace format

// The most text a timetable resource may announce and inflate to. The
// national timetable is about 5 MB of text; anything beyond this bound is
// refused before it is inflated.
inline constexpr std::uint32_t kMaxTimetableTextBytes = std::uint32_t{64} << 20;

// N as the resource's first four bytes announce it; 0 for fewer than four.
std::uint32_t AnnouncedTextBytes(std::string_view resource);

// Whether the first bytes of a resource (its length and at least the two
// bytes that follow) can begin a timetable: bytes 4 and 5 must be a zlib
// header of deflate data without a preset dictionary. True for fewer than six
// bytes (too few to tell). Lets a reader refuse a file of zeros or another
// format after its first bytes.
bool LooksLikeResourceHead(std::string_view head);

// Index (0..3) of the segment that byte `i` of an N-byte text belongs to.
// Byte i belongs to the first segment whose end is >= i; the last segment
// takes the rest. When N is so small that the ends fall beyond the data,
// every byte lies in segment 0 (up to its end) and later segments are empty;
// the rule holds for every N, including 0.
int SegmentOfByte(std::uint32_t n, std::uint32_t i);

// The substitution table of a segment (plain byte -> scrambled byte) and its inverse.
const std::array<std::uint8_t, 256>& ScrambleTable(int segment);
const std::array<std::uint8_t, 256>& UnscrambleTable(int segment);

// Reads N from offset 0 and inflates the zlib stream from offset 4, which
// must hold exactly N bytes and end there with a valid checksum, the last
// byte of the resource; replaces the buffer's content with the N bytes and
// positions it at 0. Throws ResourceError on a short header, an N above
// kMaxTimetableTextBytes, an inflate error (damaged data or checksum), fewer
// or more than N bytes, a stream cut short before its end, or bytes after it.
// The output grows with what the stream yields, so memory follows the data,
// not the announcement; input lengths are 64-bit throughout.
void InflateResource(ResourceBuffer& buffer);
// The same on the resource's bytes where they are: returns the N bytes.
std::string InflateResource(std::string_view resource);

// The text of a resource piece by piece. A sound stream is inflated in one
// call into a buffer of the announced size (its pages touched only as the
// stream fills them) and handed out from there; any other stream inflates
// step by step as it is read, holding only the piece asked for. Same checks
// and messages as InflateResource: the header when made, a damaged stream or
// one that ends early while reading, the end of the stream (nothing more, the
// checksum, no bytes after it) in Finish.
class ResourceTextReader {
 public:
  // With `unscramble`, the bytes come out plain (UnscrambleResource's tables).
  ResourceTextReader(std::string_view resource, bool unscramble);
  ~ResourceTextReader();
  ResourceTextReader(const ResourceTextReader&) = delete;
  ResourceTextReader& operator=(const ResourceTextReader&) = delete;

  // N, the text's announced length, and the bytes of the zlib stream.
  std::uint32_t TextBytes() const { return n_; }
  std::uint64_t StreamBytes() const { return streamBytes_; }
  // Writes the next bytes of the text, at most `max`, to `out` and returns
  // their number: 0 once all N are out.
  std::size_t Read(char* out, std::size_t max);
  // Reads whatever is left of the N bytes and checks the end of the stream.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint32_t n_ = 0;
  std::uint64_t streamBytes_ = 0;
  std::uint64_t produced_ = 0;
  bool unscramble_;
};

// Replaces each byte by the inverse table entry of its segment; position set to 0.
void UnscrambleResource(ResourceBuffer& buffer);

// Encoder side: scrambles a plain text and wraps it as a resource. A text
// longer than kMaxTimetableTextBytes is refused (ResourceError).
std::string ScrambleText(std::string_view plain);
std::string PackResource(std::string_view plainText, int level = 9);

// The plain timetable text of a resource: InflateResource, then the
// unscrambling, without a copy of the resource.
std::string UnpackResource(std::string_view resource);

}  // namespace tt
