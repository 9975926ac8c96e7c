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
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>
#include <optional>

#include "online/urls.h"

namespace {

// A message box whose text is never read as markup.
void ShowPlain(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// Where an address in a text ends: at a blank, a character outside ASCII,
// a quote or an angle bracket.
bool EndsAddress(QChar c) {
  return c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
         c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('`');
}

// Punctuation that ends a sentence rather than the address before it.
bool TrailingPunctuation(QChar c) { return QStringLiteral(".,;:!?)]}").contains(c); }

QString EscapedLines(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); }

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

QString LinkedTextHtml(const QString& text) {
  static const QRegularExpression start(QStringLiteral("https?://"), QRegularExpression::CaseInsensitiveOption);
  QString html;
  qsizetype done = 0;
  for (QRegularExpressionMatchIterator it = start.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart() < done) continue;
    qsizetype end = m.capturedStart();
    while (end < text.size() && !EndsAddress(text.at(end))) ++end;
    while (end > m.capturedEnd() && TrailingPunctuation(text.at(end - 1))) --end;
    const QString address = text.mid(m.capturedStart(), end - m.capturedStart());
    const std::optional<std::string> target =
        tt::IsWebAddress(address.toStdString()) ? tt::OpenerAddress(address.toStdString()) : std::nullopt;
    if (!target) continue;
    html += EscapedLines(text.mid(done, m.capturedStart() - done));
    html += QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(QString::fromStdString(*target).toHtmlEscaped(), address.toHtmlEscaped());
    done = end;
  }
  return html + EscapedLines(text.mid(done));
}

void QtUiServices::Warn(QWidget* parent, const QString& text) {
  ShowPlain(parent, QMessageBox::Warning, QStringLiteral("信息提示"), text);
}

void QtUiServices::Inform(QWidget* parent, const QString& caption, const QString& text) {
  ShowPlain(parent, QMessageBox::Information, caption, text);
}

void QtUiServices::InformWithLinks(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, QString(), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::RichText);
  box.setText(LinkedTextHtml(text));
  // The links go through the program's own opener.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, &box, [this](const QString& href) { OpenUrl(href); });
  }
  box.exec();
}

void QtUiServices::Fail(QWidget* parent, const QString& text) {
  // Under the program's own title, as every window of it.
  ShowPlain(parent, QMessageBox::Critical, QApplication::applicationDisplayName(), text);
}

void QtUiServices::OpenUrl(const QString& url) {
  // Only a web address in encoded form: what the desktop's opener gets is
  // what the program meant, never a file or a program.
  const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
  if (!address.isValid() || address.host().isEmpty() ||
      (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
    return;
  const QString encoded = QString::fromLatin1(address.toEncoded());
  // The desktop's opener reports a missing browser only through its exit
  // code, after it has started; watch it without waiting for it.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(address)) ShowAddress(encoded);
    return;
  }
  auto* process = new QProcess(qApp);
  QObject::connect(process, &QProcess::finished, process, [process, encoded](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) ShowAddress(encoded);
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, encoded](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    process->deleteLater();
    ShowAddress(encoded);
  });
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(opener, {encoded});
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
