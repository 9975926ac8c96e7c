/*
 * Byte-level helpers chosen at run time: a 256-entry table substitution, a search for the first of
 * three byte values, and a substring search. Each public function checks processor support through
 * cached queries (HasPermutes, HasWideCompares) and uses AVX-512 when it is present, SSE2 compares
 * where they are compiled in, and a scalar loop for whatever remains. All paths return the same
 * offsets and bytes. The vector paths finish partial blocks either with masked loads and stores or
 * by dropping to the scalar loop.
 */
#include "byte_table.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define WEXUR_BYTE_PERMUTES 1
#endif

namespace tt {
namespace {

#if WEXUR_BYTE_PERMUTES

#define WEXUR_PERMUTES_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// 64 bytes: two two-table permutes look up the low seven bits in either
// half of the table, the top bit of each byte picks the half.
WEXUR_PERMUTES_TARGET inline __m512i Translate64(__m512i t0, __m512i t1, __m512i t2, __m512i t3, __m512i x) {
  // Each two-table permute reads the low seven bits of every byte as an index into 128 bytes of
  // table; low covers entries 0..127 and high covers 128..255.
  const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
  // The mask holds each byte's top bit. For example, byte 0x85 selects entry 5 of the high half,
  // which is table[133].
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

WEXUR_PERMUTES_TARGET void TranslateWithPermutes(const ByteTable& table, const char* from, char* to, std::size_t n) {
  // Four 64-byte loads keep the whole 256-entry table in registers for the entire run.
  const __m512i t0 = _mm512_loadu_si512(table.data());
  const __m512i t1 = _mm512_loadu_si512(table.data() + 64);
  const __m512i t2 = _mm512_loadu_si512(table.data() + 128);
  const __m512i t3 = _mm512_loadu_si512(table.data() + 192);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64)
    _mm512_storeu_si512(to + i, Translate64(t0, t1, t2, t3, _mm512_loadu_si512(from + i)));
  if (i < n) {
    // The mask has one bit for each of the n - i remaining bytes, 1 to 63 of them; for example, 5
    // left gives 0x1F. The masked load and store touch no byte past n.
    const __mmask64 rest = (~std::uint64_t{0}) >> (64 - (n - i));
    _mm512_mask_storeu_epi8(to + i, rest, Translate64(t0, t1, t2, t3, _mm512_maskz_loadu_epi8(rest, from + i)));
  }
}

__attribute__((target("avx512f,avx512bw"))) std::size_t FindFirstOf3Wide(std::string_view text, std::size_t from,
                                                                         char a, char b, char c) {
  const char* p = text.data();
  const std::size_t n = text.size();
  const __m512i va = _mm512_set1_epi8(a), vb = _mm512_set1_epi8(b), vc = _mm512_set1_epi8(c);
  std::size_t i = from;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(p + i);
    const __mmask64 hit = _mm512_cmpeq_epi8_mask(x, va) | _mm512_cmpeq_epi8_mask(x, vb) | _mm512_cmpeq_epi8_mask(x, vc);
    // countr_zero of the hit mask gives the lowest, and so the first, matching place in the block.
    if (hit) return i + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(hit)));
  }
  if (i < n) {
    const __mmask64 rest = (~std::uint64_t{0}) >> (64 - (n - i));
    const __m512i x = _mm512_maskz_loadu_epi8(rest, p + i);
    const __mmask64 hit =
        rest & (_mm512_cmpeq_epi8_mask(x, va) | _mm512_cmpeq_epi8_mask(x, vb) | _mm512_cmpeq_epi8_mask(x, vc));
    if (hit) return i + static_cast<std::size_t>(std::countr_zero(static_cast<std::uint64_t>(hit)));
  }
  return n;
}

// FindText over blocks of 64 places; `middle` tells whether the key's
// middle bytes sit at an offset whose first and last bytes match.
template <class Middle>
__attribute__((target("avx512f,avx512bw"))) std::size_t FindTextWide(std::string_view text, std::string_view key,
                                                                     std::size_t from, Middle middle) {
  const char* p = text.data();
  const std::size_t n = text.size(), k = key.size();
  const __m512i vFirst = _mm512_set1_epi8(key.front()), vLast = _mm512_set1_epi8(key.back());
  std::size_t i = from;
  // Offsets i .. i + 63, their last bytes at i + k - 1 .. i + k + 62.
  for (; i + k + 63 <= n; i += 64) {
    // A bit is set where the byte at the offset equals the key's first byte and the byte k - 1
    // later equals its last. The loop condition keeps the second load inside the text.
    auto bits = static_cast<std::uint64_t>(
        _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + i), vFirst) &
        _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + i + k - 1), vLast));
    // Candidates are tried lowest first and each bit is cleared once tried, so the first full
    // match is the first occurrence.
    for (; bits; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
      if (middle(at)) return at;
    }
  }
  // The offsets left, fewer than 64: i .. n - k.
  if (i + k <= n) {
    // n - k + 1 - i offsets remain, and there are fewer than 64 because the wide loop stopped.
    const __mmask64 rest = (~std::uint64_t{0}) >> (64 - (n - k + 1 - i));
    auto bits = static_cast<std::uint64_t>(
        _mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(rest, p + i), vFirst) &
        _mm512_cmpeq_epi8_mask(_mm512_maskz_loadu_epi8(rest, p + i + k - 1), vLast) & rest);
    for (; bits; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
      if (middle(at)) return at;
    }
  }
  return std::string_view::npos;
}

bool HasWideCompares() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }();
  return has;
}

bool HasPermutes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return has;
}

#endif

}  // namespace

void TranslateBytesPlainLoop(const ByteTable& table, const char* from, char* to, std::size_t n) {
  const auto* in = reinterpret_cast<const unsigned char*>(from);
  auto* out = reinterpret_cast<unsigned char*>(to);
  // The input is read as unsigned, so bytes above 0x7F index entries 128..255 rather than negative
  // positions.
  for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

bool TranslatesWithVectors() {
#if WEXUR_BYTE_PERMUTES
  return HasPermutes();
#else
  return false;
#endif
}

std::size_t FindFirstOf3(std::string_view text, std::size_t from, char a, char b, char c) {
  // A start at or past the end finds nothing and returns text.size(), as any search without a hit
  // does.
  if (from >= text.size()) return text.size();
#if WEXUR_BYTE_PERMUTES
  if (HasWideCompares()) return FindFirstOf3Wide(text, from, a, b, c);
#endif
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  // 16-byte blocks are used while a whole block fits; the scalar loop below takes the remaining 0
  // to 15 bytes.
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
    if (const int bits = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bits)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
}

std::size_t FindText(std::string_view text, std::string_view key, std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  const std::size_t n = text.size(), k = key.size();
  // Empty and one-byte keys, and starts too near the end for the key to fit, go to
  // std::string_view::find. Below this, k is therefore at least 2 and the first and last positions
  // are distinct.
  if (k < 2 || from > n || n - from < k) return text.find(key, from);
  const char* p = text.data();
  const char first = key.front(), last = key.back();
  // Does the key sit at offset i, its first and last bytes known to match?
  auto middleMatches = [&](std::size_t i) {
    // Only bytes 1 .. k - 2 are compared, because the callers have already matched bytes 0 and k -
    // 1; for key "abc" only 'b' is checked.
    for (std::size_t j = 1; j + 1 < k; ++j)
      if (p[i + j] != key[j]) return false;
    return true;
  };
#if WEXUR_BYTE_PERMUTES
  if (HasWideCompares()) return FindTextWide(text, key, from, middleMatches);
#endif
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i vFirst = _mm_set1_epi8(first), vLast = _mm_set1_epi8(last);
  // Offsets i .. i + 15, their last bytes at i + k - 1 .. i + k + 14.
  for (; i + k + 15 <= n; i += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The tails load ends at i + k + 14, which the loop condition keeps below n.
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k - 1));
    auto bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, vFirst), _mm_cmpeq_epi8(tails, vLast))));
    for (; bits; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
      if (middleMatches(at)) return at;
    }
  }
#endif
  // The scalar tail checks the offsets left over, testing the first and last bytes before the
  // middle.
  for (; i + k <= n; ++i)
    if (p[i] == first && p[i + k - 1] == last && middleMatches(i)) return i;
  return npos;
}

void TranslateBytes(const ByteTable& table, const char* from, char* to, std::size_t n) {
#if WEXUR_BYTE_PERMUTES
  // Inputs under 16 bytes skip the permute path and use the plain loop.
  if (n >= 16 && HasPermutes()) {
    TranslateWithPermutes(table, from, to, n);
    return;
  }
#endif
  TranslateBytesPlainLoop(table, from, to, n);
}

}  // namespace tt
