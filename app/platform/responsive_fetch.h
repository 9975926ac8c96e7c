// Fetches that keep the window alive: the request runs on a worker thread
// while the caller waits in a local event loop, so the window goes on
// painting; a busy cursor shows, and Escape gives up the wait.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "online/fetch.h"

class ResponsiveFetch final : public QObject {
  Q_OBJECT
 public:
  // `fetch` (read at each request, so it may be replaced) is called on a
  // worker thread; it must not touch widgets. It must outlive this object.
  explicit ResponsiveFetch(const tt::Fetcher& fetch, QObject* parent = nullptr);
  ~ResponsiveFetch() override;

  // Called with true before a wait begins and with false after it ends
  // (the window disables and enables its query controls).
  std::function<void(bool busy)> onBusy;

  // One request: the answer, or an empty text when the user pressed Escape
  // (the request then ends on its own in the background and its answer is
  // dropped). After an Escape every further request of the same session
  // (Begin ... End) returns at once with an empty text.
  std::string Get(const std::string& url);

  // Requests between Begin and End belong to one user action: Escape ends
  // them all. Nested sessions count as one.
  void Begin();
  void End();
  bool Cancelled() const { return cancelled_; }
  bool Waiting() const { return waiting_; }

  // A Fetcher that goes through Get.
  tt::Fetcher AsFetcher();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  const tt::Fetcher& fetch_;
  int sessions_ = 0;
  bool cancelled_ = false;
  bool waiting_ = false;
  class QEventLoop* loop_ = nullptr;
};
