// Whether the server of a web page answers, found out with one quick request
// on a worker thread (the program's fetch, with a short deadline) and
// remembered: an answer for the rest of the run, silence for a while. The
// browser panes ask it before they start the browser engine for a web page,
// so that a program without a network never starts the engine and asks each
// server at most once a while, however many pages it is sent to.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "online/fetch.h"

class ServerProbe final : public QObject {
  Q_OBJECT
 public:
  explicit ServerProbe(QObject* parent = nullptr);
  // Stops the requests under way and waits for their workers (a second at
  // most: the fetch looks at its cancel flag that often).
  ~ServerProbe() override;
  ServerProbe(const ServerProbe&) = delete;
  ServerProbe& operator=(const ServerProbe&) = delete;

  // How long a server that did not answer counts as silent before it is
  // asked again.
  std::chrono::milliseconds silenceKept{std::chrono::minutes(1)};

  // Tells `done` on this thread, always later than the call, whether the
  // server of `page` (its scheme, host and port) answered: a request for
  // `page` got a status below 400, after redirects. The server is asked only
  // when nothing is remembered of it and no request to it is under way; the
  // request keeps the certificates and scheme rule of `options` within the
  // probe's own short limits. `done` is dropped when `context` goes first.
  void Ask(const QUrl& page, const tt::FetchOptions& options, QObject* context, std::function<void(bool)> done);

  // What is remembered of the server of `page`: true answered, false silent
  // (while that is remembered), nothing when it is unknown or being asked.
  std::optional<bool> Known(const QUrl& page) const;

 private:
  struct Waiter {
    QPointer<QObject> context;
    std::function<void(bool)> done;
  };
  struct Server {
    enum class State { kUnknown, kAsking, kAnswered, kSilent } state = State::kUnknown;
    std::chrono::steady_clock::time_point silentSince;
    std::vector<Waiter> waiters;
    std::thread worker;
  };

  static QString Origin(const QUrl& page);
  bool SilenceRemembered(const Server& server) const;
  // The request to `origin` ended; on this thread.
  void Answered(const QString& origin, bool answered);

  std::map<QString, Server> servers_;
  std::atomic<bool> stop_{false};
};
