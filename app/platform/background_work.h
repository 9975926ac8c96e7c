// Work that must not freeze the window (network checks and downloads): it
// runs on a worker thread while the caller waits in a local event loop, so
// the window goes on painting and taking clicks.
#pragma once

#include <QEventLoop>
#include <optional>
#include <thread>
#include <utility>

// Runs `work` (which must not touch widgets) on a worker thread and returns
// its result once it has ended.
template <typename F>
auto RunWhileResponsive(F&& work) -> decltype(work()) {
  using R = decltype(work());
  std::optional<R> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work());
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The loop also ends when the whole program is told to quit; the work is
  // waited for all the same.
  worker.join();
  return std::move(*result);
}
