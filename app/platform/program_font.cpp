#include "platform/program_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

QFont ProgramFont() {
  const QStringList families = QFontDatabase::families();
  QStringList installed;
  for (const char* name : {"SimSun", "AR PL UMing CN", "AR PL UMing TW", "AR PL SungtiL GB", "Noto Serif CJK SC",
                           "Noto Sans CJK SC", "WenQuanYi Zen Hei"}) {
    const QString n = QString::fromLatin1(name);
    if (families.contains(n)) installed << n;
  }
  QFont::insertSubstitutions(QStringLiteral("宋体"), installed);
  QFont::insertSubstitutions(QStringLiteral("SimSun"), installed);
  // The first match in list order wins. With no listed family installed, the application font is
  // used.
  QFont f = installed.isEmpty() ? QApplication::font() : QFont(installed.first());
  f.setPixelSize(13);
  return f;
}
