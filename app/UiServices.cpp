#include "UiServices.h"

#include <QDesktopServices>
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
