// HTTPS on the loopback server: a key and a self-signed certificate for
// 127.0.0.1, made when the tests run, that a fetch trusts through
// FetchOptions::caFile. Only with OpenSSL (WEXUR_TEST_TLS); the core tests
// and the window tests use it.
#pragma once

#ifdef WEXUR_TEST_TLS

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "loopback_server.h"

namespace loopback {

// A key and a self-signed certificate for 127.0.0.1, made when the tests
// run, and a server context that uses them.
class SelfSigned {
 public:
  SelfSigned() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) throw std::runtime_error("no key");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_subject_key_identifier, "hash"},
                                                      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}};
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      if (!ext) throw std::runtime_error("extension");
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    if (X509_sign(cert, key, EVP_sha256()) <= 0) throw std::runtime_error("sign");

    static int made = 0;
    certFile_ = (std::filesystem::temp_directory_path() /
                 ("wexur_loopback_" + std::to_string(getpid()) + "_" + std::to_string(++made) + ".pem"))
                    .string();
    FILE* f = std::fopen(certFile_.c_str(), "w");
    if (!f) throw std::runtime_error("cert file");
    PEM_write_X509(f, cert);
    std::fclose(f);

    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  ~SelfSigned() {
    SSL_CTX_free(ctx_);
    std::remove(certFile_.c_str());
  }
  SelfSigned(const SelfSigned&) = delete;
  SelfSigned& operator=(const SelfSigned&) = delete;

  const std::string& CertFile() const { return certFile_; }

  LoopbackServer::Wrap Wrap() const {
    SSL_CTX* ctx = ctx_;
    return [ctx](int fd) -> std::unique_ptr<Stream> {
      auto s = std::make_unique<TlsStream>(ctx, fd);
      if (!s->Ok()) return nullptr;
      return s;
    };
  }

 private:
  std::string certFile_;
  SSL_CTX* ctx_ = nullptr;
};

}  // namespace loopback

#endif  // WEXUR_TEST_TLS
