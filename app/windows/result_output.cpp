/*
 * Sends the current result rows to a file or a printer. ExportResults builds a file-name proposal
 * from the query panel's boxes, radios and arrow. It asks for a path with the chosen format's
 * filter and extension, and leaves the writing to tt::ExportToFile, turning a refused name into a
 * warning and a failed write into a message built from its errno. PrintResults lays the rows out
 * into pages at the printer's paint size and draws each page's lines and texts. It stops with a
 * message when the printer cannot begin, turn a page or finish.
 */
#include "windows/result_output.h"

#include <QDir>
#include <QLineEdit>
#include <cerrno>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "output/print_layout.h"
#include "platform/text_codec.h"
#include "widgets/station_box.h"
#include "windows/query_panel.h"
#include "windows/app_context.h"

namespace {

// Why a file could not be written, as a traveller reads it.
QString WriteFailureReason(int errorNumber) {
  // The two permission errors share one text, as do the two disk-space errors and the two
  // missing-folder errors; 0 means a failure without an errno, and any other code is shown as its
  // number.
  switch (errorNumber) {
    case EACCES:
    case EPERM: return QStringLiteral("没有在这个文件夹中写入文件的权限。");
    case EROFS: return QStringLiteral("这个位置是只读的。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足。");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("文件夹不存在。");
    case EISDIR: return QStringLiteral("这个名字已是一个文件夹。");
    case ENAMETOOLONG: return QStringLiteral("文件名太长。");
    case 0: return QStringLiteral("写入时出错。");
    default: return QStringLiteral("系统错误（代码 %1）。").arg(errorNumber);
  }
}

}  // namespace

// The path is shown with the platform's separators, followed by the reason and a request to try
// another folder or name.
QString ExportFailureMessage(const QString& path, int errorNumber) {
  return QStringLiteral("无法导出查询结果到文件：\n%1\n\n%2请换一个文件夹或文件名再试。")
      .arg(QDir::toNativeSeparators(path), WriteFailureReason(errorNumber));
}

void ExportResults(QWidget& parent, AppContext& ctx, const QueryPanel& panel, tt::ExportKind kind,
                   QString& lastName) {
  // The query panel as the file-name proposal reads it.
  const std::string from = ToGbk(panel.FromStationBox()->currentText());
  const std::string to = ToGbk(panel.ToStationBox()->currentText());
  const std::string number = ToGbk(panel.TrainNumberBox()->text());
  const std::string station = ToGbk(panel.StationQueryBox()->currentText());
  const QString arrow = panel.DirectionButton()->text();
  tt::ExportNameSource source;
  source.betweenStations = panel.BetweenStationsRadio()->isChecked();
  source.trainNumber = panel.TrainNumberRadio()->isChecked();
  source.station = panel.StationRadio()->isChecked();
  source.direction = arrow == QStringLiteral("→")   ? tt::ExportDirection::kForward
                     : arrow == QStringLiteral("←") ? tt::ExportDirection::kBackward
                                                     : tt::ExportDirection::kOther;
  source.fromBox = from;
  source.toBox = to;
  source.trainNumberBox = number;
  source.stationBox = station;
  // lastName changes only when a proposal is made; otherwise the name of the previous export is
  // offered again.
  if (auto name = tt::ProposedExportFileName(source)) lastName = FromGbk(*name);
  const tt::ExportFormat& f = tt::ExportFormatOf(kind);
  // The dialog filter reads "description (pattern)", the pattern taken as Latin-1.
  const QString filter = FromGbk(f.filterDescription) + QStringLiteral(" (") +
                         QString::fromLatin1(f.filterPattern.data(), static_cast<qsizetype>(f.filterPattern.size())) +
                         QLatin1Char(')');
  // The default extension without its first character: ".csv" gives "csv".
  const QString suffix = QString::fromLatin1(f.defaultExtension.substr(1).data(),
                                             static_cast<qsizetype>(f.defaultExtension.size() - 1));
  const QString path = ctx.ui->SaveFileName(&parent, filter, lastName, suffix);
  // An empty path writes nothing and shows no message.
  if (path.isEmpty()) return;
  const tt::ExportOutcome out = tt::ExportToFile(kind, ctx.db, ctx.results, path.toStdString());
  if (out.status == tt::ExportOutcome::Status::kForbiddenName)
    ctx.ui->Warn(&parent, FromGbk(tt::kForbiddenFileNameMessage));
  else if (out.status == tt::ExportOutcome::Status::kWriteFailed)
    ctx.ui->Fail(&parent, ExportFailureMessage(path, out.errorNumber));
}

void PrintResults(QWidget& parent, AppContext& ctx) {
  // Without rows no printer dialog opens.
  if (!tt::ResultPresent(ctx.results)) return;
  std::unique_ptr<QPrinter> printer = ctx.ui->ChoosePrinter(&parent);
  if (!printer) return;
  printer->setPageOrientation(QPageLayout::Landscape);
  printer->setDocName(FromGbk(tt::kPrintJobTitle));
  // The paint rectangle is read after the landscape orientation is set, in device pixels, and the
  // whole layout is computed for that size.
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  const tt::PrintLayout layout = tt::LayoutPrintPages(ctx.db, ctx.results, page.width(), page.height());
  QPainter p;
  if (!p.begin(printer.get())) {
    ctx.ui->Fail(&parent, QStringLiteral("打印机无法开始打印。"));
    return;
  }
  QFont font(FromGbk(tt::kPrintFontFamily));
  font.setPointSize(tt::kPrintFontPoints);
  p.setFont(font);
  p.setPen(Qt::black);
  const QFontMetrics metrics(font, printer.get());
  bool first = true;
  for (const tt::PrintPage& pg : layout.pages) {
    // A new page is started between pages only, never before the first; on failure the painter is
    // ended before the message.
    if (!first && !printer->newPage()) {
      p.end();
      ctx.ui->Fail(&parent, QStringLiteral("打印机无法开始新的一页，打印已中止。"));
      return;
    }
    first = false;
    for (const tt::PrintLine& l : pg.lines) p.drawLine(l.x1, l.y1, l.x2, l.y2);
    for (const tt::PrintText& t : pg.texts) {
      const QString text = FromGbk(t.text);
      // A text the font draws wider than its box is narrowed to fit, so
      // that neighbouring columns never run together.
      const int drawn = metrics.horizontalAdvance(text);
      if (t.width > 0 && drawn > t.width) {
        QFont narrow = font;
        // Worked: a 100 px text in an 80 px box gets a stretch of 100 * 80 / 100 = 80; the 64-bit
        // product keeps large widths from overflowing, and the stretch never drops below 1.
        narrow.setStretch(std::max(1, static_cast<int>(100LL * t.width / drawn)));
        p.setFont(narrow);
      }
      // The rectangle runs to the page's size from the text's origin and TextDontClip is set, so
      // only the stretch keeps a text inside its column.
      p.drawText(QRect(t.x, t.y, page.width(), page.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
      // The full font comes back after a narrowed text, so the next text is measured and drawn at
      // normal width.
      if (t.width > 0 && drawn > t.width) p.setFont(font);
    }
  }
  if (!p.end()) ctx.ui->Fail(&parent, QStringLiteral("打印机未能完成打印任务。"));
}
