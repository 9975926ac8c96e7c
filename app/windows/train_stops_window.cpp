/*
 * Shows a train's stops in a tool window kept above the others. TrainStopsGrid paints the rows of
 * a stop table it holds by reference, asking StopColumnText for each cell's text, and scrolls by
 * whole rows with a current row set by clicks. TrainStopsWindow places the headings, grid,
 * buttons, legend and bottom run labels by one of two fixed width layouts, remembered in the
 * "ShowStnInfo" setting. Callers set the labels, then ShowBeside sets the row count, moves the
 * window and shows it. PrintAll grows the grid to every row for one grabbed image, then restores
 * the layout.
 */
#include "windows/train_stops_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <array>
#include <vector>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>

#include "platform/clock.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"
#include "query/detail.h"
#include "widgets/flat_button.h"

namespace {

constexpr int kBottomHeight = 22;
constexpr int kHeadingTop = 30;
// The grid starts 20 pixels below the heading row: the 19-pixel heading height plus one pixel.
constexpr int kGridTop = kHeadingTop + 20;
const QColor kBackground(0xFE, 0xF9, 0xE9);
const QColor kSelected(0x3A, 0x6E, 0xA5);
// The same colour fills the legend square and the first cell of the stop the train is near now.
const QColor kRunning(0x3B, 0x8B, 0xD4);
const QColor kBarText(0xFC, 0xFA, 0xEA);

struct Heading {
  const char16_t* caption;
  int width;
};
// Heading widths; the grid's column widths are derived from these in ApplyLayout.
constexpr Heading kHeadings[TrainStopsGrid::kColumns] = {
    {u"站序", 35}, {u"车  站", 78}, {u"到时", 45},    {u"发时", 45},     {u"天数", 52},
    {u"历时", 45}, {u"里程", 45},   {u"区间历时", 55}, {u"区间均速", 55}, {u"区间里程", 67},
};

// Positions that change with the width: narrow, wide.
struct WidthLayout {
  // heading7 is the width of the seventh heading (index 6). split is the x of the bottom
  // separator, and print, printAll and close are the x of the three buttons.
  int window, grid, panel, heading7, split, wholeCaption, wholeRun, print, printAll, close;
  const char* size;
};
// size is the text of the width button in each layout.
constexpr WidthLayout kNarrow{395, 354, 358, 63, 176, 192, 228, 174, 241, 308, ">"};
constexpr WidthLayout kWide{558, 511, 516, 45, 264, 280, 316, 334, 401, 468, "<"};

}  // namespace

// ---------------------------------------------------------------- grid

static_assert(TrainStopsGrid::kColumns == tt::kStopColumns);

TrainStopsGrid::TrainStopsGrid(const tt::TimetableDb& db, const tt::StopTable& stops, QWidget* parent)
    : QAbstractScrollArea(parent), db_(db), stops_(stops) {
  setObjectName(QStringLiteral("stopsGrid"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont f = font();
  f.setPixelSize(14);
  setFont(f);
  // The clock is a replaceable function object returning the HH:mm time used for the running-stop
  // highlight.
  now = [] { return Clock::Now().time().toString(QStringLiteral("HH:mm")); };
  // paintEvent takes the scrollbar value as the top row, so every scroll must repaint.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TrainStopsGrid::SetColumnWidths(const std::array<int, kColumns>& widths) {
  widths_ = widths;
  viewport()->update();
}

// The scroll range ends where the last row is at the bottom. For example, 20 rows with 15 fitting
// gives a range of 0 to 5. At least one row counts as visible.
void TrainStopsGrid::SetRowCount(int rows) {
  rows_ = std::max(0, rows);
  const int visible = std::max(1, viewport()->height() / (kRowHeight + 1));
  verticalScrollBar()->setRange(0, std::max(0, rows_ - visible));
  verticalScrollBar()->setPageStep(visible);
  viewport()->update();
}

void TrainStopsGrid::ScrollToTop() {
  current_ = 0;
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

// A new height changes how many rows fit, so the range is recomputed with the same row count.
void TrainStopsGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  SetRowCount(rows_);
}

std::string TrainStopsGrid::CellText(int row, int column) const { return tt::StopColumnText(db_, stops_, row, column); }

void TrainStopsGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  const int pitch = kRowHeight + 1;
  const int top = verticalScrollBar()->value();
  // The clock is read once per paint, so every row compares against the same time.
  const QString clock = now ? now() : QString();
  const std::string clockText = clock.toStdString();
  const QFontMetrics fm(font());
  for (int i = 0; top + i < rows_ && i * pitch < viewport()->height(); ++i) {
    const int row = top + i;
    const int y = i * pitch;
    const auto r = static_cast<std::size_t>(row);
    const bool travelled = stops_.At(r, tt::kStopTravelled) == "Y";
    const bool hasData = !stops_.At(r, tt::kStopDeparture).empty();
    int left = 0;
    for (int c = 0; c < kColumns; ++c) {
      const int w = widths_[static_cast<std::size_t>(c)];
      const QRect cell(left, y, w, kRowHeight);
      // Travelled rows use blue ink. The current row overrides this with white on the selection
      // colour, and the running highlight on column 0 overrides both.
      QColor ink = travelled ? QColor(0, 0, 255) : QColor(Qt::black);
      if (row == current_) {
        p.fillRect(cell, kSelected);
        ink = Qt::white;
      }
      // Only column 0 of a row with a departure time can carry the running highlight.
      if (c == 0 && hasData && tt::TrainNearStop(stops_, row, clockText)) {
        p.fillRect(cell, kRunning);
        ink = Qt::white;
      }
      const std::string text = CellText(row, c);
      if (!text.empty()) {
        p.setPen(ink);
        p.setClipRect(cell);
        // Text is centred assuming 7 pixels per byte. For example, a 45-wide cell with 4 bytes
        // gives left+1+(45-28)/2 = left+9. The clip keeps longer text inside its cell.
        const int x = cell.left() + 1 + (w - 7 * static_cast<int>(text.size())) / 2;
        p.drawText(x, y + (kRowHeight - fm.height()) / 2 + fm.ascent(), FromGbk(text));
        p.setClipping(false);
      }
      // Each column is followed by a one-pixel separator line.
      left += w + 1;
      p.setPen(QColor(0xD8, 0xD4, 0xC8));
      p.drawLine(left - 1, y, left - 1, y + pitch - 1);
    }
    p.setPen(QColor(0xD8, 0xD4, 0xC8));
    p.drawLine(0, y + pitch - 1, viewport()->width(), y + pitch - 1);
  }
}

void TrainStopsGrid::mousePressEvent(QMouseEvent* e) {
  // Rows are counted from the scroll value by pitch. A click below the last row keeps the current
  // row but still repaints.
  const int row = verticalScrollBar()->value() + e->position().toPoint().y() / (kRowHeight + 1);
  if (row < rows_) current_ = row;
  viewport()->update();
}

// ---------------------------------------------------------------- window

TrainStopsWindow::TrainStopsWindow(const tt::TimetableDb& db, const tt::StopTable& stops, SettingsBackend& settings,
                                   UiServices& ui, QWidget* parent)
    : SkinnedDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint, kBottomHeight),
      settings_(settings),
      ui_(ui),
      grid_(new TrainStopsGrid(db, stops, this)),
      headingRow_(new QWidget(this)),
      trainLabel_(new QLabel(QStringLiteral("车 次："), this)),
      sectionCaption_(new QLabel(QStringLiteral("区间："), this)),
      sectionRunLabel_(new QLabel(this)),
      wholeCaption_(new QLabel(QStringLiteral("全程："), this)),
      wholeRunLabel_(new QLabel(this)),
      bottomSplit_(new QWidget(this)),
      printButton_(new QPushButton(QStringLiteral("打印当前"), this)),
      printAllButton_(new QPushButton(QStringLiteral("打印全部"), this)),
      closeButton_(new QPushButton(QStringLiteral("关 闭"), this)),
      widthButton_(new QPushButton(this)),
      titleCloseButton_(new QPushButton(QStringLiteral("×"), this)),
      legend_(new QWidget(this)),
      legendText_(new QLabel(QStringLiteral("当前时间列车运行区间"), this)) {
  setObjectName(QStringLiteral("trainStopsWindow"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  // Only the height survives; ApplyLayout replaces the width.
  resize(550, 462);

  trainLabel_->setObjectName(QStringLiteral("trainLabel"));
  QFont bold = font();
  bold.setBold(true);
  trainLabel_->setFont(bold);
  trainLabel_->setStyleSheet(QStringLiteral("color: white;"));
  // The train label sits in the title bar, which is why its text is white.
  trainLabel_->setGeometry(8, 0, 480, SkinnedDialog::kTitleHeight);
  titleCloseButton_->setObjectName(QStringLiteral("titleCloseButton"));
  titleCloseButton_->setFlat(true);
  titleCloseButton_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
  titleCloseButton_->resize(26, SkinnedDialog::kTitleHeight);
  connect(titleCloseButton_, &QPushButton::clicked, this, &QWidget::close);

  headingRow_->setObjectName(QStringLiteral("headingRow"));
  headingRow_->move(8, kHeadingTop);
  for (int c = 0; c < TrainStopsGrid::kColumns; ++c) {
    auto* h = new FlatButton(QString::fromUtf16(kHeadings[c].caption), headingRow_);
    h->setObjectName(QStringLiteral("heading%1").arg(c));
    h->SetPixelFont(12, false);
    headings_[static_cast<std::size_t>(c)] = h;
  }
  // Headings are children of headingRow_ and are placed in ApplyLayout.
  grid_->move(9, kGridTop);

  legend_->setObjectName(QStringLiteral("runningLegend"));
  legend_->setAutoFillBackground(true);
  QPalette lp = legend_->palette();
  lp.setColor(QPalette::Window, kRunning);
  legend_->setPalette(lp);
  legend_->setGeometry(10, 0, 16, 16);
  legendText_->setObjectName(QStringLiteral("runningLegendText"));
  legendText_->adjustSize();

  printButton_->setObjectName(QStringLiteral("printButton"));
  printAllButton_->setObjectName(QStringLiteral("printAllButton"));
  closeButton_->setObjectName(QStringLiteral("closeButton"));
  widthButton_->setObjectName(QStringLiteral("widthButton"));
  for (auto* b : {printButton_, printAllButton_, closeButton_}) b->resize(64, 22);
  connect(printButton_, &QPushButton::clicked, this, [this] { PrintShown(); });
  connect(printAllButton_, &QPushButton::clicked, this, [this] { PrintAll(); });
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  connect(widthButton_, &QPushButton::clicked, this, [this] { ToggleWidth(); });

  for (QLabel* l : {sectionCaption_, sectionRunLabel_, wholeCaption_, wholeRunLabel_}) l->setStyleSheet(QStringLiteral("color: rgb(252,250,234);"));
  sectionRunLabel_->setObjectName(QStringLiteral("sectionRunLabel"));
  wholeRunLabel_->setObjectName(QStringLiteral("wholeRunLabel"));
  wholeCaption_->setObjectName(QStringLiteral("wholeCaption"));
  bottomSplit_->setObjectName(QStringLiteral("bottomSplit"));

  // The width setting: anything but "0" is the wide layout.
  try {
    const auto v = settings_.Read("ShowStnInfo");
    wide_ = v.has_value() && *v != "0";
  } catch (...) {
  }
  ApplyLayout(wide_);
}

void TrainStopsWindow::ApplyLayout(bool wide) {
  wide_ = wide;
  const WidthLayout& L = wide ? kWide : kNarrow;
  // The layout keeps the window's height and only sets its width.
  const int h = height();
  resize(L.window, h);
  int left = 0;
  for (int c = 0; c < TrainStopsGrid::kColumns; ++c) {
    const int w = c == 6 ? L.heading7 : kHeadings[c].width;
    headings_[static_cast<std::size_t>(c)]->setGeometry(left, 0, w, 19);
    // Headings overlap by one pixel. For example, the first heading of 35 puts the second at x 34.
    left += w - 1;
  }
  headingRow_->resize(L.panel, 19);
  std::array<int, TrainStopsGrid::kColumns> widths{};
  for (int c = 0; c < TrainStopsGrid::kColumns; ++c)
    widths[static_cast<std::size_t>(c)] = c == 6 ? 43 : c == 9 ? kHeadings[c].width - 20 : kHeadings[c].width - 2;
  grid_->SetColumnWidths(widths);
  // From the bottom up come the bottom bar, then a 28-pixel button row, then the grid ending 4
  // pixels above the buttons. At height 462: bottomTop 440, buttonsTop 412, grid height 412-4-50 =
  // 358.
  const int bottomTop = h - kBottomHeight;
  const int buttonsTop = bottomTop - 28;
  grid_->resize(L.grid, buttonsTop - 4 - kGridTop);
  widthButton_->setText(QString::fromLatin1(L.size));
  widthButton_->setGeometry(headingRow_->x() + L.panel + 4, kGridTop, 14, 60);
  printButton_->move(L.print, buttonsTop);
  printAllButton_->move(L.printAll, buttonsTop);
  closeButton_->move(L.close, buttonsTop);
  legend_->move(10, buttonsTop + 3);
  legendText_->move(30, buttonsTop + 3);
  sectionCaption_->move(8, bottomTop + 3);
  sectionRunLabel_->setGeometry(8 + 40, bottomTop + 3, L.split - 50, 16);
  bottomSplit_->setGeometry(L.split, bottomTop + 3, 2, 16);
  wholeCaption_->move(L.wholeCaption, bottomTop + 3);
  wholeRunLabel_->setGeometry(L.wholeRun, bottomTop + 3, L.window - L.wholeRun - 4, 16);
  // Placed after the resize so the button sits at the new right edge.
  titleCloseButton_->move(width() - titleCloseButton_->width(), 0);
  update();
}

void TrainStopsWindow::ShowBeside(const QWidget& mainWindow, int anchorLeft, int rows) {
  grid_->SetRowCount(rows);
  grid_->ScrollToTop();
  const QRect m = mainWindow.geometry();
  // The window sits anchorLeft right of the main window's left edge, centred vertically, then 60
  // pixels lower. For example, with a main window 600 high at top 100 and this window 462 high,
  // the top is 100+69+60 = 229.
  move(m.left() + anchorLeft, m.top() + (m.height() - height()) / 2 + 60);
  show();
  raise();
}

void TrainStopsWindow::ToggleWidth() {
  // A grid that is not at the wide width switches to wide, and one that is switches to narrow. If
  // the setting cannot be written, the failure is reported and the new layout stays.
  ApplyLayout(grid_->width() != kWide.grid);
  try {
    settings_.Write("ShowStnInfo", wide_ ? "1" : "0");
  } catch (const std::exception& e) {
    ui_.Fail(this, QString::fromLocal8Bit(e.what()));
  }
}

void TrainStopsWindow::PrintImage(QPrinter& printer) {
  QPainter p;
  if (!p.begin(&printer)) {
    ui_.Fail(this, QStringLiteral("打印机无法开始打印。"));
    return;
  }
  const QPixmap image = grab();
  // The optional callback receives the grabbed image before it is drawn.
  if (printedImageForTest) printedImageForTest(image);
  // The scale keeps the screen size on paper. For example, a 600 dpi printer on a 96 dpi screen
  // scales by 6.25.
  const double scale = static_cast<double>(printer.resolution()) / logicalDpiX();
  p.scale(scale, scale);
  p.drawPixmap(0, 0, image);
  if (!p.end()) ui_.Fail(this, QStringLiteral("打印机未能完成打印任务。"));
}

void TrainStopsWindow::PrintShown() {
  std::unique_ptr<QPrinter> printer = ui_.ChoosePrinter(this);
  if (printer) PrintImage(*printer);
}

void TrainStopsWindow::PrintAll() {
  std::unique_ptr<QPrinter> printer = ui_.ChoosePrinter(this);
  if (!printer) return;
  const int windowHeight = height();
  const int gridHeight = grid_->height();
  // Only the title and the grid go on paper: the buttons, the legend and
  // the bottom bar would lie over the rows of the taller grid.
  const std::array<QWidget*, 11> hidden = {printButton_, printAllButton_, closeButton_, widthButton_, legend_, legendText_,
                                           sectionCaption_,    sectionRunLabel_,     bottomSplit_, wholeCaption_,   wholeRunLabel_};
  // Only widgets that were visible before are shown again afterwards.
  std::vector<QWidget*> wereShown;
  for (QWidget* w : hidden) {
    if (!w->isHidden()) wereShown.push_back(w);
    w->hide();
  }
  // printing_ keeps paintEvent from drawing the bottom separator into the grabbed image.
  printing_ = true;
  SetBottomBarShown(false);
  // The grid is sized to hold every row at one pitch each, and the window is cut to end at the
  // grid's bottom.
  grid_->resize(grid_->width(), grid_->RowCount() * (TrainStopsGrid::kRowHeight + 1));
  resize(width(), grid_->y() + grid_->height());
  PrintImage(*printer);
  printing_ = false;
  SetBottomBarShown(true);
  // The height is restored first so ApplyLayout measures from it, then the saved grid height is
  // put back.
  resize(width(), windowHeight);
  ApplyLayout(wide_);
  grid_->resize(grid_->width(), gridHeight);
  for (QWidget* w : wereShown) w->show();
}

void TrainStopsWindow::paintEvent(QPaintEvent* e) {
  SkinnedDialog::paintEvent(e);
  if (printing_) return;
  QPainter p(this);
  p.setPen(kBarText);
  // The separator is a line in kBarText drawn at bottomSplit_'s x, inset 4 pixels within the
  // bottom bar.
  p.drawLine(bottomSplit_->x(), height() - kBottomHeight + 4, bottomSplit_->x(), height() - 4);
}

