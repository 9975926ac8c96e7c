#include "fetch.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace tt {
namespace {

// Read chunks are at most this long.
constexpr long kChunkBytes = 10240;
constexpr long kMaxRedirects = 10;

bool GlobalInit() {
  // Once per process, before the first handle; a function-local static is
  // initialised once even with several threads.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

struct Body {
  std::string bytes;
  std::size_t limit = 0;
};

// Returning less than was handed over ends the transfer; the bytes so far
// are kept.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  try {
    if (body->bytes.size() + n > body->limit) {
      body->bytes.append(data, body->limit - body->bytes.size());
      return 0;
    }
    body->bytes.append(data, n);
    return n;
  } catch (...) {
    return 0;
  }
}

struct HandleCloser {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

}  // namespace

std::string FetchUrlText(const std::string& url, const FetchOptions& options) try {
  if (!GlobalInit()) return {};
  std::unique_ptr<CURL, HandleCloser> handle(curl_easy_init());
  if (!handle) return {};
  CURL* h = handle.get();
  Body body;
  body.limit = options.maxBodyBytes;

  // Any option that cannot be set leaves the request unsent.
  bool ok = true;
  auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kFetchUserAgent).c_str()));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kChunkBytes));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &body));
  if (options.connectSeconds > 0) set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectSeconds));
  if (options.stallSeconds > 0) {
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stallSeconds));
  }
  if (!options.caFile.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str()));
  if (!ok) return {};

  // The outcome is not examined: whatever arrived is the answer.
  curl_easy_perform(h);
  return std::move(body.bytes);
} catch (...) {
  return {};
}

Fetcher HttpFetcher(FetchOptions options) {
  return [options = std::move(options)](const std::string& url) { return FetchUrlText(url, options); };
}

}  // namespace tt
