#include "web/server_probe.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// A server that has not connected within a few seconds, or not answered
// within a few more, is taken as silent; a page's first bytes tell enough.
constexpr long kConnectSeconds = 5;
constexpr long kAnswerSeconds = 8;
constexpr std::size_t kBodyBytes = 16 * 1024;

tt::FetchOptions ProbeOptions(const tt::FetchOptions& base, const std::atomic<bool>* stop) {
  tt::FetchOptions o = base;
  o.connectSeconds = base.connectSeconds > 0 ? std::min(base.connectSeconds, kConnectSeconds) : kConnectSeconds;
  o.stallSeconds = kAnswerSeconds;
  o.deadlineSeconds = kAnswerSeconds;
  o.maxBodyBytes = kBodyBytes;
  o.cancel = stop;
  return o;
}

}  // namespace

ServerProbe::ServerProbe(QObject* parent) : QObject(parent) {}

ServerProbe::~ServerProbe() {
  stop_.store(true);
  for (auto& [origin, server] : servers_)
    if (server.worker.joinable()) server.worker.join();
}

QString ServerProbe::Origin(const QUrl& page) {
  const QString scheme = page.scheme().toLower();
  const int port = page.port(scheme == QLatin1String("https") ? 443 : 80);
  return scheme + QStringLiteral("://") + page.host().toLower() + QLatin1Char(':') + QString::number(port);
}

bool ServerProbe::SilenceRemembered(const Server& server) const {
  return server.state == Server::State::kSilent &&
         std::chrono::steady_clock::now() - server.silentSince < silenceKept;
}

std::optional<bool> ServerProbe::Known(const QUrl& page) const {
  const auto it = servers_.find(Origin(page));
  if (it == servers_.end()) return std::nullopt;
  if (it->second.state == Server::State::kAnswered) return true;
  if (SilenceRemembered(it->second)) return false;
  return std::nullopt;
}

void ServerProbe::Ask(const QUrl& page, const tt::FetchOptions& options, QObject* context,
                      std::function<void(bool)> done) {
  const QString origin = Origin(page);
  Server& server = servers_[origin];
  if (server.state == Server::State::kAnswered || SilenceRemembered(server)) {
    const bool answered = server.state == Server::State::kAnswered;
    QTimer::singleShot(0, context, [done = std::move(done), answered] { done(answered); });
    return;
  }
  server.waiters.push_back({context, std::move(done)});
  if (server.state == Server::State::kAsking) return;
  server.state = Server::State::kAsking;
  // The worker of the request before has ended: its outcome came through
  // Answered, which it posts as its last step.
  if (server.worker.joinable()) server.worker.join();
  const std::string url = page.toString(QUrl::FullyEncoded).toStdString();
  server.worker = std::thread([this, origin, url, fetch = ProbeOptions(options, &stop_)] {
    const tt::FetchResult result = tt::FetchUrl(url, fetch);
    const bool answered = result.status >= 200 && result.status < 400;
    // The probe outlives this call: its destructor waits for the worker.
    QMetaObject::invokeMethod(this, [this, origin, answered] { Answered(origin, answered); }, Qt::QueuedConnection);
  });
}

void ServerProbe::Answered(const QString& origin, bool answered) {
  Server& server = servers_[origin];
  server.state = answered ? Server::State::kAnswered : Server::State::kSilent;
  server.silentSince = std::chrono::steady_clock::now();
  // A waiter may ask again from its callback.
  const std::vector<Waiter> waiters = std::exchange(server.waiters, {});
  for (const Waiter& w : waiters)
    if (w.context) w.done(answered);
}
