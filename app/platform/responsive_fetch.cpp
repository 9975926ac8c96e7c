#include "platform/responsive_fetch.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

namespace {
// While the work has not ended after a cancel, it is asked again this often:
// work of several steps may have begun its next step just as the first
// request came.
constexpr int kCancelRepeatMs = 100;
}  // namespace

ResponsiveFetch::ResponsiveFetch(QWidget& window) : QObject(&window), window_(window) {
  repeatCancel_ = new QTimer(this);
  repeatCancel_->setInterval(kCancelRepeatMs);
  connect(repeatCancel_, &QTimer::timeout, this, [this] {
    if (cancel_) cancel_();
  });
}

ResponsiveFetch::~ResponsiveFetch() = default;

bool ResponsiveFetch::Run(const std::function<void()>& work, const std::function<void()>& cancel) {
  if (waiting_) return false;
  waiting_ = true;
  cancelled_ = false;
  cancel_ = cancel;
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      // The work reports its outcome through what it writes; a failure
      // leaves that as it was.
    }
    done.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (onBusy) onBusy(true);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  qApp->installEventFilter(this);
  loop.exec();
  // The loop also ends when the whole program is told to quit: the work is
  // asked to stop and waited for.
  if (!done.load(std::memory_order_acquire) && cancel_) cancel_();
  worker.join();
  repeatCancel_->stop();
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  cancel_ = {};
  waiting_ = false;
  if (onBusy) onBusy(false);
  return true;
}

void ResponsiveFetch::RequestCancel() {
  cancelled_ = true;
  if (cancel_) cancel_();
  repeatCancel_->start();
}

bool ResponsiveFetch::eventFilter(QObject* watched, QEvent* e) {
  if (waiting_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
      watched->isWidgetType()) {
    // Only a key meant for the waiting window: a dialog opened meanwhile
    // (the about box) closes with its own Escape.
    const QWidget* modal = QApplication::activeModalWidget();
    if (static_cast<QWidget*>(watched)->window() == window_.window() && (!modal || modal == window_.window())) {
      RequestCancel();
      return true;
    }
  }
  return QObject::eventFilter(watched, e);
}
