// The vendor's signed statement about a package it publishes: which kind of
// package it is (a program or a timetable), its version, its size and its
// SHA-256. The vendor signs the statement, not the package, so a signature
// can never make a timetable pass for a program or an old release pass for a
// new one.
//
// The statement is a small ASCII text, published beside the package (its
// address with ".statement" added to the path). Every line ends with LF; the
// lines come in this order and nothing else is allowed:
//
//   wexur package statement 1
//   kind program                 (or: kind timetable)
//   version 1.4.2                (1 to 10 numbers of 1 to 9 digits, joined by ".")
//   size 12345678                (bytes of the package, decimal, at least 1)
//   sha256 9f86d0...             (64 lowercase hexadecimal digits)
//   signature 3c5e...            (128 lowercase hexadecimal digits)
//
// The signature is the Ed25519 signature, made with the vendor's key, of all
// the bytes before the line "signature". tools/make-statement.sh writes one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/signature.h"

namespace tt {

enum class PackageKind { kProgram, kTimetable };

// "program" or "timetable", as the statement writes the kind.
std::string_view PackageKindName(PackageKind kind);

using Sha256Digest = std::array<unsigned char, 32>;

struct PackageStatement {
  PackageKind kind = PackageKind::kProgram;
  std::string version;
  std::uint64_t size = 0;
  Sha256Digest sha256{};
};

// A statement file is never longer than this.
inline constexpr std::size_t kMaxStatementBytes = 1024;

// The part of a statement that is signed: its first five lines.
std::string StatementBody(const PackageStatement& statement);

// A whole statement file: the body and the line carrying `signature` (the
// 64 bytes of an Ed25519 signature of the body).
std::string StatementFile(std::string_view body, std::string_view signature);

// A statement file read apart, not yet verified: nothing unless it has
// exactly the form above.
struct StatementParts {
  PackageStatement statement;
  std::string_view body;  // the signed bytes, a view into the file
  std::string signature;  // 64 bytes
};
std::optional<StatementParts> ParseStatementFile(std::string_view file);

// Whether a version text has the statement's form: 1 to 10 numbers of 1 to 9
// digits, joined by ".".
bool IsStatementVersion(std::string_view version);

// Orders two version texts: negative when `a` is older than `b`, 0 when
// they are the same version, positive when `a` is newer. Two texts of the
// statement's form compare number by number, a missing number counting as 0
// (1.10 is newer than 1.9, 1.2 and 1.2.0 are the same); any other pair
// compares byte by byte.
int CompareVersions(std::string_view a, std::string_view b);

enum class StatementStatus {
  kValid,
  kNoUpdateKey,  // the key accepts no update (UpdatesAcceptedWith)
  kMalformed,    // not a statement of the form above
  kBadSignature, // does not verify with the key
};

struct StatementCheck {
  StatementStatus status = StatementStatus::kMalformed;
  PackageStatement statement;  // when kValid
};

// Reads and verifies a statement file with `key`.
StatementCheck CheckStatement(std::string_view file, const PublicKey& key);

// SHA-256 of bytes, and of a file of at most `maxBytes` bytes read in
// blocks (nothing when it cannot be read or is larger).
Sha256Digest Sha256Of(std::string_view bytes);
std::optional<Sha256Digest> Sha256OfFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace tt
