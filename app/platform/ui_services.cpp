#include "platform/ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QMessageBox>
#include <QUrl>

void QtUiServices::Warn(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QStringLiteral("信息提示"), text, QMessageBox::Ok);
}

void QtUiServices::Inform(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void QtUiServices::Fail(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QString(), text, QMessageBox::Ok);
}

namespace {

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
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
