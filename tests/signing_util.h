// A throw-away Ed25519 key pair for tests that sign packages the way the
// vendor does: a raw 64-byte detached signature, or a signed statement.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "online/signature.h"
#include "online/statement.h"

namespace testutil {

// Holds one Ed25519 key, made when the object is built. PublicKey gives its raw bytes to a
// verifier; Sign and Statement produce what that verifier checks.
class TestSigner {
 public:
  // If key generation fails, the constructor throws. The context is freed on both paths, and key_
  // takes ownership only after generation succeeds.
  TestSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) {
      EVP_PKEY_CTX_free(ctx);
      throw std::runtime_error("no Ed25519 key");
    }
    EVP_PKEY_CTX_free(ctx);
    key_.reset(key);
    // len starts at the buffer size and must come back unchanged, so a raw key of any other length
    // throws instead of leaving publicKey_ partly filled.
    std::size_t len = publicKey_.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), publicKey_.data(), &len) != 1 || len != publicKey_.size())
      throw std::runtime_error("no raw public key");
  }

  const tt::PublicKey& PublicKey() const { return publicKey_; }

  // The signed statement of `package` as the vendor publishes it.
  std::string Statement(tt::PackageKind kind, const std::string& version, std::string_view package) const {
    tt::PackageStatement s;
    s.kind = kind;
    s.version = version;
    s.size = package.size();
    s.sha256 = tt::Sha256Of(package);
    const std::string body = tt::StatementBody(s);
    return tt::StatementFile(body, Sign(body));
  }

  // Ed25519 signs the message itself, so no digest is passed to the init call. The result is the
  // 64-byte detached signature.
  std::string Sign(std::string_view data) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(md.get(), sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
      throw std::runtime_error("signing failed");
    // len is the length EVP_DigestSign reports, so the returned string holds exactly the signature
    // bytes.
    return std::string(reinterpret_cast<const char*>(sig), len);
  }

 private:
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_{nullptr, &EVP_PKEY_free};
  tt::PublicKey publicKey_{};
};

}  // namespace testutil
