/*
 * Writes and reads the signed package statement. It is a head line, then kind, version, size and
 * sha256 lines, each ending in LF, then a signature line over every byte before it.
 * ParseStatementFile reads the lines in that fixed order and keeps the signed bytes apart.
 * CheckStatement refuses an unusable key first, then a malformed file, then a bad signature.
 * Versions are dotted decimal numbers compared number by number, and the SHA-256 helpers hash
 * either a text or a file read in blocks.
 */
#include "statement.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>


#include "timetable/loader.h"

namespace tt {
namespace {

constexpr std::string_view kHeadLine = "wexur package statement 1";
// A version may have at most 10 numbers of at most 9 digits each, so every number fits a uint32
// (999999999 < 2^32).
constexpr std::size_t kMaxVersionNumbers = 10;
constexpr std::size_t kMaxVersionDigits = 9;

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes two lowercase digits per byte, high half first: 0x3C gives "3c". This is the only form
// ReadLowerHex accepts back.
std::string LowerHex(const unsigned char* bytes, std::size_t n) {
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0x0F];
  }
  return out;
}

int LowerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Exactly 2 * out.size() lowercase hexadecimal digits.
bool ReadLowerHex(std::string_view hex, unsigned char* out, std::size_t n) {
  if (hex.size() != 2 * n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const int hi = LowerHexDigit(hex[2 * i]), lo = LowerHexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

// A decimal number without sign or leading zero (except "0" itself) that
// fits 64 bits.
std::optional<std::uint64_t> ReadDecimal(std::string_view s) {
  // At most 19 digits: every 19-digit number is below 2^64 (about 1.8e19), so the loop cannot
  // overflow. A 20-digit number is refused even when it would fit.
  if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Takes the next LF-ended line off `rest`: it must be `key`, one blank and a
// value; returns the value.
std::optional<std::string_view> TakeLine(std::string_view& rest, std::string_view key) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  // The value must not be empty, so "size " alone fails, as do a missing blank and a different
  // key. The line is removed from rest even when the check fails.
  if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
    return std::nullopt;
  return line.substr(key.size() + 1);
}

// The numbers of a version of the statement's form.
std::optional<std::vector<std::uint32_t>> VersionNumbers(std::string_view version) {
  std::vector<std::uint32_t> numbers;
  std::size_t at = 0;
  for (;;) {
    // A missing dot gives npos, which is clamped to the end so the last piece runs to it. "1.20.3"
    // gives 1, 20 and 3; "1..2", "1." and ".1" each hold an empty piece and fail.
    const std::size_t dot = std::min(version.find('.', at), version.size());
    const std::string_view piece = version.substr(at, dot - at);
    // The count is checked before the push, so an eleventh number fails.
    if (piece.empty() || piece.size() > kMaxVersionDigits || numbers.size() == kMaxVersionNumbers) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    numbers.push_back(v);
    if (dot == version.size()) return numbers;
    at = dot + 1;
  }
}

struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string_view PackageKindName(PackageKind kind) {
  return kind == PackageKind::kProgram ? "program" : "timetable";
}

// These are the exact bytes that are signed. Every line, the last included, ends in LF, so
// StatementFile can append the signature line directly.
std::string StatementBody(const PackageStatement& s) {
  std::string body(kHeadLine);
  body += "\nkind ";
  body += PackageKindName(s.kind);
  body += "\nversion " + s.version;
  body += "\nsize " + std::to_string(s.size);
  body += "\nsha256 " + LowerHex(s.sha256.data(), s.sha256.size());
  body += '\n';
  return body;
}

std::string StatementFile(std::string_view body, std::string_view signature) {
  std::string file(body);
  file += "signature ";
  file += LowerHex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
  file += '\n';
  return file;
}

std::optional<StatementParts> ParseStatementFile(std::string_view file) {
  if (file.size() > kMaxStatementBytes) return std::nullopt;
  StatementParts parts;
  std::string_view rest = file;
  const std::size_t headEnd = rest.find('\n');
  if (headEnd == std::string_view::npos || rest.substr(0, headEnd) != kHeadLine) return std::nullopt;
  rest.remove_prefix(headEnd + 1);

  const auto kind = TakeLine(rest, "kind");
  if (!kind) return std::nullopt;
  if (*kind == "program") parts.statement.kind = PackageKind::kProgram;
  else if (*kind == "timetable") parts.statement.kind = PackageKind::kTimetable;
  else return std::nullopt;

  const auto version = TakeLine(rest, "version");
  if (!version || !IsStatementVersion(*version)) return std::nullopt;
  parts.statement.version = std::string(*version);

  const auto sizeText = TakeLine(rest, "size");
  const auto size = sizeText ? ReadDecimal(*sizeText) : std::nullopt;
  if (!size || *size == 0) return std::nullopt;
  parts.statement.size = *size;

  const auto hash = TakeLine(rest, "sha256");
  if (!hash || !ReadLowerHex(*hash, parts.statement.sha256.data(), parts.statement.sha256.size()))
    return std::nullopt;

  // The signed body is every byte before the signature line, head line included, exactly as it
  // stands in the file.
  parts.body = file.substr(0, file.size() - rest.size());
  const auto signature = TakeLine(rest, "signature");
  unsigned char sig[kSignatureBytes];
  // Nothing may follow the signature line. Trailing text, or a signature line without its final
  // LF, makes the file malformed.
  if (!signature || !rest.empty() || !ReadLowerHex(*signature, sig, sizeof sig)) return std::nullopt;
  parts.signature.assign(reinterpret_cast<const char*>(sig), sizeof sig);
  return parts;
}

bool IsStatementVersion(std::string_view version) { return VersionNumbers(version).has_value(); }

int CompareVersions(std::string_view a, std::string_view b) {
  const auto x = VersionNumbers(a), y = VersionNumbers(b);
  // When either text is not a version, the texts are compared byte by byte instead.
  if (!x || !y) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
  const std::size_t n = std::max(x->size(), y->size());
  for (std::size_t i = 0; i < n; ++i) {
    // The shorter version is padded with zeros: 1.2 and 1.2.0 compare equal, and 1.10 is above
    // 1.9.
    const std::uint32_t p = i < x->size() ? (*x)[i] : 0, q = i < y->size() ? (*y)[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

StatementCheck CheckStatement(std::string_view file, const PublicKey& key) {
  StatementCheck check;
  // The key is checked before the file, so a key that accepts no updates gives kNoUpdateKey
  // whatever the file holds.
  if (!UpdatesAcceptedWith(key)) {
    check.status = StatementStatus::kNoUpdateKey;
    return check;
  }
  const auto parts = ParseStatementFile(file);
  if (!parts) {
    check.status = StatementStatus::kMalformed;
    return check;
  }
  if (!VerifySignature(parts->body, parts->signature, key)) {
    check.status = StatementStatus::kBadSignature;
    return check;
  }
  check.status = StatementStatus::kValid;
  check.statement = parts->statement;
  return check;
}

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256Digest d{};
  unsigned int n = 0;
  // Any failure, or a digest of unexpected length, gives the all-zero digest instead of an error.
  if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &n, EVP_sha256(), nullptr) != 1 || n != d.size())
    return Sha256Digest{};
  return d;
}

std::optional<Sha256Digest> Sha256OfFile(const std::string& path, std::uint64_t maxBytes) {
  std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::string error;
  // Each block is added to the digest in order, and the callback's result is returned to
  // ReadFileInBlocks. A failed read gives no digest.
  const bool read = ReadFileInBlocks(
      path, maxBytes,
      [&ctx](std::string_view block, std::uint64_t) {
        return EVP_DigestUpdate(ctx.get(), block.data(), block.size()) == 1;
      },
      error);
  Sha256Digest d{};
  unsigned int n = 0;
  if (!read || EVP_DigestFinal_ex(ctx.get(), d.data(), &n) != 1 || n != d.size()) return std::nullopt;
  return d;
}

}  // namespace tt
