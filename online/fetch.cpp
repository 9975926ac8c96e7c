/*
 * Makes blocking HTTP(S) requests with libcurl, each on its own easy handle that HandleCloser
 * frees when the call returns. FetchUrl collects the body in memory up to a byte limit.
 * DownloadToFile streams it into `path` + ".part" and renames that file only when the transfer
 * ended cleanly. Both run GlobalInit first, then Configure for the shared options, and translate
 * libcurl's result through EndOf. The caller's cancel flag is polled from libcurl's progress
 * callback, so a set flag ends the transfer as kCancelled.
 */
#include "fetch.h"

#include <curl/curl.h>

#include "cookie_jar.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace tt {
namespace {

// Read chunks are at most this long.
constexpr long kChunkBytes = 10240;
// Passed to CURLOPT_MAXREDIRS; one redirect more ends the transfer with a libcurl error that EndOf
// maps to kFailed.
constexpr long kMaxRedirects = 10;

bool GlobalInit() {
  // Once per process, before the first handle; a function-local static is
  // initialised once even with several threads.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  // A failed initialisation is remembered, so every later call returns false without trying again.
  return ok;
}

// Append keeps bytes.size() at or below limit; overLimit is how EndOf tells a cut body from a real
// write error.
struct Body {
  std::string bytes;
  std::size_t limit = 0;
  bool overLimit = false;
};

// Returning less than was handed over ends the transfer; the bytes so far
// are kept.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  try {
    // With limit 100, 90 bytes held and a 20-byte chunk, 10 bytes are appended, so the body ends
    // at exactly 100 bytes and 0 is returned.
    if (body->bytes.size() + n > body->limit) {
      body->bytes.append(data, body->limit - body->bytes.size());
      body->overLimit = true;
      return 0;
    }
    body->bytes.append(data, n);
    return n;
  } catch (...) {
    // An allocation failure ends the transfer instead of letting an exception pass through
    // libcurl's C callback.
    return 0;
  }
}

struct HandleCloser {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// Frees every node from the head on; the list must outlive curl_easy_perform, because libcurl
// keeps using it and does not copy it.
struct HeaderListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// A return of 1 aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which EndOf reports as
// kCancelled.
int OnCancelCheck(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// The request every fetch and download makes; `headers` holds the caller's
// headers for the transfer. False when an option cannot be set; the request
// is then not sent.
bool Configure(CURL* h, const std::string& url, const FetchOptions& options, HeaderList& headers) {
  bool ok = true;
  // Later options are still set after a failure, but `ok` stays false.
  auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kFetchUserAgent).c_str()));
  // Used for both the first address and every redirect: with httpsOnly an http URL fails with
  // CURLE_UNSUPPORTED_PROTOCOL, reported as kRefused.
  const char* schemes = options.httpsOnly ? "https" : "http,https";
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, schemes));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kChunkBytes));
  if (options.connectSeconds > 0) set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectSeconds));
  // Fewer than 1 byte per second for stallSeconds ends the transfer with CURLE_OPERATION_TIMEDOUT,
  // which is kTimedOut.
  if (options.stallSeconds > 0) {
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stallSeconds));
  }
  // 300 seconds become 300000 ms.
  if (options.deadlineSeconds > 0) set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.deadlineSeconds * 1000L));
  if (!options.caFile.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str()));
  // DownloadToFile later replaces this callback with OnProgress, which checks the same flag.
  if (options.cancel) {
    set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnCancelCheck));
    set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, options.cancel));
  }
  for (const std::string& header : options.headers) {
    // curl_slist_append returns the list's head: the new node on the first call, which HeaderList
    // then takes over, and the same head afterwards. Null means the append failed; HeaderList
    // frees the nodes already made.
    curl_slist* more = curl_slist_append(headers.get(), header.c_str());
    if (!more) return false;
    if (!headers) headers.reset(more);
  }
  if (headers) set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
  if (options.cookies) ok = ok && options.cookies->Attach(h);
  // Set after the FOLLOWLOCATION of 1 above, so it wins; FetchUrl then reads the unfollowed
  // target.
  if (!options.followRedirects) set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  // Copies the fields and turns the request into a POST; it comes after HTTPGET, because setting
  // HTTPGET later would turn it back into a GET.
  if (options.postFields) set(curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, options.postFields->c_str()));
  return ok;
}

long ResponseCode(CURL* h) {
  // Stays 0 when no answer arrived; EndOf counts 0 with CURLE_OK as kFailed.
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

// How a transfer ended, from libcurl's code, the status and whether the
// body passed its limit.
FetchEnd EndOf(CURLcode rc, long status, bool overLimit) {
  // Checked before the switch because the 0 that Append returns makes rc a write error, which
  // would otherwise read as kFailed.
  if (overLimit || rc == CURLE_FILESIZE_EXCEEDED) return FetchEnd::kTooLarge;
  switch (rc) {
    // FetchUrl does not set FAILONERROR, so a 404 arrives with CURLE_OK: 404 gives kHttpError, 200
    // or an unfollowed 302 gives kComplete.
    case CURLE_OK: return status > 0 && status < 400 ? FetchEnd::kComplete
                          : status >= 400            ? FetchEnd::kHttpError
                                                     : FetchEnd::kFailed;
    // Only downloads set FAILONERROR and can get this code.
    case CURLE_HTTP_RETURNED_ERROR: return FetchEnd::kHttpError;
    case CURLE_OPERATION_TIMEDOUT: return FetchEnd::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK: return FetchEnd::kCancelled;
    case CURLE_UNSUPPORTED_PROTOCOL: return FetchEnd::kRefused;
    default: return FetchEnd::kFailed;
  }
}

// A download's file sink: counts, stops at the limit.
struct FileSink {
  std::FILE* file = nullptr;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  bool overLimit = false;
};

std::size_t WriteFile(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* sink = static_cast<FileSink*>(user);
  const std::size_t n = size * count;
  // Unlike Append, nothing of the crossing chunk is written: with limit 100, 90 written and 20
  // arriving, the file keeps 90 bytes and is then removed.
  if (sink->written + n > sink->limit) {
    sink->overLimit = true;
    return 0;
  }
  // A short write returns 0, and the transfer ends as a write error, reported as kFailed.
  if (std::fwrite(data, 1, n, sink->file) != n) return 0;
  sink->written += n;
  return n;
}

// A download's progress receiver and the caller's cancel flag, both
// optional.
struct ProgressSink {
  const DownloadProgress* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
};

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept {
  const auto* sink = static_cast<const ProgressSink*>(user);
  // The cancel flag is checked first, so it stops the download even when no receiver is given.
  if (sink->cancel && sink->cancel->load()) return 1;
  if (!sink->progress || !*sink->progress) return 0;
  try {
    // Unknown or negative totals are passed as 0; a false return or an exception stops the
    // transfer as kCancelled.
    const bool go = (*sink->progress)(now > 0 ? static_cast<std::uint64_t>(now) : 0,
                                      total > 0 ? static_cast<std::uint64_t>(total) : 0);
    return go ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

}  // namespace

std::string FetchUrlText(const std::string& url, const FetchOptions& options) {
  // The outcome is not examined: whatever arrived is the answer.
  return FetchUrl(url, options).body;
}

// An exception anywhere yields a default result: not complete, end kFailed.
FetchResult FetchUrl(const std::string& url, const FetchOptions& options) try {
  FetchResult result;
  if (!GlobalInit()) return result;
  std::unique_ptr<CURL, HandleCloser> handle(curl_easy_init());
  if (!handle) return result;
  CURL* h = handle.get();
  Body body;
  body.limit = options.maxBodyBytes;
  HeaderList headers;
  bool ok = Configure(h, url, options, headers);
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  if (!ok) return result;
  const CURLcode rc = curl_easy_perform(h);
  result.status = ResponseCode(h);
  result.end = EndOf(rc, result.status, body.overLimit);
  result.complete = result.end == FetchEnd::kComplete;
  result.body = std::move(body.bytes);
  char* redirect = nullptr;
  // Only asked for when redirects are not followed; the info is read only after a successful get
  // and is copied before the handle closes.
  if (!options.followRedirects && curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
    result.redirect = redirect;
  return result;
} catch (...) {
  return {};
}

DownloadOutcome DownloadToFile(const std::string& url, const std::string& path, const FetchOptions& options,
                               const DownloadProgress& progress) try {
  DownloadOutcome out;
  const std::string part = path + ".part";
  // Removed before anything can fail, so an older file never survives a failed download, not even
  // when initialisation fails.
  std::remove(path.c_str());
  std::remove(part.c_str());
  if (!GlobalInit()) return out;
  std::unique_ptr<CURL, HandleCloser> handle(curl_easy_init());
  if (!handle) return out;
  CURL* h = handle.get();

  FileSink sink;
  sink.limit = options.maxBodyBytes;
  sink.file = std::fopen(part.c_str(), "wb");
  if (!sink.file) return out;

  HeaderList headers;
  bool ok = Configure(h, url, options, headers);
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteFile) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  // An error status ends the transfer before its body is written; a body
  // announced larger than the limit before it starts.
  ok = ok && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit)) == CURLE_OK;
  // Declared before curl_easy_perform and lives past it, because libcurl holds its address.
  const ProgressSink progressSink{&progress, options.cancel};
  if (progress || options.cancel) {
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &progressSink) == CURLE_OK;
  }
  // When setup failed, perform is skipped and FAILED_INIT falls to EndOf's default, kFailed.
  CURLcode rc = CURLE_FAILED_INIT;
  if (ok) rc = curl_easy_perform(h);
  out.httpStatus = ResponseCode(h);
  out.bytes = sink.written;
  // Closed before the rename; a failed close turns a complete transfer into kFailed.
  const bool closed = std::fclose(sink.file) == 0;

  using Status = DownloadOutcome::Status;
  switch (EndOf(rc, out.httpStatus, sink.overLimit)) {
    case FetchEnd::kComplete: out.status = closed ? Status::kOk : Status::kFailed; break;
    case FetchEnd::kHttpError: out.status = Status::kHttpError; break;
    case FetchEnd::kFailed: out.status = Status::kFailed; break;
    case FetchEnd::kTimedOut: out.status = Status::kTimedOut; break;
    case FetchEnd::kCancelled: out.status = Status::kCancelled; break;
    case FetchEnd::kTooLarge: out.status = Status::kTooLarge; break;
    case FetchEnd::kRefused: out.status = Status::kRefused; break;
  }

  if (out.status == DownloadOutcome::Status::kOk && std::rename(part.c_str(), path.c_str()) != 0)
    out.status = DownloadOutcome::Status::kFailed;
  // Covers every other outcome, including a failed rename.
  if (out.status != DownloadOutcome::Status::kOk) std::remove(part.c_str());
  return out;
} catch (...) {
  return {};
}

}  // namespace tt
