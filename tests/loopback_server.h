// A real HTTP server on 127.0.0.1 for the online tests: it serves recorded
// answers, error pages, slow, stalled and broken answers and, with a stream
// wrapper, HTTPS. Nothing leaves the loopback interface. Header only, so both
// the core tests and the window tests start it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef WEXUR_TEST_TLS
#include <openssl/ssl.h>
#endif

namespace loopback {

using namespace std::chrono_literals;

// What the server writes for one request: pieces, each after a pause.
struct Piece {
  std::string bytes;
  std::chrono::milliseconds pauseBefore{0};
};
using Reply = std::vector<Piece>;

inline std::string Head(int status, const std::string& reason, std::size_t length, const std::string& extra = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(length) + "\r\nConnection: close\r\n" + extra + "\r\n";
}

inline Reply Page(const std::string& body, int status = 200, const std::string& reason = "OK") {
  return {{Head(status, reason, body.size()) + body, 0ms}};
}

// A 302 answer sending the client to `location`.
inline Reply Redirect(const std::string& location) {
  return {{"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
           0ms}};
}

struct Request {
  std::string target;  // as in the request line
  std::string head;    // request line and headers
};

class Stream {
 public:
  virtual ~Stream() = default;
  virtual long Read(char* buf, std::size_t n) = 0;
  virtual bool Write(const std::string& bytes) = 0;
};

class PlainStream final : public Stream {
 public:
  explicit PlainStream(int fd) : fd_(fd) {}
  long Read(char* buf, std::size_t n) override { return recv(fd_, buf, n, 0); }
  bool Write(const std::string& bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (w <= 0) return false;
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

 private:
  int fd_;
};

#ifdef WEXUR_TEST_TLS
class TlsStream final : public Stream {
 public:
  TlsStream(SSL_CTX* ctx, int fd) : ssl_(SSL_new(ctx)) {
    SSL_set_fd(ssl_, fd);
    ok_ = SSL_accept(ssl_) == 1;
  }
  ~TlsStream() override {
    if (ok_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  bool Ok() const { return ok_; }
  long Read(char* buf, std::size_t n) override { return SSL_read(ssl_, buf, static_cast<int>(n)); }
  bool Write(const std::string& bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const int w = SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
      if (w <= 0) return false;
      done += static_cast<std::size_t>(w);
    }
    return true;
  }

 private:
  SSL* ssl_;
  bool ok_ = false;
};
#endif

// Serves `routes` on 127.0.0.1, one connection at a time, until it is
// destroyed or a minute has passed. A request is answered by the route of
// its whole target, else of its path, else by a 404 page; or, for a server
// made with a responder, by what the responder makes of the request.
class LoopbackServer {
 public:
  using Wrap = std::function<std::unique_ptr<Stream>(int fd)>;
  using Responder = std::function<Reply(const Request&)>;

  // (A template, so that a braced list of routes still means the routes.)
  template <typename F>
    requires std::is_invocable_r_v<Reply, F, const Request&>
  explicit LoopbackServer(F responder) : LoopbackServer(std::map<std::string, Reply>{}) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = Responder(std::move(responder));
  }

  explicit LoopbackServer(std::map<std::string, Reply> routes, Wrap wrap = {}, bool tls = false)
      : routes_(std::move(routes)), wrap_(std::move(wrap)), tls_(tls) {
    signal(SIGPIPE, SIG_IGN);  // a client that hung up must not end the test
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listen_ < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 16) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      close(listen_);
      throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }

  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listen_);
  }

  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Base() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }

  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  std::vector<std::string> Targets() const {
    std::vector<std::string> out;
    for (const auto& r : Requests()) out.push_back(r.target);
    return out;
  }

 private:
  void Run() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      Serve(fd);
      close(fd);
    }
  }

  void Serve(int fd) {
    std::unique_ptr<Stream> stream = wrap_ ? wrap_(fd) : std::make_unique<PlainStream>(fd);
    if (!stream) return;
    std::string head;
    char buf[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const long n = stream->Read(buf, sizeof buf);
      if (n <= 0) return;
      head.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t sp1 = head.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) return;
    const std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    const Request request{target, head.substr(0, head.find("\r\n\r\n") + 2)};
    Responder responder;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      responder = responder_;
    }
    auto it = routes_.find(target);
    if (it == routes_.end()) it = routes_.find(target.substr(0, target.find('?')));
    const Reply reply = responder                ? responder(request)
                        : it != routes_.end() ? it->second
                                              : Page("<html>no such page</html>", 404, "Not Found");
    for (const Piece& piece : reply) {
      if (!Pause(piece.pauseBefore) || !stream->Write(piece.bytes)) return;
    }
  }

  // Waits, but not past the server's end.
  bool Pause(std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    return !stop_;
  }

  std::map<std::string, Reply> routes_;
  Responder responder_;
  Wrap wrap_;
  bool tls_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

// A loopback port on which nothing listens.
inline int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

// The address of a server that is not there: http on a ClosedPort().
inline std::string ClosedAddress() { return "http://127.0.0.1:" + std::to_string(ClosedPort()); }

}  // namespace loopback
