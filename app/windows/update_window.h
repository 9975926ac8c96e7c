// The about box and the update window: product name, timetable version and
// the vendor's links; in update mode also the update panel, which asks the
// vendor's server for news and downloads a new program (and a fresh
// timetable, when one is offered) under the vendor's signed statement, over
// https only, with a progress bar and a cancel button (Escape cancels too).
// A package that is refused leaves nothing behind, and the message says why.
// The new program replaces the old one when the program ends
// (RunPendingReplacement); a packaged copy in a system folder is left to its
// package manager.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <string>

#include "online/fetch.h"
#include "online/package.h"
#include "widgets/skinned_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
struct AppContext;

class UpdateWindow final : public SkinnedDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 392;
  static constexpr int kHeight = 273;

  // `timetableVersion` is GBK text, empty while the timetable loads.
  UpdateWindow(AppContext& ctx, bool updateMode, std::string timetableVersion, QWidget* parent = nullptr);

  // The panel with the progress bar and the two buttons; update mode only.
  QWidget* UpdatePanel() const { return updatePanel_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  QPushButton* StartButton() const { return startButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  QLabel* SiteLink() const { return siteLink_; }
  QLabel* WeiboLink() const { return weiboLink_; }
  QLabel* CloseButton() const { return closeButton_; }
  bool Running() const { return running_; }
  bool CancelRequested() const { return cancel_.load(); }

  // "开始升级".
  void StartUpdate();

  // A run ended: the main window resets its "关 于" caption.
  std::function<void()> onRunEnded;
  // A new program is in place for the exit; the program is to end.
  std::function<void()> onRestartWanted;
  // The running program's file, which a new program would replace; tests
  // set their own.
  QString programPath;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Cancel();
  tt::PackageVerdict FetchTimetable(const std::string& address);
  tt::PackageVerdict FetchProgram(const std::string& address);
  void ShowProgress(std::uint64_t now, std::uint64_t total);
  tt::DownloadProgress ProgressReceiver();
  // "未完成升级。" and the reason on a line of its own.
  void ShowNotDone(const QString& reason);

  AppContext& ctx_;
  bool updateMode_;
  std::string version_;
  QLabel* versionLabel_;
  QLabel* siteLink_;
  QLabel* weiboLink_;
  QLabel* closeButton_;
  QWidget* updatePanel_;
  QProgressBar* progressBar_;
  QPushButton* startButton_;
  QPushButton* cancelButton_;
  std::string answerText_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
  bool closeWanted_ = false;
};

// Where downloads wait: the user's data folder of the program, created on
// first use.
QString UpdateDataFolder();
// The new program's file there ("wexurnj"); its statement lies beside it.
QString PendingProgramPath();
// A downloaded timetable there ("timetable.res"), loaded at start when it is
// newer than the embedded one; its statement lies beside it.
QString DownloadedTimetablePath();

// At exit: when a new program waits in the data folder, still matches its
// statement (for `ctx`'s key) and is newer than this program, writes the
// companion script and starts it detached; it replaces the running
// program's file once the program has ended. A package that does not
// qualify is deleted, and so is one waiting for a program file the update
// may not replace (a packaged copy in a system folder, a folder the user
// may not write). Failures are ignored.
// `programPath` is the running program's file unless given; `start` starts
// the script (detached under /bin/sh unless given).
void RunPendingReplacement(const AppContext& ctx, const QString& programPath = QString(),
                           const std::function<void(const QString& script)>& start = {});
