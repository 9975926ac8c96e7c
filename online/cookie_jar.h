// Cookies kept in memory between the fetches of one session, as a browser
// keeps them for a site: the answers' Set-Cookie headers are stored, and every
// later request to a matching host and path sends them back. Nothing is read
// from or written to disk; the cookies end with the jar.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tt {

class CookieJar {
 public:
  CookieJar();
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Lets a libcurl easy handle (CURL*) use the jar for its transfer. False
  // when it cannot; the request is then not sent.
  bool Attach(void* curlHandle) const;

  // The names of the cookies held, in the order libcurl lists them.
  std::vector<std::string> Names() const;

  // Forgets every cookie.
  void Clear();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace tt
