// Ed25519 signatures made with the vendor's key: the signed statements of
// downloaded packages (statement.h) are checked here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tt {

inline constexpr std::size_t kSignatureBytes = 64;
using PublicKey = std::array<unsigned char, 32>;

// A raw Ed25519 public key written as 64 hexadecimal digits (either case);
// nothing for any other text.
std::optional<PublicKey> ParsePublicKeyHex(std::string_view hex);

// The vendor's public key the program was built with (the build setting
// WEXUR_UPDATE_PUBLIC_KEY).
const PublicKey& UpdatePublicKey();

// Whether anything signed for `key` can be accepted: not for the
// placeholder key the build setting starts with (nobody holds its private
// half; the configure step warns about a build that keeps it) and not for a
// key of zeros.
bool UpdatesAcceptedWith(const PublicKey& key);

// True when `signature` is exactly a 64-byte Ed25519 signature of `data`
// made with the private half of `key`, and the key accepts updates
// (UpdatesAcceptedWith).
bool VerifySignature(std::string_view data, std::string_view signature, const PublicKey& key);

}  // namespace tt
