// The one way the program itself asks the network for something: a blocking
// GET that returns the body bytes and reports nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tt {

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
  // what came so far is returned; 0 waits for ever. A slow answer that keeps
  // sending is never cut off.
  long stallSeconds = 60;
  // The body is cut off here; what came so far is returned.
  std::size_t maxBodyBytes = std::size_t{64} << 20;
};

// One GET of `url` (fully assembled, query string included; nothing is
// encoded here), on a client handle of its own:
// - the fixed user-agent kFetchUserAgent and no other request header of our
//   own; the proxy settings of the environment (http_proxy, https_proxy,
//   no_proxy); nothing cached, nothing shared with other fetches;
// - redirects are followed (at most 10, to http and https only), HTTPS
//   certificates and host names are verified;
// - the status code is not looked at: an error page's body is returned like
//   any other body; the bytes are returned as they came, no charset
//   conversion and no content decoding.
// Never throws and never shows anything. Every failure (no such host,
// refused connection, rejected certificate, broken connection, a stall)
// yields the bytes that arrived before it, usually none.
std::string FetchUrlText(const std::string& url, const FetchOptions& options = {});

// What the online operations fetch through: FetchUrlText in the program,
// the same with test settings in tests.
using Fetcher = std::function<std::string(const std::string& url)>;

// FetchUrlText with the given options, as a Fetcher.
Fetcher HttpFetcher(FetchOptions options = {});

}  // namespace tt
