#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "platform/program_font.h"
#include "platform/timetable_loader.h"
#include "web/web_pane.h"
#include "windows/app_context.h"
#include "windows/main_window.h"
#include "windows/update_window.h"
#include "packaging/version.h"

namespace {

// Qt's own dialogs (print, save, the buttons of message boxes) in the
// program's language.
void LoadQtTranslations(QApplication& app) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* t = new QTranslator(&app);
    if (t->load(QString::fromLatin1(name), dir)) {
      QApplication::installTranslator(t);
      return;
    }
    delete t;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window exists: it needs no display.
  if (tt::AsksForVersion(argc, argv)) return tt::PrintVersion("wexur");
  PrepareWebEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wexur"));
  QApplication::setApplicationDisplayName(QStringLiteral("最好的时刻表软件!"));
  QApplication::setFont(ProgramFont());
  LoadQtTranslations(app);

  AppContext ctx;
  MainWindow mainWindow(ctx);
  mainWindow.show();

  auto* loader = new TimetableLoader(ctx.db, mainWindow.VersionLabel());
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
  // The loader has finished by now: the close button ends the program only
  // after loading, and the thread never outlives its work.
  return rc;
}
