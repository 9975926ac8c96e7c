#include "cookie_jar.h"

#include <curl/curl.h>

#include <mutex>

namespace tt {

// A libcurl share of cookies, locked for the handles that use it (they may
// run on different threads, one transfer at a time or not).
struct CookieJar::Shared {
  CURLSH* share = nullptr;
  std::mutex mutex;

  static void Lock(CURL*, curl_lock_data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->mutex.lock();
  }
  static void Unlock(CURL*, curl_lock_data, void* user) { static_cast<Shared*>(user)->mutex.unlock(); }
};

namespace {

// An easy handle on the jar, for listing and clearing it.
struct ScratchHandle {
  explicit ScratchHandle(const CookieJar& jar) : h(curl_easy_init()) {
    if (h && !jar.Attach(h)) {
      curl_easy_cleanup(h);
      h = nullptr;
    }
  }
  ~ScratchHandle() {
    if (h) curl_easy_cleanup(h);
  }
  CURL* h;
};

}  // namespace

CookieJar::CookieJar() : shared_(std::make_unique<Shared>()) {
  // Once per process, before the first share; fetches do the same.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return;
  CURLSH* s = curl_share_init();
  if (!s) return;
  const bool ok = curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_LOCKFUNC, &Shared::Lock) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, &Shared::Unlock) == CURLSHE_OK &&
                  curl_share_setopt(s, CURLSHOPT_USERDATA, shared_.get()) == CURLSHE_OK;
  if (ok) shared_->share = s;
  else curl_share_cleanup(s);
}

CookieJar::~CookieJar() {
  if (shared_->share) curl_share_cleanup(shared_->share);
}

bool CookieJar::Attach(void* curlHandle) const {
  if (!shared_->share || !curlHandle) return false;
  CURL* h = static_cast<CURL*>(curlHandle);
  // An empty file name starts the cookie engine without reading a file; no
  // CURLOPT_COOKIEJAR, so nothing is ever written.
  return curl_easy_setopt(h, CURLOPT_SHARE, shared_->share) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_COOKIEFILE, "") == CURLE_OK;
}

std::vector<std::string> CookieJar::Names() const {
  std::vector<std::string> names;
  ScratchHandle scratch(*this);
  if (!scratch.h) return names;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(scratch.h, CURLINFO_COOKIELIST, &list) != CURLE_OK) return names;
  // Netscape format: domain, subdomains, path, secure, expiry, name, value.
  for (curl_slist* item = list; item; item = item->next) {
    std::string line = item->data;
    std::size_t at = 0;
    for (int tab = 0; tab < 5 && at != std::string::npos; ++tab) {
      at = line.find('\t', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) continue;
    names.push_back(line.substr(at, line.find('\t', at) - at));
  }
  curl_slist_free_all(list);
  return names;
}

void CookieJar::Clear() {
  ScratchHandle scratch(*this);
  if (scratch.h) curl_easy_setopt(scratch.h, CURLOPT_COOKIELIST, "ALL");
}

}  // namespace tt
