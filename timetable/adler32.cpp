/*
 * Computes the Adler-32 running sums: a is the byte total and b is the total of the successive a
 * values, each kept modulo 65521 and packed as b << 16 | a. Adler32 takes the AVX2 path when the
 * processor reports it and the input is at least 64 bytes. That path handles whole 32-byte chunks
 * and hands any tail of under 32 bytes to Adler32PlainLoop, so both paths end in the same scalar
 * code.
 */
#include "adler32.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define WEXUR_ADLER_VECTORS 1
#endif

namespace tt {
namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes after which the sums still fit 32 bits before reduction.
constexpr std::size_t kBlock = 5552;

#if WEXUR_ADLER_VECTORS

// 32 bytes at a time: a gains their sum, b gains 32 times a and the sum of
// each byte weighted by 32 down to 1.
__attribute__((target("avx2"))) std::uint32_t Adler32Vectors(std::uint32_t adler, const char* data, std::size_t n) {
  std::uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (n >= 32) {
    // Only whole 32-byte chunks are taken, at most 5536 of kBlock's 5552 bytes; the loop leaves
    // any tail of under 32 bytes to the plain loop.
    const std::size_t block = std::min(n, kBlock) & ~std::size_t{31};
    n -= block;
    __m256i sums = zero;      // bytes, four 64-bit lanes
    __m256i previous = zero;  // sums before each 32 bytes, four 64-bit lanes
    __m256i weighted = zero;  // weighted bytes, eight 32-bit lanes
    for (std::size_t i = 0; i < block; i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      // previous adds up the running byte sum before each chunk, because every earlier byte's
      // share of a feeds b once for each of the next chunk's 32 bytes; that is why b gains 32
      // times previousSum below.
      previous = _mm256_add_epi64(previous, sums);
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(x, zero));
      // maddubs multiplies bytes by their weights and adds neighbouring pairs into 16-bit sums, at
      // most 255*32 + 255*31 = 16065, below saturation; madd with ones then folds the pairs into
      // 32-bit lanes.
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(x, weights), ones));
    }
    alignas(32) std::uint64_t s[4], q[4];
    alignas(32) std::uint32_t w[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(q), previous);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
    const std::uint64_t byteSum = s[0] + s[1] + s[2] + s[3];
    const std::uint64_t previousSum = q[0] + q[1] + q[2] + q[3];
    std::uint64_t weightedSum = 0;
    for (std::uint32_t v : w) weightedSum += v;
    // Worked example: a = 1, b = 0 and 32 bytes of value 1 give byteSum 32, previousSum 0 and
    // weightedSum 1+2+...+32 = 528, so b = 32 + 528 = 560 and a = 33, the same as the plain loop's
    // 2 + 3 + ... + 33.
    b = (b + a * block + 32 * previousSum + weightedSum) % kBase;
    a = (a + byteSum) % kBase;
    p += block;
  }
  return Adler32PlainLoop(static_cast<std::uint32_t>(b << 16 | a), reinterpret_cast<const char*>(p), n);
}

bool HasAvx2() {
  // The static is initialised on the first call only, so the processor is queried once.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return has;
}

#endif

}  // namespace

std::uint32_t Adler32PlainLoop(std::uint32_t adler, const char* data, std::size_t n) {
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  while (n > 0) {
    const std::size_t block = std::min(n, kBlock);
    n -= block;
    for (std::size_t i = 0; i < block; ++i) {
      a += p[i];
      b += a;
    }
    p += block;
    // Reducing only after at most kBlock bytes keeps a and b within 32 bits between reductions.
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

std::uint32_t Adler32(std::uint32_t adler, const char* data, std::size_t n) {
#if WEXUR_ADLER_VECTORS
  if (n >= 64 && HasAvx2()) return Adler32Vectors(adler, data, n);
#endif
  return Adler32PlainLoop(adler, data, n);
}

}  // namespace tt
