/*
 * Draws one train's stops and the window around them. TSG_Stn paints the shared stop table as a
 * ten-column grid that scrolls by whole rows. It shows travelled stops in blue, highlights the
 * clicked row, and marks the first cell of stops where TrainNearStop holds for now(). TFrm_Stn
 * holds headings, grid, buttons and a bottom bar, and ApplyLayout places them from one of two
 * position tables. The choice of table is read from and saved to the "ShowStnInfo" setting.
 * Printing grabs the window as a pixmap scaled to the printer's resolution. Print-all first hides
 * the controls and grows the grid to hold every row, then puts everything back.
 */
#include "StnForm.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <array>
#include <vector>
#include <QPushButton>
#include <QScrollBar>
#include <QTime>

#include "Clock.h"
#include "FlatButton.h"
#include "TextCodec.h"
#include "UiServices.h"
#include "query/detail.h"

namespace {

// The height of the bottom bar, given to SkinnedDialog and kept free below the buttons by
// ApplyLayout.
constexpr int kBottomHeight = 22;
constexpr int kHeadingTop = 30;
// The heading buttons are 19 px high, so the grid starts just below them.
constexpr int kGridTop = kHeadingTop + 20;
const QColor kBackground(0xFE, 0xF9, 0xE9);
const QColor kSelected(0x3A, 0x6E, 0xA5);
const QColor kRunning(0x3B, 0x8B, 0xD4);
const QColor kBarText(0xFC, 0xFA, 0xEA);

struct Heading {
  const char16_t* caption;
  int width;
};
// Widths of the heading buttons. Column 6 takes its width from the layout instead, and ApplyLayout
// derives the grid's column widths from these.
constexpr Heading kHeadings[TSG_Stn::kColumns] = {
    {u"站序", 35}, {u"车  站", 78}, {u"到时", 45},    {u"发时", 45},     {u"天数", 52},
    {u"历时", 45}, {u"里程", 45},   {u"区间历时", 55}, {u"区间均速", 55}, {u"区间里程", 67},
};

// Positions that change with the width: narrow, wide.
struct WidthLayout {
  // Window, grid and panel widths, the width of heading 7, and x positions of the split line, the
  // two bottom labels and the three buttons; size is the text of the toggle button.
  int window, grid, panel, heading7, split, qc, qcyx, print, printAll, close;
  const char* size;
};
constexpr WidthLayout kNarrow{395, 354, 358, 63, 176, 192, 228, 174, 241, 308, ">"};
constexpr WidthLayout kWide{558, 511, 516, 45, 264, 280, 316, 334, 401, 468, "<"};

}  // namespace

// ---------------------------------------------------------------- grid

static_assert(TSG_Stn::kColumns == tt::kStopColumns);

TSG_Stn::TSG_Stn(const tt::StopTable& stops, QWidget* parent) : QAbstractScrollArea(parent), stops_(stops) {
  setObjectName(QStringLiteral("SG_Stn"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont f = font();
  f.setPixelSize(14);
  setFont(f);
  // The clock is passed to TrainNearStop as an "HH:mm" string.
  now = [] { return Clock::Now().time().toString(QStringLiteral("HH:mm")); };
  // One scroll step is one row and paintEvent reads the first row from the scroll bar, so any
  // scroll must repaint.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TSG_Stn::SetColumnWidths(const std::array<int, kColumns>& widths) {
  widths_ = widths;
  viewport()->update();
}

void TSG_Stn::SetRowCount(int rows) {
  rows_ = std::max(0, rows);
  // Each row takes 20 px, 19 plus a 1 px line. A 300 px viewport shows 15 rows, so 40 rows give a
  // scroll range of 0 to 25.
  const int visible = std::max(1, viewport()->height() / (kRowHeight + 1));
  verticalScrollBar()->setRange(0, std::max(0, rows_ - visible));
  verticalScrollBar()->setPageStep(visible);
  viewport()->update();
}

void TSG_Stn::ScrollToTop() {
  current_ = 0;
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

void TSG_Stn::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // A new height changes how many rows fit, so the scroll range is recomputed.
  SetRowCount(rows_);
}

std::string TSG_Stn::CellText(int row, int column) const { return tt::StopColumnText(stops_, row, column); }

void TSG_Stn::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  const int pitch = kRowHeight + 1;
  const int top = verticalScrollBar()->value();
  const QString clock = now ? now() : QString();
  const std::string clockText = clock.toStdString();
  const QFontMetrics fm(font());
  // Stops at the last row or once a row would start below the viewport.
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
      QColor ink = travelled ? QColor(0, 0, 255) : QColor(Qt::black);
      if (row == current_) {
        p.fillRect(cell, kSelected);
        ink = Qt::white;
      }
      // The running mark is painted after the selection, so in column 0 it overrides the selected
      // colour.
      if (c == 0 && hasData && tt::TrainNearStop(stops_, row, clockText)) {
        p.fillRect(cell, kRunning);
        ink = Qt::white;
      }
      const std::string text = CellText(row, c);
      if (!text.empty()) {
        p.setPen(ink);
        p.setClipRect(cell);
        // Centres on 7 px per GBK byte: in a 45 px cell, the 5 bytes "12:30" start at left + 1 +
        // (45-35)/2 = left + 6. Clipping keeps longer text inside the cell.
        const int x = cell.left() + 1 + (w - 7 * static_cast<int>(text.size())) / 2;
        p.drawText(x, y + (kRowHeight - fm.height()) / 2 + fm.ascent(), FromGbk(text));
        p.setClipping(false);
      }
      // Each column is followed by a 1 px gap where its vertical line is drawn.
      left += w + 1;
      p.setPen(QColor(0xD8, 0xD4, 0xC8));
      p.drawLine(left - 1, y, left - 1, y + pitch - 1);
    }
    p.setPen(QColor(0xD8, 0xD4, 0xC8));
    p.drawLine(0, y + pitch - 1, viewport()->width(), y + pitch - 1);
  }
}

void TSG_Stn::mousePressEvent(QMouseEvent* e) {
  const int row = verticalScrollBar()->value() + e->position().toPoint().y() / (kRowHeight + 1);
  // A click below the last row keeps the current row as it was.
  if (row < rows_) current_ = row;
  viewport()->update();
}

// ---------------------------------------------------------------- window

TFrm_Stn::TFrm_Stn(const tt::StopTable& stops, SettingsBackend& settings, UiServices& ui, QWidget* parent)
    : SkinnedDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint, kBottomHeight),
      settings_(settings),
      ui_(ui),
      grid_(new TSG_Stn(stops, this)),
      pnl_(new QWidget(this)),
      lblCC_(new QLabel(QStringLiteral("车 次："), this)),
      lblQJ_(new QLabel(QStringLiteral("区间："), this)),
      lblQJYX_(new QLabel(this)),
      lblQC_(new QLabel(QStringLiteral("全程："), this)),
      lblQCYX_(new QLabel(this)),
      imgSplit_(new QWidget(this)),
      btnPrint_(new QPushButton(QStringLiteral("打印当前"), this)),
      btnPrintAll_(new QPushButton(QStringLiteral("打印全部"), this)),
      btnClose_(new QPushButton(QStringLiteral("关 闭"), this)),
      btnSize_(new QPushButton(this)),
      imgClose_(new QPushButton(QStringLiteral("×"), this)),
      legend_(new QWidget(this)),
      legendText_(new QLabel(QStringLiteral("当前时间列车运行区间"), this)) {
  setObjectName(QStringLiteral("Frm_Stn"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  // ApplyLayout changes only the width, so this height stays until the window is resized.
  resize(550, 462);

  lblCC_->setObjectName(QStringLiteral("Lbl_CC"));
  QFont bold = font();
  bold.setBold(true);
  lblCC_->setFont(bold);
  lblCC_->setStyleSheet(QStringLiteral("color: white;"));
  lblCC_->setGeometry(8, 0, 480, SkinnedDialog::kTitleHeight);
  imgClose_->setObjectName(QStringLiteral("Img_Close"));
  imgClose_->setFlat(true);
  imgClose_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
  imgClose_->resize(26, SkinnedDialog::kTitleHeight);
  connect(imgClose_, &QPushButton::clicked, this, &QWidget::close);

  pnl_->setObjectName(QStringLiteral("Pnl"));
  pnl_->move(8, kHeadingTop);
  for (int c = 0; c < TSG_Stn::kColumns; ++c) {
    auto* h = new FlatButton(QString::fromUtf16(kHeadings[c].caption), pnl_);
    h->setObjectName(QStringLiteral("Fb_%1").arg(c + 1));
    h->SetPixelFont(12, false);
    headings_[static_cast<std::size_t>(c)] = h;
  }
  grid_->move(9, kGridTop);

  legend_->setObjectName(QStringLiteral("FlatButton1"));
  legend_->setAutoFillBackground(true);
  QPalette lp = legend_->palette();
  lp.setColor(QPalette::Window, kRunning);
  legend_->setPalette(lp);
  legend_->setGeometry(10, 0, 16, 16);
  legendText_->setObjectName(QStringLiteral("Label4"));
  legendText_->adjustSize();

  btnPrint_->setObjectName(QStringLiteral("Btn_Print"));
  btnPrintAll_->setObjectName(QStringLiteral("Btn_PrintAll"));
  btnClose_->setObjectName(QStringLiteral("Btn_Close"));
  btnSize_->setObjectName(QStringLiteral("Btn_Size"));
  for (auto* b : {btnPrint_, btnPrintAll_, btnClose_}) b->resize(64, 22);
  connect(btnPrint_, &QPushButton::clicked, this, [this] { Btn_PrintClick(); });
  connect(btnPrintAll_, &QPushButton::clicked, this, [this] { Btn_PrintAllClick(); });
  connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
  connect(btnSize_, &QPushButton::clicked, this, [this] { Btn_SizeClick(); });

  for (QLabel* l : {lblQJ_, lblQJYX_, lblQC_, lblQCYX_}) l->setStyleSheet(QStringLiteral("color: rgb(252,250,234);"));
  lblQJYX_->setObjectName(QStringLiteral("Lbl_QJYX"));
  lblQCYX_->setObjectName(QStringLiteral("Lbl_QCYX"));
  lblQC_->setObjectName(QStringLiteral("Lbl_QC"));
  imgSplit_->setObjectName(QStringLiteral("Img_Split"));

  // The width setting: anything but "0" is the wide layout.
  try {
    const auto v = settings_.Read("ShowStnInfo");
    // A failing read is swallowed and leaves the narrow layout.
    wide_ = v.has_value() && *v != "0";
  } catch (...) {
  }
  ApplyLayout(wide_);
}

void TFrm_Stn::ApplyLayout(bool wide) {
  wide_ = wide;
  const WidthLayout& L = wide ? kWide : kNarrow;
  // Only the width differs between the layouts; the height is kept as it is.
  const int h = height();
  resize(L.window, h);
  int left = 0;
  for (int c = 0; c < TSG_Stn::kColumns; ++c) {
    const int w = c == 6 ? L.heading7 : kHeadings[c].width;
    headings_[static_cast<std::size_t>(c)]->setGeometry(left, 0, w, 19);
    // Headings overlap by 1 px so that neighbouring borders fall on the same line.
    left += w - 1;
  }
  pnl_->resize(L.panel, 19);
  std::array<int, TSG_Stn::kColumns> widths{};
  for (int c = 0; c < TSG_Stn::kColumns; ++c)
    widths[static_cast<std::size_t>(c)] = c == 6 ? 43 : c == 9 ? kHeadings[c].width - 20 : kHeadings[c].width - 2;
  grid_->SetColumnWidths(widths);
  const int bottomTop = h - kBottomHeight;
  const int buttonsTop = bottomTop - 28;
  // For a height of 462 the bottom bar starts at 440 and the buttons at 412, so the grid gets 412
  // - 4 - 50 = 358 px.
  grid_->resize(L.grid, buttonsTop - 4 - kGridTop);
  btnSize_->setText(QString::fromLatin1(L.size));
  btnSize_->setGeometry(pnl_->x() + L.panel + 4, kGridTop, 14, 60);
  btnPrint_->move(L.print, buttonsTop);
  btnPrintAll_->move(L.printAll, buttonsTop);
  btnClose_->move(L.close, buttonsTop);
  legend_->move(10, buttonsTop + 3);
  legendText_->move(30, buttonsTop + 3);
  lblQJ_->move(8, bottomTop + 3);
  lblQJYX_->setGeometry(8 + 40, bottomTop + 3, L.split - 50, 16);
  imgSplit_->setGeometry(L.split, bottomTop + 3, 2, 16);
  lblQC_->move(L.qc, bottomTop + 3);
  lblQCYX_->setGeometry(L.qcyx, bottomTop + 3, L.window - L.qcyx - 4, 16);
  // The × button follows the right edge after the width change.
  imgClose_->move(width() - imgClose_->width(), 0);
  update();
}

void TFrm_Stn::ShowBeside(const QWidget& mainWindow, int anchorLeft, int rows) {
  grid_->SetRowCount(rows);
  // This also makes row 0 the selected row.
  grid_->ScrollToTop();
  const QRect m = mainWindow.geometry();
  // Vertically centred on the main window, then moved 60 px lower.
  move(m.left() + anchorLeft, m.top() + (m.height() - height()) / 2 + 60);
  show();
  raise();
}

void TFrm_Stn::Btn_SizeClick() {
  // Toggles: a grid at the wide width switches to narrow, any other width to wide. The layout
  // changes even when saving the choice fails; the failure is reported.
  ApplyLayout(grid_->width() != kWide.grid);
  try {
    settings_.Write("ShowStnInfo", wide_ ? "1" : "0");
  } catch (const std::exception& e) {
    ui_.Fail(this, QString::fromLocal8Bit(e.what()));
  }
}

void TFrm_Stn::PrintImage(QPrinter& printer) {
  QPainter p;
  if (!p.begin(&printer)) {
    ui_.Fail(this, QStringLiteral("打印机无法开始打印。"));
    return;
  }
  // The window is captured as it currently looks, so whatever is visible goes to paper.
  const QPixmap image = grab();
  if (printedImageForTest) printedImageForTest(image);
  // Keeps the printed size close to the screen size; for example, 600 dpi over 96 dpi scales by
  // 6.25.
  const double scale = static_cast<double>(printer.resolution()) / logicalDpiX();
  p.scale(scale, scale);
  p.drawPixmap(0, 0, image);
  if (!p.end()) ui_.Fail(this, QStringLiteral("打印机未能完成打印任务。"));
}

void TFrm_Stn::Btn_PrintClick() {
  std::unique_ptr<QPrinter> printer = ui_.ChoosePrinter(this);
  if (printer) PrintImage(*printer);
}

void TFrm_Stn::Btn_PrintAllClick() {
  std::unique_ptr<QPrinter> printer = ui_.ChoosePrinter(this);
  if (!printer) return;
  const int windowHeight = height();
  const int gridHeight = grid_->height();
  // Only the title and the grid go on paper: the buttons, the legend and
  // the bottom bar would lie over the rows of the taller grid.
  const std::array<QWidget*, 11> hidden = {btnPrint_, btnPrintAll_, btnClose_, btnSize_, legend_, legendText_,
                                           lblQJ_,    lblQJYX_,     imgSplit_, lblQC_,   lblQCYX_};
  // Only widgets that were visible before are shown again afterwards.
  std::vector<QWidget*> wereShown;
  for (QWidget* w : hidden) {
    if (!w->isHidden()) wereShown.push_back(w);
    w->hide();
  }
  // printing_ stops paintEvent from drawing the split line into the captured image.
  printing_ = true;
  SetBottomBarShown(false);
  // The grid is made tall enough for every row, for example 30 rows × 20 px = 600 px, and the
  // window ends at the grid's bottom.
  grid_->resize(grid_->width(), grid_->RowCount() * (TSG_Stn::kRowHeight + 1));
  resize(width(), grid_->y() + grid_->height());
  PrintImage(*printer);
  printing_ = false;
  SetBottomBarShown(true);
  resize(width(), windowHeight);
  // Restores the height first, so ApplyLayout places the controls for the normal size; the grid
  // then gets back its exact previous height.
  ApplyLayout(wide_);
  grid_->resize(grid_->width(), gridHeight);
  for (QWidget* w : wereShown) w->show();
}

void TFrm_Stn::paintEvent(QPaintEvent* e) {
  SkinnedDialog::paintEvent(e);
  if (printing_) return;
  QPainter p(this);
  p.setPen(kBarText);
  // The split line is drawn at imgSplit_'s x, inside the bottom bar and 4 px in from its top and
  // bottom.
  p.drawLine(imgSplit_->x(), height() - kBottomHeight + 4, imgSplit_->x(), height() - 4);
}

