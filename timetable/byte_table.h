// Byte work over long texts: a substitution of every byte through a
// 256-entry table, and the positions of one byte value. Both use the
// processor's vector instructions where it has them (AVX-512 VBMI byte
// permutes for the substitution, SSE2 compares for the search) and plain
// loops elsewhere; every form gives the same bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tt {

using ByteTable = std::array<std::uint8_t, 256>;

// to[i] = table[from[i]] for i < n; `from` and `to` may be the same buffer
// (not otherwise overlapping).
void TranslateBytes(const ByteTable& table, const char* from, char* to, std::size_t n);
// The same with a plain loop, whatever the processor has.
void TranslateBytesPlainLoop(const ByteTable& table, const char* from, char* to, std::size_t n);
// Whether TranslateBytes uses the vector instructions on this processor.
bool TranslatesWithVectors();

inline void TranslateInPlace(const ByteTable& table, std::string& text) {
  TranslateBytes(table, text.data(), text.data(), text.size());
}

// The offset of the first byte at or after `from` that is `a`, `b` or `c`;
// text.size() when there is none.
std::size_t FindFirstOf3(std::string_view text, std::size_t from, char a, char b, char c);

// text.find(key, from), as std::string_view finds it: the offset of the
// first occurrence of `key` that begins at `from` or later, or npos. Blocks
// of 16 places are tried at once on the key's first and last bytes.
std::size_t FindText(std::string_view text, std::string_view key, std::size_t from = 0);

// Calls each(offset) for every byte of `text` equal to `byte`, in order.
template <class Each>
void ForEachByteEqual(std::string_view text, char byte, Each each) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(byte);
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)));
    while (bits) {
      each(i + static_cast<std::size_t>(std::countr_zero(bits)));
      bits &= bits - 1;
    }
  }
#endif
  for (; i < n; ++i)
    if (p[i] == byte) each(i);
}

}  // namespace tt
