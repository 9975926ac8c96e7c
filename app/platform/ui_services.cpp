#include "platform/ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPrintDialog>
#include <QPrinter>
#include <QMessageBox>
#include <QUrl>

void SpeakChinese(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* t = new QTranslator(&app);
    if (t->load(QString::fromLatin1(name), dir)) {
      QCoreApplication::installTranslator(t);
      return;
    }
    delete t;
  }
}

void QtUiServices::Warn(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QStringLiteral("信息提示"), text, QMessageBox::Ok);
}

void QtUiServices::Inform(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void QtUiServices::Fail(QWidget* parent, const QString& text) {
  // Under the program's own title, as every window of it.
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

namespace {

// The columns of the file dialog's list in Chinese, whatever the system's
// language: Qt's own texts for them ("Folder", "KiB", the system's date
// format) follow the system.
class ChineseFileColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
      return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
      case 1: return info.isDir() ? QString() : SizeText(info.size());
      case 2:
        if (info.isDir()) return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
      default: return info.lastModified().toString(QStringLiteral("yyyy/M/d H:mm"));
    }
  }

  // "0 字节", "12 KB", "3.4 MB", "1.2 GB".
  static QString SizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" 字节");
    if (bytes < 1024 * 1024) return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
    if (bytes < 1024LL * 1024 * 1024) return QString::number(bytes / (1024.0 * 1024), 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / (1024.0 * 1024 * 1024), 'f', 1) + QStringLiteral(" GB");
  }
};

// When no browser could show the page, the address is shown so that it can
// be copied into one.
void ShowAddress(const QString& url) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("信息提示"),
                  QStringLiteral("无法启动浏览器。请把下面的网址复制到浏览器中打开：\n\n") + url, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

}  // namespace

void QtUiServices::OpenUrl(const QString& url) {
  // The desktop's opener reports a missing browser only through its exit
  // code, after it has started; watch it without waiting for it.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl(url))) ShowAddress(url);
    return;
  }
  auto* process = new QProcess(qApp);
  QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) ShowAddress(url);
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    process->deleteLater();
    ShowAddress(url);
  });
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(opener, {url});
}

std::unique_ptr<QPrinter> QtUiServices::ChoosePrinter(QWidget* parent) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), parent);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  return printer;
}

QString QtUiServices::SaveFileName(QWidget* parent, const QString& filter, const QString& proposedName,
                                   const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  // The program's own dialog, in Chinese on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
