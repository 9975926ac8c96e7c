/*
 * Builds the about box and the online update dialog, and manages the files an update leaves in the
 * program's data folder. StartUpdate drives a run: it fetches the check answer, may fetch a
 * timetable, then may fetch a program package, each through RunWhileResponsive, and reports every
 * outcome through ctx_.ui. The atomic cancel_ is shared by the window's thread and the download's
 * thread. Cancel and done set it, and the progress receiver returns its negation to stop a
 * download. While running_ is set, done only records a close, and StartUpdate closes the window
 * itself once the run has ended. RunPendingReplacement runs at exit: it checks a waiting program
 * package again and hands a generated script to a detached shell.
 */
#include "windows/update_window.h"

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
#include <optional>

#include "online/install_location.h"
#include "online/package.h"
#include "online/replace.h"
#include "online/update.h"
#include "platform/background_work.h"
#include "platform/text_codec.h"
#include "windows/app_context.h"

namespace {

const QColor kBackground(0xFE, 0xF9, 0xE9);
// Height in pixels of the dialog's bottom bar. It is passed to SkinnedDialog and also used to
// place the vendor name and to size the update panel.
constexpr int kBottomBar = 22;
// The check is one of the user's fetches (a short deadline); its answer is
// a line of text.
tt::FetchOptions CheckOptions(tt::FetchOptions o, const std::atomic<bool>* cancel) {
  // Caps the answer body at 64 * 1024 = 65536 bytes; a longer answer ends as kTooLarge, which
  // CheckFailure reports. Every other field keeps the value the caller's copy had.
  o.maxBodyBytes = 64 * 1024;
  o.cancel = cancel;
  return o;
}

// A package may take a while on a slow line; one that stalls, or trickles
// past ten minutes, is given up (the cancel button ends it sooner).
tt::FetchOptions DownloadOptions(tt::FetchOptions o, const std::atomic<bool>* cancel) {
  // Only these four fields change; maxBodyBytes and the rest stay as the context gave them. The
  // cancel pointer lets the fetch see the window's flag as soon as Cancel sets it.
  o.connectSeconds = 10;
  o.stallSeconds = 30;
  o.deadlineSeconds = 600;
  o.cancel = cancel;
  return o;
}

// Why the vendor's server gave no answer to the check.
QString CheckFailure(const tt::FetchResult& r) {
  // Each listed end state gets its own message. kComplete and kFailed break out of the switch to
  // the generic connection message below, as would any value not listed.
  switch (r.end) {
    case tt::FetchEnd::kHttpError:
      // The HTTP status number is put into the message.
      return QStringLiteral("升级服务器出错（HTTP %1），请稍后再试。").arg(r.status);
    case tt::FetchEnd::kTimedOut: return QStringLiteral("升级服务器没有及时应答，请稍后再试。");
    case tt::FetchEnd::kCancelled: return QStringLiteral("升级已取消。");
    case tt::FetchEnd::kTooLarge: return QStringLiteral("升级服务器的应答太长，不是升级信息。");
    case tt::FetchEnd::kRefused: return QStringLiteral("升级服务器把请求转到了不接受的地址。");
    case tt::FetchEnd::kComplete:
    case tt::FetchEnd::kFailed: break;
  }
  return QStringLiteral("连不上升级服务器，请检查网络连接后再试。");
}

// Why a package was not kept.
QString PackageRefusal(tt::PackageVerdict v) {
  using V = tt::PackageVerdict;
  switch (v) {
    // An accepted package maps to an empty text, which ShowNotDone turns into its first line
    // alone.
    case V::kAccepted: return QString();
    case V::kNoUpdateKey: return QStringLiteral("本程序没有厂商的升级公钥，不接受任何升级包。");
    case V::kNotHttps: return QStringLiteral("升级包不是通过 https 提供的，已拒绝。");
    case V::kDownloadFailed: return QStringLiteral("升级包没有下载完整，请检查网络连接后再试。");
    case V::kCancelled: return QStringLiteral("升级已取消。");
    case V::kMalformedStatement: return QStringLiteral("升级包没有有效的签名声明，已拒绝。");
    case V::kBadSignature: return QStringLiteral("升级包的签名声明不是厂商签署的，已拒绝。");
    case V::kWrongKind: return QStringLiteral("升级包的种类与所需的不符，已拒绝。");
    case V::kNotNewer: return QStringLiteral("升级包不比正在使用的版本新，已拒绝。");
    case V::kTooLarge: return QStringLiteral("升级包太大，已拒绝。");
    case V::kHashMismatch: return QStringLiteral("下载的升级包与签名声明不符，已删除。");
    case V::kNotLoadable: return QStringLiteral("下载的时刻表无法读取，已删除。");
    case V::kVersionMismatch: return QStringLiteral("下载的时刻表版本与签名声明不符，已删除。");
    // The data folder's path is appended to the message, and calling UpdateDataFolder here runs
    // its mkpath again.
    case V::kNotWritable: return QStringLiteral("无法保存升级包：") + UpdateDataFolder();
  }
  // Reached only by a value outside the enumerators listed above.
  return QStringLiteral("升级包已拒绝。");
}

// QFile::encodeName gives the path in the file system's byte encoding, so paths with non-ASCII
// characters reach the std::string APIs in that form.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The program's picture beside its name.
QPixmap ProgramPicture() {
  // A 48x48 transparent pixmap holding a rounded square inset 2 pixels (44x44, corner radius 8),
  // with a bold 30-pixel "V" centred in the same square.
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

// The label only looks clickable. The click itself is handled in UpdateWindow::eventFilter, so
// each caller also installs the window as the label's event filter.
QLabel* ClickLabel(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace

// Runs mkpath on every call and returns the path whether or not the folder could be made; the
// write that follows is then what fails.
QString UpdateDataFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(dir);
  return dir;
}

// Fixed names inside UpdateDataFolder. FetchProgram writes here and RunPendingReplacement reads
// here, so both must use this same function.
QString PendingProgramPath() { return UpdateDataFolder() + QStringLiteral("/wexurnj"); }

QString DownloadedTimetablePath() { return UpdateDataFolder() + QStringLiteral("/timetable.res"); }

// Every child widget is created in the initializer list with this window or updatePanel_ as its
// parent, so Qt deletes them with the window. The body then places each one at absolute pixel
// positions inside the fixed kWidth x kHeight size.
UpdateWindow::UpdateWindow(AppContext& ctx, bool updateMode, std::string timetableVersion, QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, kBottomBar),
      ctx_(ctx),
      updateMode_(updateMode),
      version_(std::move(timetableVersion)),
      versionLabel_(new QLabel(this)),
      siteLink_(ClickLabel(QString(), "siteLink", this)),
      weiboLink_(ClickLabel(QStringLiteral("微博"), "weiboLink", this)),
      closeButton_(ClickLabel(QStringLiteral("×"), "closeButton", this)),
      updatePanel_(new QWidget(this)),
      progressBar_(new QProgressBar(updatePanel_)),
      startButton_(new QPushButton(QStringLiteral("开始升级"), updatePanel_)),
      cancelButton_(new QPushButton(QStringLiteral("取消升级"), updatePanel_)) {
  setObjectName(QStringLiteral("updateWindow"));
  setWindowTitle(updateMode ? QStringLiteral("在线升级") : QStringLiteral("关于"));
  // The size is fixed because every geometry below is computed from kWidth and kHeight.
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  auto* titleLabel = new QLabel(updateMode ? QStringLiteral("Velto时刻表 在线升级") : QStringLiteral("关于 Velto时刻表"), this);
  titleLabel->setObjectName(QStringLiteral("titleLabel"));
  titleLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  titleLabel->setGeometry(8, 0, kWidth - 40, kTitleHeight);
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title bar moves the window
  closeButton_->setAlignment(Qt::AlignCenter);
  closeButton_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  // The close control is a 26-pixel label at the title bar's right end. The title label's width of
  // kWidth - 40 leaves room for it.
  closeButton_->setGeometry(kWidth - 26, 0, 26, kTitleHeight);
  closeButton_->installEventFilter(this);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("programPicture"));
  picture->setPixmap(ProgramPicture());
  picture->setGeometry(34, 40, 48, 48);
  auto* productName = new QLabel(QStringLiteral("Velto时刻表"), this);
  productName->setObjectName(QStringLiteral("productName"));
  QFont title(QStringLiteral("黑体"));
  title.setPixelSize(29);
  productName->setFont(title);
  productName->setGeometry(94, 40, 280, 36);

  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  versionLabel_->setTextFormat(Qt::PlainText);  // the version comes from a timetable file
  versionLabel_->setGeometry(96, 78, kWidth - 96 - 10, 18);
  AddMoveHandle(versionLabel_);

  QFont link(QStringLiteral("Arial"));
  link.setPixelSize(13);
  link.setUnderline(true);
  siteLink_->setFont(link);
  siteLink_->setStyleSheet(QStringLiteral("color: #1A4FA0;"));
  QString site = QString::fromStdString(ctx_.hosts.vendor);
  site.remove(QRegularExpression(QStringLiteral("^https?://")));
  siteLink_->setText(site);
  siteLink_->setGeometry(96, 100, 200, 18);
  siteLink_->installEventFilter(this);
  weiboLink_->setToolTip(QStringLiteral("新浪微博"));
  weiboLink_->setAlignment(Qt::AlignCenter);
  weiboLink_->setStyleSheet(QStringLiteral("color: white; background: #E6162D; border-radius: 3px;"));
  weiboLink_->setGeometry(310, 98, 40, 20);
  weiboLink_->installEventFilter(this);

  auto* vendorName = new QLabel(QStringLiteral("Velto 软件工作室"), this);
  vendorName->setObjectName(QStringLiteral("vendorName"));
  vendorName->setStyleSheet(QStringLiteral("color: white;"));
  vendorName->setGeometry(10, kHeight - kBottomBar, kWidth - 20, kBottomBar);

  updatePanel_->setObjectName(QStringLiteral("updatePanel"));
  // The panel starts at y 126 and ends 4 pixels above the bottom bar: 273 - 22 - 126 - 4 = 121
  // pixels high.
  updatePanel_->setGeometry(10, 126, kWidth - 20, kHeight - kBottomBar - 126 - 4);
  auto* writeAccessHint = new QLabel(QStringLiteral("(请确认对程序所在的文件夹有写入权限,再进行在线升级)"), updatePanel_);
  writeAccessHint->setObjectName(QStringLiteral("writeAccessHint"));
  writeAccessHint->setGeometry(0, 4, updatePanel_->width(), 18);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(true);
  progressBar_->setGeometry(0, 30, updatePanel_->width(), 20);
  startButton_->setObjectName(QStringLiteral("startButton"));
  // The buttons are 100 pixels wide, placed 110 left and 10 right of the panel's centre, which
  // leaves a 20-pixel gap between them.
  startButton_->setGeometry(updatePanel_->width() / 2 - 110, 66, 100, 28);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  cancelButton_->setGeometry(updatePanel_->width() / 2 + 10, 66, 100, 28);
  // Set after construction; being public, programPath can be replaced before StartUpdate reads it.
  programPath = QCoreApplication::applicationFilePath();
  connect(startButton_, &QPushButton::clicked, this, [this] { StartUpdate(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void UpdateWindow::showEvent(QShowEvent* e) {
  // Visibility is applied again on every show, so the about box hides the panel even though the
  // panel was built.
  updatePanel_->setVisible(updateMode_);
  // The program's version and the timetable's.
  versionLabel_->setText(QStringLiteral("版本 %1　时刻表 %2").arg(QString::fromLatin1(tt::RunningProgramVersion()), FromGbk(version_)));
  SkinnedDialog::showEvent(e);
}

bool UpdateWindow::eventFilter(QObject* watched, QEvent* e) {
  // Acts on the left button's release, not its press, and only when the release lands inside the
  // watched widget's rectangle. Pressing a label and then dragging off it does nothing.
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    auto* w = static_cast<QWidget*>(watched);
    // Returning false lets the release go on to the widget.
    if (!w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return false;
    if (watched == closeButton_) {
      // While a run is active, the window stays open after this until the run ends (see done).
      Cancel();
      return true;
    }
    if (watched == siteLink_) {
      ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/"));
      return true;
    }
    if (watched == weiboLink_) {
      ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/weibo.htm"));
      return true;
    }
  }
  // Other events, and every object this code does not name, go to SkinnedDialog's filter.
  return SkinnedDialog::eventFilter(watched, e);
}

// The close image and "取消升级": a running download stops at its next
// progress report; the window closes once the run has ended.
void UpdateWindow::Cancel() {
  // The flag is set before reject, so a close that done defers finds the run already told to stop.
  cancel_ = true;
  reject();
}

void UpdateWindow::done(int r) {
  // While StartUpdate is still running, a close is only recorded. StartUpdate clears running_ and
  // then calls reject itself when closeWanted_ is set.
  if (running_) {
    cancel_ = true;
    closeWanted_ = true;
    return;
  }
  SkinnedDialog::done(r);
}

void UpdateWindow::ShowProgress(std::uint64_t now, std::uint64_t total) {
  // Reports are drawn only once the check answer's first line is stored in answerText_; until then
  // the bar keeps the text StartUpdate gave it.
  if (answerText_.empty()) return;
  const tt::ProgressBarState s = tt::UpdateProgressBar(now, total);
  std::uint64_t maximum = s.maximum, position = s.position;
  // QProgressBar takes int, so both values are shifted right by 10 together until the maximum
  // fits. A maximum of 3,000,000,000 exceeds 2,147,483,647 once and becomes 2,929,687, and the
  // percentage stays the same.
  while (maximum > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    maximum >>= 10;
    position >>= 10;
  }
  progressBar_->setFormat(QStringLiteral("%p%"));
  progressBar_->setRange(0, static_cast<int>(maximum));
  // The position is clamped to the maximum, so a report past the end shows 100%.
  progressBar_->setValue(static_cast<int>(std::min(position, maximum)));
}

tt::DownloadProgress UpdateWindow::ProgressReceiver() {
  // Called on the download's thread: the bar is set on the window's thread.
  return [this](std::uint64_t now, std::uint64_t total) {
    // The queued invocation, with this window as context, runs ShowProgress on the window's thread
    // rather than the download's.
    QMetaObject::invokeMethod(this, [this, now, total] { ShowProgress(now, total); }, Qt::QueuedConnection);
    // The return value tells the download whether to go on: false once Cancel or done has set
    // cancel_.
    return !cancel_.load();
  };
}

tt::PackageVerdict UpdateWindow::FetchProgram(const std::string& address) {
  // These locals are captured by reference in the lambda below. RunWhileResponsive returns the
  // lambda's result before they go out of scope, and only its verdict is kept.
  const std::string path = LocalPath(PendingProgramPath());
  const std::string guid = tt::NewGuidText();
  const tt::PublicKey key = ctx_.updateKey;
  const tt::FetchOptions options = DownloadOptions(ctx_.fetchOptions, &cancel_);
  const tt::DownloadProgress progress = ProgressReceiver();
  return RunWhileResponsive([&] {
           return tt::FetchStatedPackage(address, guid, path, tt::ProgramPackageWanted(), key, options, progress);
         })
      .verdict;
}

// Straight to the place the next start looks at; a timetable that is not
// newer than the one in use or the one waiting is refused there.
tt::PackageVerdict UpdateWindow::FetchTimetable(const std::string& address) {
  // Same steps as FetchProgram, except for the path and the wanted kind, which is built from
  // version_.
  const std::string path = LocalPath(DownloadedTimetablePath());
  const std::string guid = tt::NewGuidText();
  const tt::PublicKey key = ctx_.updateKey;
  const tt::PackageWanted wanted = tt::TimetablePackageWanted(version_);
  const tt::FetchOptions options = DownloadOptions(ctx_.fetchOptions, &cancel_);
  const tt::DownloadProgress progress = ProgressReceiver();
  return RunWhileResponsive([&] { return tt::FetchStatedPackage(address, guid, path, wanted, key, options, progress); })
      .verdict;
}

void UpdateWindow::ShowNotDone(const QString& reason) {
  // An empty reason gives the single line "未完成升级。".
  ctx_.ui->Inform(this, QStringLiteral("提示"),
                  reason.isEmpty() ? QStringLiteral("未完成升级。") : QStringLiteral("未完成升级。\n") + reason);
}

void UpdateWindow::StartUpdate() {
  // A second call while a run is active returns at once; the start button is also disabled just
  // below.
  if (running_) return;
  running_ = true;
  // Cleared at each start, so a cancel left over from an earlier run does not stop this one.
  cancel_ = false;
  startButton_->setEnabled(false);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setFormat(QStringLiteral("正在连接…"));

  bool restart = false;
  // Each check carries a freshly generated GUID text.
  const std::string url = tt::UpdateCheckUrl(ctx_.hosts, version_, tt::NewGuidText());
  const tt::FetchOptions checkOptions = CheckOptions(ctx_.fetchOptions, &cancel_);
  const tt::FetchResult answer = RunWhileResponsive([&] { return tt::FetchUrl(url, checkOptions); });
  progressBar_->setFormat(QStringLiteral("%p%"));
  // Any answer that did not arrive complete is reported through CheckFailure, and no package is
  // fetched.
  if (!answer.complete) {
    ShowNotDone(CheckFailure(answer));
  } else {
    const tt::UpdateAnswer a = tt::ReadUpdateAnswer(answer.body);
    // This assignment makes answerText_ non-empty when the answer has a first line, which lets
    // ShowProgress draw the downloads that follow.
    answerText_ = a.firstLine;
    // A timetable is judged against the one in use: none while it loads.
    std::optional<tt::PackageVerdict> timetable;
    // The timetable is fetched before the answer's kind is acted on. It is fetched only when an
    // address is offered, the timetable in use is known and no cancel has arrived.
    if (!a.timetableUrl.empty() && !version_.empty() && !cancel_) timetable = FetchTimetable(a.timetableUrl);
    // Only the kInfo and kProgram kinds have branches here; with any other kind, only the
    // timetable's outcome is reported.
    if (a.kind == tt::UpdateAnswer::Kind::kInfo) {
      ctx_.ui->InformWithLinks(this, QStringLiteral("Velto时刻表在线升级提示"), FromGbk(a.info));
    } else if (a.kind == tt::UpdateAnswer::Kind::kProgram) {
      // A packaged copy belongs to its package manager: nothing is fetched.
      if (const std::string why = tt::WhyProgramIsNotReplaced(LocalPath(programPath)); !why.empty()) {
        // The text from WhyProgramIsNotReplaced is shown as a notice, and no program is fetched.
        ctx_.ui->Inform(this, QStringLiteral("提示"), FromGbk(why));
      } else if (cancel_) {
        // A cancel that came during the timetable download stops the run before the program is
        // asked for.
        ShowNotDone(PackageRefusal(tt::PackageVerdict::kCancelled));
      } else if (const tt::PackageVerdict v = FetchProgram(a.programUrl); v == tt::PackageVerdict::kAccepted) {
        // Only an accepted program package leads to the restart below.
        restart = true;
      } else {
        ShowNotDone(PackageRefusal(v));
      }
    }
    // A timetable no newer than the one in use is no news and no failure.
    if (timetable == tt::PackageVerdict::kAccepted)
      ctx_.ui->Inform(this, QStringLiteral("提示"), QStringLiteral("新时刻表已下载，下次启动时使用。"));
    else if (timetable && *timetable != tt::PackageVerdict::kNotNewer && a.kind != tt::UpdateAnswer::Kind::kProgram)
      ShowNotDone(PackageRefusal(*timetable));
    // The restart notice comes after any timetable message and before the window closes below.
    if (restart)
      ctx_.ui->Inform(this, QStringLiteral("升级完成"), QStringLiteral("程序将重启（如未重启，请手动运行）"));
  }

  // The button is re-enabled and running_ cleared before reject, so done no longer defers and the
  // window can actually close.
  startButton_->setEnabled(true);
  running_ = false;
  // Called after every run, successful or not.
  if (onRunEnded) onRunEnded();
  // Closes the window when a close was asked for during the run, or when a program package was
  // accepted.
  if (restart || closeWanted_) reject();
  // Called only after reject, so the window is closed before the program is asked to end.
  if (restart && onRestartWanted) onRestartWanted();
}

// A function-try-block: an exception anywhere below ends the function through the catch, and the
// caller sees no failure.
void RunPendingReplacement(const AppContext& ctx, const QString& programPath,
                           const std::function<void(const QString& script)>& start) try {
  // The same path FetchProgram wrote to.
  const std::string packagePath = LocalPath(PendingProgramPath());
  // Checked again: a package that no longer qualifies is removed here.
  if (tt::CheckWaitingProgram(packagePath, ctx.updateKey).verdict != tt::PackageVerdict::kAccepted) return;
  tt::ReplacementPlan plan;
  // An empty programPath means this process's own executable file.
  plan.programPath = LocalPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath);
  plan.packagePath = packagePath;
  // A copy the package manager installed (or one in a folder the user may
  // not write) is never overwritten, not even by a copy running as root.
  if (!tt::WhyProgramIsNotReplaced(plan.programPath).empty()) return tt::RemoveStatedPackage(packagePath);
  // The plan carries this process's id into the generated script.
  plan.processId = static_cast<long>(QCoreApplication::applicationPid());
  const QString script = UpdateDataFolder() + QStringLiteral("/ds.sh");
  // QSaveFile writes to a temporary file and renames it only on commit, so ds.sh is never left
  // half written.
  QSaveFile f(script);
  // When the script cannot be written, the function returns and the package stays for the next
  // exit.
  if (!f.open(QIODevice::WriteOnly)) return;
  const std::string text = tt::ReplacementScript(plan);
  f.write(text.data(), static_cast<qint64>(text.size()));
  if (!f.commit()) return;
  // A given starter replaces the default. The default runs the script under /bin/sh as a detached
  // process, so the script outlives this one.
  if (start) start(script);
  else QProcess::startDetached(QStringLiteral("/bin/sh"), {script});
} catch (...) {
  // The program ends as usual; the package waits for the next exit.
}
