#include "platform/desktop_shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {

// Quoting of an argument in the Exec key: inside double quotes, the
// characters " ` $ and \ are escaped with a backslash; a backslash in the
// file is itself written doubled.
QString QuoteExecArgument(const QString& arg) {
  QString out = QStringLiteral("\"");
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    out += c;
  }
  out += QLatin1Char('"');
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return out;
}

// Values of other keys escape backslashes and line breaks.
QString EscapeValue(const QString& v) {
  QString out = v;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return out;
}

}  // namespace

QString DesktopEntryText(const QString& program) {
  const QString dir = QFileInfo(program).absolutePath();
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Velto时刻表\n"
                        "Comment=离线全国列车时刻表\n"
                        "Exec=%1\n"
                        "Path=%2\n"
                        "Terminal=false\n"
                        "Categories=Utility;\n")
      .arg(QuoteExecArgument(program), EscapeValue(dir));
}

QString WriteDesktopEntry(const QString& folder, const QString& program) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no folder for the shortcut");
  const QString path = QDir(folder).filePath(QStringLiteral("Velto时刻表.desktop"));
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the shortcut");
  f.write(DesktopEntryText(program).toUtf8());
  if (!f.commit()) throw std::runtime_error("cannot write the shortcut");
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  return path;
}
