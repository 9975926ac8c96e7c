// Draws the program's icon for the desktop: a blue rounded square with a
// white "V", as the about box shows it, here as outlines rather than a font
// glyph so that every size and the SVG look the same on every machine.
//
//   make_icons OUT_DIR NAME SIZE...
//
// writes OUT_DIR/scalable/apps/NAME.svg and OUT_DIR/SIZExSIZE/apps/NAME.png
// for each size: the layout of the hicolor icon theme.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The drawing on a 48 x 48 grid.
constexpr double kGrid = 48;
const QRectF kSquare(2, 2, 44, 44);
constexpr double kCornerRadius = 8;
const QColor kBlue(0x25, 0xA4, 0xF8);
// The "V": two arms meeting in a flat foot, the proportions of a bold
// sans-serif capital 30 units high, centred in the square.
const std::vector<QPointF> kLetter = {{14.1, 13},   {19.8, 13},   {24, 24.6},  {28.2, 13},
                                      {33.9, 13},   {26.1, 34.5}, {21.9, 34.5}};

QString Number(double v) { return QString::number(v, 'g', 6); }

QByteArray Svg() {
  QString path;
  for (std::size_t i = 0; i < kLetter.size(); ++i)
    path += (i == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + Number(kLetter[i].x()) + QLatin1Char(' ') +
            Number(kLetter[i].y());
  path += QStringLiteral(" Z");
  const QString svg =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                     "  <rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" rx=\"%6\" ry=\"%6\" fill=\"%7\"/>\n"
                     "  <path d=\"%8\" fill=\"#ffffff\"/>\n"
                     "</svg>\n")
          .arg(Number(kGrid), Number(kSquare.x()), Number(kSquare.y()), Number(kSquare.width()),
               Number(kSquare.height()), Number(kCornerRadius), kBlue.name(), path);
  return svg.toUtf8();
}

QImage Png(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kGrid, size / kGrid);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawRoundedRect(kSquare, kCornerRadius, kCornerRadius);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF(QList<QPointF>(kLetter.begin(), kLetter.end())));
  p.end();
  return image;
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icons OUT_DIR NAME SIZE...\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QString scalable = out + QStringLiteral("/scalable/apps");
  if (!QDir().mkpath(scalable) || !Write(scalable + QLatin1Char('/') + name + QStringLiteral(".svg"), Svg())) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(scalable));
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "make_icons: a size from 8 to 1024, not %s\n", argv[i]);
      return 2;
    }
    const QString dir = out + QStringLiteral("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(dir) || !Png(size).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
