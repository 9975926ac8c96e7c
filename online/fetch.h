// The one way the program itself asks the network for something: a blocking
// GET that returns the body bytes and reports nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tt {

class CookieJar;

// Sent with every request.
inline constexpr std::string_view kFetchUserAgent =
    "Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko";

struct FetchOptions {
  // PEM file of certificates to trust instead of the system's store; empty
  // for the system's store (the program never sets it).
  std::string caFile;
  // Connecting gives up after this long; 0 leaves libcurl's own limit.
  long connectSeconds = 30;
  // A transfer during which nothing arrives for this long is abandoned and
  // what came so far is returned; 0 waits for ever.
  long stallSeconds = 60;
  // The whole request (connection, redirects and body) ends after this
  // long at the latest, however slowly the server keeps sending; what came
  // so far is returned. 0 sets no limit.
  long deadlineSeconds = 300;
  // The body is cut off here; what came so far is returned. A download
  // announces this limit to libcurl before it starts, so an answer whose
  // length is known to be larger is refused before its body arrives.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
  // Only https, for the address and for every redirect: an http address, or
  // an https one that redirects to http, is refused without a request over
  // plain http.
  bool httpsOnly = false;
  // When set, a true value stops the transfer at its next progress report
  // (several times a second while data flows, about once a second at the
  // latest) and closes its connection, like a failure. Not owned.
  const std::atomic<bool>* cancel = nullptr;

  // For a session with a site (the ticketing service), none of them set by
  // default: request headers of the caller's own ("Name: value"); a jar whose
  // cookies are sent and which keeps the answer's cookies (not owned); a
  // redirect left unfollowed (its target comes back in FetchResult); a POST
  // of these form fields instead of the GET.
  std::vector<std::string> headers;
  CookieJar* cookies = nullptr;
  bool followRedirects = true;
  std::optional<std::string> postFields;
};

// How a request ended.
enum class FetchEnd {
  kComplete,   // the whole body arrived with a status below 400
  kHttpError,  // the server answered with a status of 400 or more
  kFailed,     // no connection, a rejected certificate, a broken transfer, a file not writable
  kTimedOut,   // the stall limit or the deadline ended it
  kCancelled,  // the cancel flag or the progress receiver stopped it
  kTooLarge,   // the body passed FetchOptions::maxBodyBytes
  kRefused,    // the address or a redirect has a scheme the options do not allow
};

// One GET of `url` (fully assembled, query string included; nothing is
// encoded here), on a client handle of its own:
// - the fixed user-agent kFetchUserAgent and no other request header of our
//   own; the proxy settings of the environment (http_proxy, https_proxy,
//   no_proxy); nothing cached, nothing shared with other fetches;
// - redirects are followed (at most 10, to http and https only, to https
//   only with FetchOptions::httpsOnly), HTTPS certificates and host names
//   are verified;
// - the stall limit and the overall deadline of the options apply;
// - the status code is not looked at: an error page's body is returned like
//   any other body; the bytes are returned as they came, no charset
//   conversion and no content decoding.
// Never throws and never shows anything. Every failure (no such host,
// refused connection, rejected certificate, broken connection, a stall, the
// deadline, a cancel) yields the bytes that arrived before it, usually none.
std::string FetchUrlText(const std::string& url, const FetchOptions& options = {});

// A GET whose outcome matters (the update check): the body as FetchUrlText
// gives it, and whether the transfer ran to its end with a status below 400.
struct FetchResult {
  bool complete = false;  // connected, answered with a status below 400, body whole
  long status = 0;        // HTTP status of the last answer, 0 without one
  std::string redirect;   // the target of a redirect that was not followed
  std::string body;       // what arrived, also when incomplete
  FetchEnd end = FetchEnd::kFailed;
};
FetchResult FetchUrl(const std::string& url, const FetchOptions& options = {});

// Told how far a download has come: bytes so far and bytes in total (0 while
// the total is unknown). Called often, also while nothing arrives (about once
// a second at the least); returning false stops the download.
using DownloadProgress = std::function<bool(std::uint64_t now, std::uint64_t total)>;

struct DownloadOutcome {
  enum class Status {
    kOk,         // the whole body is in the file
    kFailed,     // no connection, broken transfer, file not writable
    kHttpError,  // the server answered with a status of 400 or more
    kTooLarge,   // the body passed FetchOptions::maxBodyBytes (announced or received)
    kCancelled,  // the progress receiver or the cancel flag asked to stop
    kTimedOut,   // the stall limit or the deadline ended it
    kRefused,    // the address or a redirect has a scheme the options do not allow
  };
  Status status = Status::kFailed;
  long httpStatus = 0;
  std::uint64_t bytes = 0;  // bytes written (kOk) or received before the end
  bool ok() const { return status == Status::kOk; }
};

// Downloads `url` (a GET as FetchUrlText makes it) into the file `path`. The
// body goes to `path` + ".part" first and is renamed to `path` only when it
// is whole; on every other outcome neither file is left behind and an older
// file at `path` is removed. `progress` may be empty.
DownloadOutcome DownloadToFile(const std::string& url, const std::string& path, const FetchOptions& options = {},
                               const DownloadProgress& progress = {});

}  // namespace tt
