// The Adler-32 checksum of zlib streams (RFC 1950), with the processor's
// vector instructions where it has them (AVX2), else a plain loop; both give
// zlib's adler32().
#pragma once

#include <cstddef>
#include <cstdint>

namespace tt {

// The checksum `adler` (1 for nothing yet) carried on over `n` more bytes.
std::uint32_t Adler32(std::uint32_t adler, const char* data, std::size_t n);
// The same with the plain loop, whatever the processor has.
std::uint32_t Adler32PlainLoop(std::uint32_t adler, const char* data, std::size_t n);

}  // namespace tt
