#include "platform/responsive_fetch.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <mutex>
#include <thread>

namespace {

// What the worker hands back; shared so that an abandoned worker can still
// write into it after the waiting side has gone.
struct Reply {
  std::mutex mutex;
  std::string body;
  std::atomic<bool> done{false};
};

}  // namespace

ResponsiveFetch::ResponsiveFetch(const tt::Fetcher& fetch, QObject* parent) : QObject(parent), fetch_(fetch) {}

ResponsiveFetch::~ResponsiveFetch() {
  if (loop_) loop_->quit();
}

void ResponsiveFetch::Begin() {
  if (sessions_++ == 0) cancelled_ = false;
}

void ResponsiveFetch::End() {
  if (sessions_ > 0) --sessions_;
}

tt::Fetcher ResponsiveFetch::AsFetcher() {
  return [this](const std::string& url) { return Get(url); };
}

std::string ResponsiveFetch::Get(const std::string& url) {
  if (sessions_ > 0 && cancelled_) return {};
  if (waiting_) return {};  // no second request while one is waited for
  cancelled_ = false;
  auto reply = std::make_shared<Reply>();
  std::thread([reply, fetch = fetch_, url] {
    std::string body = fetch(url);
    {
      std::lock_guard<std::mutex> lock(reply->mutex);
      reply->body = std::move(body);
    }
    reply->done.store(true, std::memory_order_release);
  }).detach();

  QEventLoop loop;
  QTimer poll;
  poll.setInterval(15);
  connect(&poll, &QTimer::timeout, &loop, [&loop, reply] {
    if (reply->done.load(std::memory_order_acquire)) loop.quit();
  });
  waiting_ = true;
  loop_ = &loop;
  if (onBusy) onBusy(true);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  qApp->installEventFilter(this);
  poll.start();
  if (!reply->done.load(std::memory_order_acquire)) loop.exec();
  poll.stop();
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  loop_ = nullptr;
  waiting_ = false;
  if (onBusy) onBusy(false);
  if (!reply->done.load(std::memory_order_acquire)) {
    cancelled_ = true;
    return {};
  }
  std::lock_guard<std::mutex> lock(reply->mutex);
  return std::move(reply->body);
}

bool ResponsiveFetch::eventFilter(QObject* watched, QEvent* e) {
  if (loop_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    loop_->quit();
    return true;
  }
  return QObject::eventFilter(watched, e);
}
