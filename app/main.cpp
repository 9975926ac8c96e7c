#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "platform/local_pages.h"
#include "platform/program_font.h"
#include "platform/timetable_loader.h"
#include "platform/ui_services.h"
#include "web/web_pane.h"
#include "windows/app_context.h"
#include "windows/main_window.h"
#include "windows/update_window.h"
#include "windows/web_channels.h"
#include "packaging/version.h"

int main(int argc, char** argv) {
  // Answered before any window exists: it needs no display.
  if (tt::AsksForVersion(argc, argv)) return tt::PrintVersion("wexur");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wexur"));
  QApplication::setApplicationDisplayName(QStringLiteral("最好的时刻表软件!"));
  // Links the window to its menu entry (and icon) on Wayland.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.wexur.wexur"));
  QApplication::setFont(ProgramFont());
  SpeakChinese(app);

  AppContext ctx;
  ReadHostSettings(*ctx.settings, ctx.hosts);
  MainWindow mainWindow(ctx);
  mainWindow.show();

  // This run's own folder for the local pages, removed at the end.
  LocalPages pages;
  mainWindow.Web()->SetLocalPagesFolder(pages.Folder());
  auto* loader = new TimetableLoader(ctx.db, mainWindow.VersionLabel());
  loader->SetLocalPages(&pages);
  const QPointer<TimetableLoader> loading(loader);
  // wexur --timetable FILE: a timetable resource file instead of the embedded one.
  const QStringList args = QApplication::arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--timetable")); at >= 0 && at + 1 < args.size())
    loader->SetTimetableFile(args.at(at + 1));
  // Otherwise a fresh timetable downloaded by the online update, when it is newer.
  loader->SetDownloadedTimetable(DownloadedTimetablePath(), ctx.updateKey);
  loader->onFailed = [&ctx, &mainWindow](const QString& message) { ctx.ui->Warn(&mainWindow, message); };
  loader->start();
  if (!loader->isRunning() && !loader->isFinished()) {
    QMessageBox::critical(nullptr, QString(), QStringLiteral("动态链接库duv.dll初始化失败!"), QMessageBox::Ok);
    delete loader;
    return 1;
  }
  int rc = QApplication::exec();
  // A downloaded new program takes the place of this one once it has ended.
  RunPendingReplacement(ctx);
  // The close button ends the program only after loading; the loader may
  // still be writing the local pages, which go with it.
  if (loading) loading->wait();
  return rc;
}
