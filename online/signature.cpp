/*
 * Parses hexadecimal Ed25519 public keys and checks signatures against them through OpenSSL's EVP
 * interface. The build key is parsed once, on first use. Each verification first refuses any key
 * that UpdatesAcceptedWith rejects.
 */
#include "signature.h"

#include <openssl/evp.h>

#include <memory>


#if !defined(WEXUR_UPDATE_PUBLIC_KEY) || !defined(WEXUR_UPDATE_PLACEHOLDER_KEY)
#error "WEXUR_UPDATE_PUBLIC_KEY and WEXUR_UPDATE_PLACEHOLDER_KEY must be defined by the build (online/CMakeLists.txt)"
#endif

namespace tt {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Deleters that let unique_ptr free the OpenSSL key and context on every early return in
// VerifySignature.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::optional<PublicKey> ParsePublicKeyHex(std::string_view hex) {
  PublicKey key{};
  // Two digits per byte: a 32-byte key needs exactly 64 characters, and any other length is
  // refused.
  if (hex.size() != key.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The high digit goes into the top four bits: "a7" gives 10 << 4 | 7 = 167.
    key[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return key;
}

const PublicKey& UpdatePublicKey() {
  // The build checks the setting's form, so this always parses.
  static const PublicKey key = ParsePublicKeyHex(WEXUR_UPDATE_PUBLIC_KEY).value_or(PublicKey{});
  return key;
}

bool UpdatesAcceptedWith(const PublicKey& key) {
  // Parsed once, like the build key. A placeholder that does not parse falls back to zeros, which
  // the second test refuses as well.
  static const PublicKey placeholder = ParsePublicKeyHex(WEXUR_UPDATE_PLACEHOLDER_KEY).value_or(PublicKey{});
  return key != placeholder && key != PublicKey{};
}

bool VerifySignature(std::string_view data, std::string_view signature, const PublicKey& key) {
  if (signature.size() != kSignatureBytes || !UpdatesAcceptedWith(key)) return false;
  std::unique_ptr<EVP_PKEY, KeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
  if (!ctx) return false;
  // The digest is null because Ed25519 signs the message itself, so EVP_DigestVerify takes the
  // whole data in one call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace tt
