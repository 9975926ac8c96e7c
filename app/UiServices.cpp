/*
 * Implements QtUiServices with stock Qt dialogs: the warning, information and critical boxes each
 * offer only an Ok button, URLs go to the desktop's default handler, and the printer and save-file
 * choices come back empty when the user cancels.
 */
#include "UiServices.h"

#include <QDesktopServices>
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

void QtUiServices::OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

std::unique_ptr<QPrinter> QtUiServices::ChoosePrinter(QWidget* parent) {
  // The high-resolution printer exists before the dialog so the dialog edits its settings; on
  // cancel the unique_ptr frees it and nullptr is returned.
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
  // Passing false keeps Qt's overwrite question; the default suffix is added only when the typed
  // name has none.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}
