// Online work that keeps the window alive: the work (a session with the
// ticketing service, a fetch) runs on a worker thread while the caller waits
// in a local event loop, so the window goes on painting; a busy cursor shows,
// and Escape pressed in the waiting window asks the work to stop, which ends
// its connection. Escape meant for another window (the about box opened
// meanwhile) is left to that window.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

class ResponsiveFetch final : public QObject {
  Q_OBJECT
 public:
  // `window` is the window that waits; Escape counts when it goes there.
  explicit ResponsiveFetch(QWidget& window);
  ~ResponsiveFetch() override;

  // Called with true before a wait begins and with false after it ends
  // (the window disables and enables its query controls).
  std::function<void(bool busy)> onBusy;

  // Runs `work` on a worker thread and returns once it has ended. `work`
  // must not touch widgets, nor data the window shows while it waits: it
  // writes into its own copies, which the caller takes over afterwards.
  // `cancel` (called on this thread, perhaps more than once, until the work
  // ends) asks the work to end soon; Escape calls it, and so does the end
  // of the program. False, with nothing run, while another wait is on.
  bool Run(const std::function<void()>& work, const std::function<void()>& cancel);

  // Whether Escape asked the last work to stop.
  bool Cancelled() const { return cancelled_; }
  bool Waiting() const { return waiting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void RequestCancel();

  QWidget& window_;
  bool waiting_ = false;
  bool cancelled_ = false;
  std::function<void()> cancel_;
  class QTimer* repeatCancel_ = nullptr;
};
