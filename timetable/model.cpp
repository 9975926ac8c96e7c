/*
 * Implements the stored form: a byte substitution table and its inverse, both built at compile
 * time, applied byte by byte to single strings or to every train's stop list. The whole-table
 * functions also set the flag StopListsArePlain reports. Encoding twice with no decode in between
 * leaves the lists one decode short of plain.
 */
#include "model.h"

#include <array>
#include <cstdint>

namespace tt {
namespace {

using Table = ByteTable;

// E: an affine permutation of the byte values; D its inverse.
constexpr Table MakeEncode() {
  Table t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>((b * 167 + 91) & 0xFF);
  return t;
}
// Every entry of d is filled only because e is a permutation, which the static_assert below
// confirms.
constexpr Table MakeDecode(const Table& e) {
  Table d{};
  for (int b = 0; b < 256; ++b) d[e[b]] = static_cast<unsigned char>(b);
  return d;
}
constexpr Table kE = MakeEncode();
constexpr Table kD = MakeDecode(kE);

constexpr bool RoundTrips() {
  for (int b = 0; b < 256; ++b)
    if (kD[kE[b]] != b) return false;
  return true;
}
static_assert(RoundTrips());

inline void Apply(std::string& s, const Table& t) {
  // Bytes are read as unsigned char so that values of 0x80 and above index the table at 128 to
  // 255.
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  for (std::size_t i = 0, n = s.size(); i < n; ++i) p[i] = t[p[i]];
}

}  // namespace

const ByteTable& StoredFormBytes() { return kE; }
const ByteTable& PlainFormBytes() { return kD; }

std::string EncodeStoredText(std::string_view text) {
  std::string s(text);
  Apply(s, kE);
  return s;
}

std::string DecodeStoredText(std::string_view text) {
  std::string s(text);
  Apply(s, kD);
  return s;
}

// In place: the length never changes.
void EncodeStoredInPlace(std::string& text) { Apply(text, kE); }
void DecodeStoredInPlace(std::string& text) { Apply(text, kD); }

void EncodeAllStopLists(TimetableDb& db) {
  for (auto& t : db.trains) Apply(t.stops, kE);
  db.stopListsPlain_ = false;
}

void DecodeAllStopLists(TimetableDb& db) {
  for (auto& t : db.trains) Apply(t.stops, kD);
  db.stopListsPlain_ = true;
}

}  // namespace tt
