// Detached Ed25519 signatures of downloaded packages (new program files and
// timetables). Nothing downloaded is installed or loaded before its
// signature, made with the vendor's key, has been checked here.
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

// Where the signature of a package file is kept: beside it, ".sig" added.
std::string SignaturePathOf(const std::string& packagePath);

enum class PackageCheck {
  kValid,
  kUnreadable,        // the package is missing, unreadable or larger than allowed
  kMissingSignature,  // no signature file, or not 64 bytes
  kBadSignature,      // altered, truncated or signed with another key
};

// Checks the file at `packagePath` against the signature file beside it.
// Files larger than `maxBytes` are not read.
PackageCheck VerifyPackageFile(const std::string& packagePath, const PublicKey& key,
                               std::uint64_t maxBytes = std::uint64_t{512} << 20);

// Reads a whole file of at most `maxBytes` bytes; nothing when it cannot.
std::optional<std::string> ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace tt
