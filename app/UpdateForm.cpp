/*
 * Shows the about/online-upgrade dialog and carries out the upgrade it offers. Btn_StartClick asks
 * the update service for an answer, may download a signed timetable and a signed program package,
 * and reports the outcome through ctx_.ui. Downloads run inside RunWhileResponsive and report
 * progress from their own thread through a queued call to ShowProgress. The atomic cancel_ is read
 * at each progress report, while running_ and closeWanted_ make done() put off any close until the
 * run has ended. RunPendingReplacement checks the pending package again and hands a replacement
 * script to a shell.
 */
#include "UpdateForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <limits>

#include "AppContext.h"
#include "Background.h"
#include "TextCodec.h"
#include "online/replace.h"
#include "online/signature.h"
#include "online/update.h"

namespace {

const QColor kBackground(0xFE, 0xF9, 0xE9);
// Height of the dialog's bottom strip: it is passed to SkinnedDialog, places Label1 and shortens
// the upgrade panel.
constexpr int kBottomBar = 22;
// 512 << 20 is 536,870,912 bytes (512 MiB), the cap on the program package both when downloading
// and when checking it again in RunPendingReplacement.
constexpr std::uint64_t kMaxProgramBytes = std::uint64_t{512} << 20;
// 64 << 20 is 67,108,864 bytes (64 MiB), the cap on a downloaded timetable package.
constexpr std::uint64_t kMaxTimetableBytes = std::uint64_t{64} << 20;

// The check waits briefly: the answer is a line of text.
tt::FetchOptions CheckOptions(const std::atomic<bool>* cancel) {
  // The body is capped at 64 KiB, and cancel_ lets a close abort the check as well.
  tt::FetchOptions o;
  o.connectSeconds = 10;
  o.stallSeconds = 15;
  o.maxBodyBytes = 64 * 1024;
  o.cancel = cancel;
  return o;
}

// Downloads may stall twice as long as the check; the caps above fit in size_t on 64-bit builds
// without loss.
tt::FetchOptions DownloadOptions(std::uint64_t maxBytes, const std::atomic<bool>* cancel) {
  tt::FetchOptions o;
  o.connectSeconds = 10;
  o.stallSeconds = 30;
  o.maxBodyBytes = static_cast<std::size_t>(maxBytes);
  o.cancel = cancel;
  return o;
}

// Paths go to the tt functions in the local 8-bit file-name encoding, so non-ASCII folder names
// reach the file system unchanged.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The program's picture beside its name.
QPixmap ProgramPicture() {
  // A transparent 48x48 pixmap with a 44x44 blue rounded square, 2 px from the edge, and a bold
  // white "V" centred in it.
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x25, 0xA4, 0xF8));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(2, 2, 44, 44), Qt::AlignCenter, QStringLiteral("V"));
  return pm;
}

// Labels that act as links: clicks are handled on mouse release in TFrm_Update::eventFilter, which
// each caller installs.
QLabel* ClickLabel(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace

// The application data folder is created if missing on each call, so callers may write into it
// straight away.
QString UpdateDataFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return dir;
}

// The downloaded program waits here until RunPendingReplacement; its signature file sits beside it
// with ".sig" added.
QString PendingProgramPath() { return UpdateDataFolder() + QStringLiteral("/wexurnj"); }

// Where an accepted timetable is installed (see the acceptTimetable callback set by TWebChannels).
QString DownloadedTimetablePath() { return UpdateDataFolder() + QStringLiteral("/timetable.res"); }

// version_ holds GBK bytes; it is converted only for display in showEvent and is also sent in the
// update-check URL.
TFrm_Update::TFrm_Update(AppContext& ctx, bool updateMode, std::string timetableVersion, QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, kBottomBar),
      ctx_(ctx),
      updateMode_(updateMode),
      version_(std::move(timetableVersion)),
      lblVer_(new QLabel(this)),
      label4_(ClickLabel(QString(), "Label4", this)),
      image2_(ClickLabel(QStringLiteral("微博"), "Image2", this)),
      image4_(ClickLabel(QStringLiteral("×"), "Image4", this)),
      pnl_(new QWidget(this)),
      pb_(new QProgressBar(pnl_)),
      btnStart_(new QPushButton(QStringLiteral("开始升级"), pnl_)),
      btnCancel_(new QPushButton(QStringLiteral("取消升级"), pnl_)) {
  setObjectName(QStringLiteral("Frm_Update"));
  setWindowTitle(updateMode ? QStringLiteral("在线升级") : QStringLiteral("关于"));
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  auto* image3 = new QLabel(updateMode ? QStringLiteral("Velto时刻表 在线升级") : QStringLiteral("关于 Velto时刻表"), this);
  image3->setObjectName(QStringLiteral("Image3"));
  image3->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  image3->setGeometry(8, 0, kWidth - 40, kTitleHeight);
  // Mouse presses fall through the title text to the skinned dialog underneath.
  image3->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title bar moves the window
  image4_->setAlignment(Qt::AlignCenter);
  image4_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  image4_->setGeometry(kWidth - 26, 0, 26, kTitleHeight);
  // A left release over the "×" label cancels the dialog (see eventFilter).
  image4_->installEventFilter(this);

  auto* imgDL = new QLabel(this);
  imgDL->setObjectName(QStringLiteral("Img_DL"));
  imgDL->setPixmap(ProgramPicture());
  imgDL->setGeometry(34, 40, 48, 48);
  auto* label2 = new QLabel(QStringLiteral("Velto时刻表"), this);
  label2->setObjectName(QStringLiteral("Label2"));
  QFont title(QStringLiteral("黑体"));
  title.setPixelSize(29);
  label2->setFont(title);
  label2->setGeometry(94, 40, 280, 36);

  lblVer_->setObjectName(QStringLiteral("Lbl_Ver"));
  lblVer_->setGeometry(96, 78, 200, 18);
  // A left press on the version label starts a system window move.
  lblVer_->installEventFilter(this);

  QFont link(QStringLiteral("Arial"));
  link.setPixelSize(13);
  link.setUnderline(true);
  label4_->setFont(link);
  label4_->setStyleSheet(QStringLiteral("color: #1A4FA0;"));
  QString site = QString::fromStdString(ctx_.hosts.vendor);
  site.remove(QRegularExpression(QStringLiteral("^https?://")));
  label4_->setText(site);
  label4_->setGeometry(96, 100, 200, 18);
  label4_->installEventFilter(this);
  image2_->setToolTip(QStringLiteral("新浪微博"));
  image2_->setAlignment(Qt::AlignCenter);
  image2_->setStyleSheet(QStringLiteral("color: white; background: #E6162D; border-radius: 3px;"));
  image2_->setGeometry(310, 98, 40, 20);
  image2_->installEventFilter(this);

  auto* label1 = new QLabel(QStringLiteral("Velto 软件工作室"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setStyleSheet(QStringLiteral("color: white;"));
  label1->setGeometry(10, kHeight - kBottomBar, kWidth - 20, kBottomBar);

  pnl_->setObjectName(QStringLiteral("Pnl"));
  // The panel runs from y = 126 down to 4 px above the bottom strip.
  pnl_->setGeometry(10, 126, kWidth - 20, kHeight - kBottomBar - 126 - 4);
  auto* label3 = new QLabel(QStringLiteral("(请确认对程序所在的文件夹有写入权限,再进行在线升级)"), pnl_);
  label3->setObjectName(QStringLiteral("Label3"));
  label3->setGeometry(0, 4, pnl_->width(), 18);
  pb_->setObjectName(QStringLiteral("PB"));
  pb_->setRange(0, 100);
  pb_->setValue(0);
  pb_->setTextVisible(true);
  pb_->setGeometry(0, 30, pnl_->width(), 20);
  btnStart_->setObjectName(QStringLiteral("Btn_Start"));
  // The two 100 px buttons sit 20 px apart around the panel's centre: Start ends 10 px left of it,
  // Cancel starts 10 px right of it.
  btnStart_->setGeometry(pnl_->width() / 2 - 110, 66, 100, 28);
  btnCancel_->setObjectName(QStringLiteral("Btn_Cancel"));
  btnCancel_->setGeometry(pnl_->width() / 2 + 10, 66, 100, 28);
  connect(btnStart_, &QPushButton::clicked, this, [this] { Btn_StartClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Cancel(); });
}

// The panel shows only in update mode, and the version text is refreshed on every show.
void TFrm_Update::showEvent(QShowEvent* e) {
  pnl_->setVisible(updateMode_);
  lblVer_->setText(FromGbk(version_));
  SkinnedDialog::showEvent(e);
}

// Link labels react on release rather than press, so a press dragged off the label does nothing.
bool TFrm_Update::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && watched == lblVer_ &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    // The version label moves the window like the title bar.
    if (windowHandle()) windowHandle()->startSystemMove();
    // The press is consumed so the label does not pass it on after the move has started.
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    auto* w = static_cast<QWidget*>(watched);
    // A release outside the widget is not a click and passes through untouched.
    if (!w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return false;
    if (watched == image4_) {
      Cancel();
      return true;
    }
    if (watched == label4_) {
      // The site link opens the vendor root; the Weibo badge below opens its page under the same
      // host.
      ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/"));
      return true;
    }
    if (watched == image2_) {
      ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/weibo.htm"));
      return true;
    }
  }
  return SkinnedDialog::eventFilter(watched, e);
}

// The close image and "取消升级": a running download stops at its next
// progress report; the window closes once the run has ended.
void TFrm_Update::Cancel() {
  cancel_ = true;
  reject();
}

// While a run is in progress, every close request (Cancel, Escape, the window's close) only asks
// the download to stop and marks the close as wanted. Btn_StartClick calls reject() once running_
// is false, and only then does the dialog really close.
void TFrm_Update::done(int r) {
  if (running_) {
    cancel_ = true;
    closeWanted_ = true;
    return;
  }
  SkinnedDialog::done(r);
}

// Nothing is drawn until an update answer with a non-empty first line has been read.
void TFrm_Update::ShowProgress(std::uint64_t now, std::uint64_t total) {
  if (answerText_.empty()) return;
  const tt::ProgressBarState s = tt::UpdateProgressBar(now, total);
  std::uint64_t maximum = s.maximum, position = s.position;
  // QProgressBar takes int, so both values are divided by 1024 until the maximum fits. For
  // example, a maximum of 3,221,225,472 shifts once to 3,145,728, and the position shifts with it,
  // so the ratio is kept.
  while (maximum > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    maximum >>= 10;
    position >>= 10;
  }
  pb_->setRange(0, static_cast<int>(maximum));
  // The clamp stops the bar from ever showing more than full.
  pb_->setValue(static_cast<int>(std::min(position, maximum)));
}

tt::DownloadProgress TFrm_Update::ProgressReceiver() {
  // Called on the download's thread: the bar is set on the window's thread.
  return [this](std::uint64_t now, std::uint64_t total) {
    QMetaObject::invokeMethod(this, [this, now, total] { ShowProgress(now, total); }, Qt::QueuedConnection);
    // Returning false asks the download to stop.
    return !cancel_.load();
  };
}

// Each request carries a fresh GUID, and only kOk counts as success; the package is left at
// PendingProgramPath for RunPendingReplacement.
bool TFrm_Update::FetchProgram(const std::string& address) {
  const std::string path = LocalPath(PendingProgramPath());
  const std::string guid = tt::NewGuidText();
  const tt::PublicKey key = ctx_.updateKey;
  const tt::DownloadProgress progress = ProgressReceiver();
  const tt::PackageStatus status = RunWhileResponsive([&] {
    return tt::FetchSignedPackage(address, guid, path, key, DownloadOptions(kMaxProgramBytes, &cancel_), progress);
  });
  return status == tt::PackageStatus::kOk;
}

// A verified timetable that is not kept (not newer, or not loading) is no
// failure of the update: it is dropped without a word.
TFrm_Update::TimetableFetch TFrm_Update::FetchTimetable(const std::string& address) {
  // The package first lands in timetable.new; acceptTimetable decides whether it is installed
  // elsewhere.
  const std::string path = LocalPath(UpdateDataFolder() + QStringLiteral("/timetable.new"));
  const std::string guid = tt::NewGuidText();
  const tt::PublicKey key = ctx_.updateKey;
  const tt::DownloadProgress progress = ProgressReceiver();
  const tt::PackageStatus status = RunWhileResponsive([&] {
    return tt::FetchSignedPackage(address, guid, path, key, DownloadOptions(kMaxTimetableBytes, &cancel_), progress);
  });
  if (status != tt::PackageStatus::kOk) return TimetableFetch::kFailed;
  // With no callback, or a refusal, the download is removed and the result is kNotKept.
  if (acceptTimetable && acceptTimetable(path)) return TimetableFetch::kKept;
  tt::RemovePackage(path);
  return TimetableFetch::kNotKept;
}

// Runs one whole upgrade on the window's thread: the check, then an optional timetable, then an
// optional program package, then the messages. Each network step runs through RunWhileResponsive.
void TFrm_Update::Btn_StartClick() {
  // Guards against a second run starting while the first is still running.
  if (running_) return;
  running_ = true;
  // Clears any cancel left over from an earlier run.
  cancel_ = false;
  btnStart_->setEnabled(false);

  bool restart = false;
  const std::string url = tt::UpdateCheckUrl(ctx_.hosts, version_, tt::NewGuidText());
  const tt::FetchResult answer = RunWhileResponsive([&] { return tt::FetchUrl(url, CheckOptions(&cancel_)); });
  // An incomplete check (network failure or cancel) is reported only if the user has not already
  // asked to close.
  if (!answer.complete) {
    if (!closeWanted_) ctx_.ui->Inform(this, QStringLiteral("提示"), QStringLiteral("未完成升级。"));
  } else {
    const tt::UpdateAnswer a = tt::ReadUpdateAnswer(answer.body);
    answerText_ = a.firstLine;
    bool timetableFailed = false, timetableFetched = false;
    // The timetable is fetched before any program package, and only when the answer names one and
    // a callback can judge it.
    if (!a.timetableUrl.empty() && acceptTimetable) {
      const TimetableFetch t = FetchTimetable(a.timetableUrl);
      timetableFetched = t == TimetableFetch::kKept;
      timetableFailed = t == TimetableFetch::kFailed;
    }
    if (a.kind == tt::UpdateAnswer::Kind::kInfo) {
      ctx_.ui->Inform(this, QStringLiteral("Velto时刻表在线升级提示"), FromGbk(a.info));
    } else if (a.kind == tt::UpdateAnswer::Kind::kProgram) {
      // A cancel during the timetable download also skips the program download and is reported as
      // unfinished.
      if (!cancel_ && FetchProgram(a.programUrl)) restart = true;
      else ctx_.ui->Inform(this, QStringLiteral("提示"), QStringLiteral("未完成升级。"));
    }
    // When the answer was a program, that branch has already reported success or failure. A
    // timetable failure is therefore reported only for other answers, so the user never gets two
    // messages.
    if (timetableFetched)
      ctx_.ui->Inform(this, QStringLiteral("提示"), QStringLiteral("新时刻表已下载，下次启动时使用。"));
    else if (timetableFailed && a.kind != tt::UpdateAnswer::Kind::kProgram)
      ctx_.ui->Inform(this, QStringLiteral("提示"), QStringLiteral("未完成升级。"));
    if (restart)
      ctx_.ui->Inform(this, QStringLiteral("升级完成"), QStringLiteral("程序将重启（如未重启，请手动运行）"));
  }

  // running_ must be false before reject(), or done() would only record the close wish again.
  btnStart_->setEnabled(true);
  running_ = false;
  if (onRunEnded) onRunEnded();
  // After a restart or a wanted close the dialog closes, and only then is the restart callback
  // run.
  if (restart || closeWanted_) reject();
  if (restart && onRestartWanted) onRestartWanted();
}

// Installs a downloaded program, if one is waiting. A missing package takes its stray signature
// file with it. A package that fails the signature and size check is deleted. Otherwise a
// replacement script built from the program path, the package path and this process's id is
// written to ds.sh and started.
void RunPendingReplacement(const AppContext& ctx, const QString& programPath,
                           const std::function<void(const QString& script)>& start) try {
  const QString package = PendingProgramPath();
  if (!QFile::exists(package)) {
    QFile::remove(package + QStringLiteral(".sig"));
    return;
  }
  const std::string packagePath = LocalPath(package);
  // The package is checked again here because it has sat on disk since the download.
  if (tt::VerifyPackageFile(packagePath, ctx.updateKey, kMaxProgramBytes) != tt::PackageCheck::kValid) {
    tt::RemovePackage(packagePath);
    return;
  }
  tt::ReplacementPlan plan;
  // An empty programPath means the running executable.
  plan.programPath = LocalPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath);
  plan.packagePath = packagePath;
  plan.processId = static_cast<long>(QCoreApplication::applicationPid());
  const QString script = UpdateDataFolder() + QStringLiteral("/ds.sh");
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write never leaves
  // a partial ds.sh behind.
  QSaveFile f(script);
  if (!f.open(QIODevice::WriteOnly)) return;
  const std::string text = tt::ReplacementScript(plan);
  f.write(text.data(), static_cast<qint64>(text.size()));
  if (!f.commit()) return;
  // A caller-supplied start replaces the detached /bin/sh launch.
  if (start) start(script);
  else QProcess::startDetached(QStringLiteral("/bin/sh"), {script});
} catch (...) {
  // The program ends as usual; the package waits for the next exit.
}
