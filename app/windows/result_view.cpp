/*
 * A result panel made of a date strip with page buttons and an all-days check, two rows of header
 * buttons, a ResultGrid, and a history panel that slides over the seat columns. LayOut places the
 * column headers from width fractions and hands the grid the same widths. It fits whole days into
 * the strip and whole rows into the grid, keeping minGridRows_ as the floor that every SetRowCount
 * respects. The text-sort headers sort the shared ResultSet in place and show arrows that
 * ResetSortHeaders clears, while the seat headers share one direction toggle whose arrow appears
 * on the offline-fares button. SetPriceMode recolours the seat headers, and a timer blinks the
 * three price-mode buttons a few times after construction.
 */
#include "windows/result_view.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "query/sort.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/result_grid.h"
#include "widgets/travel_date_strip.h"

namespace {

constexpr int kColumns = ResultGridModel::kColumns;
// The date strip begins right of the "全部" check at the latest.
constexpr int kDayStripLeft = 56;
// One pixel is added to each row's height; every conversion between rows and height below uses
// this pitch.
constexpr int kRowPitch = ResultGridModel::kRowHeight + 1;

// Column header widths as fractions of the view's width, the first
// thirteen columns; the last takes the rest.
constexpr double kHeaderFractions[kColumns - 1] = {0.10, 0.08, 0.08,  0.06,  0.08,  0.046, 0.08,
                                                   0.046, 0.046, 0.046, 0.08, 0.08, 0.08};

const char16_t* const kColumnCaptions[kColumns] = {u"车  次", u"始发站", u"终点站", u"列车类型", u"发  站",
                                                   u"发时↓",  u"到  站", u"到时",   u"里程",     u"历时",
                                                   u"硬座",   u"软座",   u"硬卧中", u"软卧下"};
// Object names parallel to kColumnCaptions, indexed by the same column.
const char* const kColumnHeaderNames[kColumns] = {
    "trainNumberHeader",   "originHeader",         "terminusHeader",    "trainTypeHeader", "departureStationHeader",
    "departureTimeHeader", "arrivalStationHeader", "arrivalTimeHeader", "distanceHeader",  "durationHeader",
    "hardSeatHeader",      "softSeatHeader",       "hardSleeperHeader", "softSleeperHeader"};
// The headers over the column groups; the three price ones choose the price mode.
const char16_t* const kGroupCaptions[5] = {u"列  车  信  息", u"查  询  区  间", u"离线票价", u"在线余票",
                                           u"在线票价"};
const char* const kGroupHeaderNames[5] = {"trainGroupHeader", "journeyGroupHeader", "offlineFaresButton",
                                          "onlineTicketsButton", "onlineFaresButton"};
// The captions of the text-sorted headers without a sort mark.
const char16_t* const kSortCaptions[ResultGridModel::kTextSortColumns] = {
    u"车次", u"始发站", u"终点站", u"列车类型", u"发站", u"发时", u"到站", u"到时", u"里程", u"历时"};

// Valid only for columns below kTextSortColumns, the size of kSortCaptions.
QString Caption(int column) { return QString::fromUtf16(kSortCaptions[column]); }

}  // namespace

ResultView::ResultView(tt::ResultSet& results, const tt::TimetableDb& db, QWidget* parent)
    : QWidget(parent), results_(results), gridModel_(results, db, priceMode_) {
  setObjectName(QStringLiteral("resultPanel"));
  allDaysCheck_ = new QCheckBox(QStringLiteral("全部"), this);
  allDaysCheck_->setObjectName(QStringLiteral("allDaysCheck"));
  // Checked at start: the rows carry no day restriction until the user picks a day.
  allDaysCheck_->setChecked(true);
  allDaysCheck_->setGeometry(4, 6, 50, 20);
  dateStrip_ = new TravelDateStrip(this);
  dateStrip_->move(kDayStripLeft, 0);
  earlierDaysButton_ = new QPushButton(QStringLiteral("<"), this);
  earlierDaysButton_->setObjectName(QStringLiteral("earlierDaysButton"));
  laterDaysButton_ = new QPushButton(QStringLiteral(">"), this);
  laterDaysButton_->setObjectName(QStringLiteral("laterDaysButton"));
  for (auto* b : {earlierDaysButton_, laterDaysButton_}) {
    // The page buttons take no focus, so clicking them leaves the keyboard focus where it was.
    b->resize(13, 31);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
  }
  connect(earlierDaysButton_, &QPushButton::clicked, dateStrip_, &TravelDateStrip::PageLeft);
  connect(laterDaysButton_, &QPushButton::clicked, dateStrip_, &TravelDateStrip::PageRight);

  for (int c = 0; c < kColumns; ++c) {
    auto* b = new FlatButton(QString::fromUtf16(kColumnCaptions[c]), this);
    b->setObjectName(QString::fromLatin1(kColumnHeaderNames[c]));
    b->resize(60, kHeaderHeight);
    b->SetPixelFont(12, false);
    columnHeaders_[static_cast<std::size_t>(c)] = b;
    // Only the text-sort headers get the tooltip and hand cursor, but every column below
    // kSortColumns gets a click handler, the seat columns included.
    if (c < ResultGridModel::kTextSortColumns) {
      b->setToolTip(QStringLiteral("点击可排序"));
      b->setCursor(Qt::PointingHandCursor);
    }
    if (c < ResultGridModel::kSortColumns) connect(b, &QAbstractButton::clicked, this, [this, c] { SortByColumn(c); });
  }
  FlatButton** groupHeaders[5] = {&trainGroupHeader_, &journeyGroupHeader_, &offlineFaresButton_,
                                  &onlineTicketsButton_, &onlineFaresButton_};
  for (int g = 0; g < 5; ++g) {
    auto* b = new FlatButton(QString::fromUtf16(kGroupCaptions[g]), this);
    b->setObjectName(QString::fromLatin1(kGroupHeaderNames[g]));
    b->resize(60, kHeaderHeight);
    b->SetPixelFont(12, false);
    *groupHeaders[g] = b;
  }
  // The departure header starts in the sorted colour, as after a query's departure sort.
  columnHeaders_[ResultGridModel::kDepartureColumn]->SetColour(kHeaderSortedColour);
  for (FlatButton* b : SeatHeaders()) b->SetTextColour(Qt::white);
  for (FlatButton* b : {offlineFaresButton_, onlineTicketsButton_, onlineFaresButton_}) {
    b->SetTextColour(Qt::white);
    b->setCursor(Qt::PointingHandCursor);
  }
  // The seat headers and the mode buttons in the colours of the offline fares.
  for (FlatButton* b : SeatHeaders()) b->SetColour(FromBgr(kOfflineFaresColour));
  offlineFaresButton_->SetColour(FromBgr(kOfflineFaresColour));
  onlineTicketsButton_->SetColour(FromBgr(kOnlineTicketsColour));
  onlineFaresButton_->SetColour(FromBgr(kOnlineFaresColour));
  onlineFaresButton_->setEnabled(false);

  grid_ = new ResultGrid(gridModel_, this);
  grid_->onMouseMove = [this] { dateStrip_->ClearHover(); };

  history_ = new HistoryPanel(this);

  // The blink timer starts at once with a 600 ms tick; AnimatePriceModes stops it itself.
  priceModeAnimation_ = new QTimer(this);
  priceModeAnimation_->setObjectName(QStringLiteral("priceModeAnimation"));
  priceModeAnimation_->setInterval(600);
  connect(priceModeAnimation_, &QTimer::timeout, this, [this] { AnimatePriceModes(); });
  priceModeAnimation_->start();
}

// The four seat headers are the four columns from kFirstSeatColumn on.
std::array<FlatButton*, 4> ResultView::SeatHeaders() const {
  constexpr auto first = static_cast<std::size_t>(ResultGridModel::kFirstSeatColumn);
  return {columnHeaders_[first], columnHeaders_[first + 1], columnHeaders_[first + 2], columnHeaders_[first + 3]};
}

// ---------------------------------------------------------------- layout

void ResultView::LayOut(int width, int height) {
  // Headers and grid columns.
  constexpr int kLast = kColumns - 1;
  std::array<int, kColumns> hw{};  // header widths
  // Worked: at width 1000, column 0 gets 0.10 * 1000 = 100 px; the duration column gets 19 px more
  // than its fraction gives.
  for (int c = 0; c < kLast; ++c) {
    int w = static_cast<int>(width * kHeaderFractions[c]);
    if (c == ResultGridModel::kDurationColumn) w += 19;
    hw[static_cast<std::size_t>(c)] = w;
  }
  std::array<int, kColumns> hl{};  // header lefts
  int left = 1;
  // Neighbouring headers overlap by one pixel: from left 1 with width 100, the next left is 100.
  // The last header takes what remains, width - left - 1.
  for (int c = 0; c < kColumns; ++c) {
    hl[static_cast<std::size_t>(c)] = left;
    if (c == kLast) hw[kLast] = width - left - 1;
    left = left + hw[static_cast<std::size_t>(c)] - 1;
  }
  const int headerTop = kDayStripHeight + 1 + kHeaderHeight;
  std::array<int, kColumns> cols{};
  for (int c = 0; c < kColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    columnHeaders_[i]->setGeometry(hl[i], headerTop, hw[i], kHeaderHeight);
    // Grid columns are 2 px narrower than their headers, the last one 20 px narrower.
    cols[i] = hw[i] - (c == kLast ? 20 : 2);
  }
  const int groupTop = kDayStripHeight + 1;
  // The group headers span the columns below them: the train group columns 0 to 3, the journey
  // group 4 to 9, offline fares 10 and 11, then 12 and 13 alone.
  trainGroupHeader_->setGeometry(hl[0], groupTop, hl[4] - hl[0], kHeaderHeight);
  journeyGroupHeader_->setGeometry(hl[4], groupTop, hl[10] - hl[4], kHeaderHeight);
  offlineFaresButton_->setGeometry(hl[10], groupTop, hw[10] + hw[11] - 1, kHeaderHeight);
  onlineTicketsButton_->setGeometry(hl[12], groupTop, hw[12], kHeaderHeight);
  onlineFaresButton_->setGeometry(hl[13], groupTop, hw[13], kHeaderHeight);
  grid_->SetColumnWidths(cols);
  // Kept so that WidenGrid can restore the widths after NarrowGridBesideSidePane.
  laidOutColumns_ = cols;

  QFont f = grid_->font();
  f.setPixelSize(14);
  grid_->setFont(f);

  // The date strip between the "全部" check and its page buttons at the
  // right end, as many whole days wide as fit: no day is cut off by the
  // buttons, the room left over lies after the check.
  const int buttonsLeft = width - earlierDaysButton_->width() - laterDaysButton_->width();
  constexpr int kDayPitch = TravelDateStrip::kColWidth + 1;
  // Worked: with buttonsLeft 600 and a day pitch of 50, days = (600 - 56) / 50 = 10, and the strip
  // spans 100 to 600; at least one day even when none fits.
  const int days = std::max(1, (buttonsLeft - kDayStripLeft) / kDayPitch);
  dateStrip_->setGeometry(buttonsLeft - days * kDayPitch, 0, days * kDayPitch, kDayStripHeight);
  earlierDaysButton_->move(buttonsLeft, 0);
  laterDaysButton_->move(earlierDaysButton_->x() + earlierDaysButton_->width(), 0);

  // The grid: the whole rows that fit.
  // At least one whole row, however low the window.
  minGridRows_ = std::max(2, (height - 2 * kHeaderHeight - kDayStripHeight - 12) / kRowPitch + 1);
  const int gridH = (minGridRows_ - 1) * kRowPitch;
  laidOutGridWidth_ = width - 4;
  grid_->setGeometry(1, headerTop + kHeaderHeight, laidOutGridWidth_, gridH);
  // A shorter answer is padded to minGridRows_ rows so the grid's empty rows still fill its
  // height.
  if (results_.resultCount < minGridRows_) grid_->SetRowCount(minGridRows_);
  resize(width, gridH + 2 * kHeaderHeight + kDayStripHeight + 4);
}

void ResultView::SetCreationRows(int height) {
  // No date strip height is subtracted here and no floor is applied.
  minGridRows_ = (height - 2 * kHeaderHeight - 12) / kRowPitch + 1;
  SetRowCount(results_.resultCount);
}

// The grid never gets fewer rows than minGridRows_: 3 rows with a floor of 20 asks for 20.
void ResultView::SetRowCount(int rows) { grid_->SetRowCount(std::max(rows, minGridRows_)); }

// ---------------------------------------------------------------- sorting

void ResultView::ResetSortHeaders() {
  // Only the text-sort headers are reset; the seat headers keep their price-mode colour.
  for (int c = 0; c < ResultGridModel::kTextSortColumns; ++c) {
    FlatButton* b = columnHeaders_[static_cast<std::size_t>(c)];
    b->setText(Caption(c));
    b->SetColour(kHeaderRestColour);
    b->SetPixelFont(12, false);
  }
  // A fare sort's arrow goes with the other sort marks.
  offlineFaresButton_->setText(QStringLiteral("离线票价"));
}

void ResultView::SortByColumn(int column) {
  if (column < 0 || column >= ResultGridModel::kSortColumns) return;
  const bool seat = column >= ResultGridModel::kFirstSeatColumn;
  // In the online-tickets mode the first two seat columns do not sort.
  if (seat && column < ResultGridModel::kFirstSeatColumn + 2 && priceMode_ == PriceMode::OnlineTickets) return;
  ResetSortHeaders();
  // Sort fields count from 1: column c sorts field c + 1.
  const int field = column + 1;
  if (!seat) {
    FlatButton* b = columnHeaders_[static_cast<std::size_t>(column)];
    b->SetColour(kHeaderSortedColour);
    // Distance sorts as a number, every other text column as a string.
    const char* kind = column == ResultGridModel::kDistanceColumn ? "Float" : "Str";
    bool& flag = sortFlags_[static_cast<std::size_t>(column)];
    // Each column keeps its own flag: the first click sorts "DOWN" and shows ↑, the next "UP" and
    // ↓. ResetSortHeaders leaves the flags alone, so a column continues from its own last
    // direction.
    if (!flag) {
      tt::SortResults(results_, field, "DOWN", kind);
      b->setText(Caption(column) + QStringLiteral("↑"));
    } else {
      tt::SortResults(results_, field, "UP", kind);
      b->setText(Caption(column) + QStringLiteral("↓"));
    }
    flag = !flag;
  } else {
    // All seat columns share fareSortFlag_, so clicking two seat columns in turn also alternates
    // the direction; the arrow shows on the offline-fares button.
    if (!fareSortFlag_) {
      tt::SortResults(results_, field, "DOWN", "Float");
      offlineFaresButton_->setText(QStringLiteral("参考票价↑"));
    } else {
      tt::SortResults(results_, field, "UP", "Float");
      offlineFaresButton_->setText(QStringLiteral("参考票价↓"));
    }
    fareSortFlag_ = !fareSortFlag_;
  }
  grid_->Refresh();
}

void ResultView::MarkSortedByDeparture() {
  ResetSortHeaders();
  FlatButton* b = columnHeaders_[ResultGridModel::kDepartureColumn];
  // The caption and colour of an "UP" departure sort, without touching that column's sort flag.
  b->setText(QStringLiteral("发时↓"));
  b->SetColour(kHeaderSortedColour);
}

// Only the caption changes; the header keeps its sorted colour.
void ResultView::ClearDepartureMark() {
  columnHeaders_[ResultGridModel::kDepartureColumn]->setText(QStringLiteral("发时"));
}

// ---------------------------------------------------------------- price modes

void ResultView::SetPriceMode(PriceMode mode) {
  priceMode_ = mode;
  const int colour = PriceModeColour(mode);
  // The seat headers take the mode's colour; the three mode buttons get their own colours back,
  // overwriting any idle colour the blink left.
  for (FlatButton* b : SeatHeaders()) b->SetColour(FromBgr(colour));
  offlineFaresButton_->SetColour(FromBgr(kOfflineFaresColour));
  onlineTicketsButton_->SetColour(FromBgr(kOnlineTicketsColour));
  onlineFaresButton_->SetColour(FromBgr(kOnlineFaresColour));
  // Only these two modes rename columns 12 and 13; the online-fares mode keeps whatever captions
  // they had.
  if (mode == PriceMode::OfflineFares) {
    columnHeaders_[12]->setText(QStringLiteral("硬卧中"));
    columnHeaders_[13]->setText(QStringLiteral("软卧下"));
  } else if (mode == PriceMode::OnlineTickets) {
    columnHeaders_[12]->setText(QStringLiteral("硬卧"));
    columnHeaders_[13]->setText(QStringLiteral("软卧"));
  }
  grid_->Refresh();
}

void ResultView::AnimatePriceModes() {
  const QColor idle = FromBgr(12576511);
  FlatButton* modes[3] = {offlineFaresButton_, onlineTicketsButton_, onlineFaresButton_};
  const int own[3] = {kOfflineFaresColour, kOnlineTicketsColour, kOnlineFaresColour};
  // Steps 0 to 7 light one button in turn (step % 3); on step 8 all three take their own colours
  // and the timer stops.
  if (priceModeAnimationSteps_ <= 7) {
    const int lit = priceModeAnimationSteps_ % 3;
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(i == lit ? FromBgr(own[i]) : idle);
      modes[i]->SetTextColour(i == lit ? QColor(Qt::white) : QColor(Qt::black));
    }
    // While the offline-fares button is lit the first two seat headers show the other class names;
    // the last blink, step 7, lights button 1, so they end on "硬座" and "软座".
    columnHeaders_[10]->setText(lit == 0 ? QStringLiteral("二等") : QStringLiteral("硬座"));
    columnHeaders_[11]->setText(lit == 0 ? QStringLiteral("一等") : QStringLiteral("软座"));
  } else {
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(FromBgr(own[i]));
      modes[i]->SetTextColour(Qt::white);
    }
    if (priceModeAnimation_) priceModeAnimation_->stop();
  }
  ++priceModeAnimationSteps_;
}

// ---------------------------------------------------------------- panes over the seat columns

int ResultView::SeatColumnsLeft() const { return columnHeaders_[ResultGridModel::kFirstSeatColumn]->x(); }

int ResultView::PriceButtonsWidth() const {
  return offlineFaresButton_->width() + onlineTicketsButton_->width() + onlineFaresButton_->width();
}

void ResultView::NarrowGridBesideSidePane() {
  std::array<int, kColumns> cols{};
  for (int c = 0; c < kColumns; ++c) cols[static_cast<std::size_t>(c)] = grid_->ColumnWidth(c);
  // Only the duration column changes, 20 px under its header instead of 2, and the grid shrinks to
  // the train and journey groups' width, leaving the seat columns to the side pane.
  cols[ResultGridModel::kDurationColumn] = columnHeaders_[ResultGridModel::kDurationColumn]->width() - 20;
  grid_->SetColumnWidths(cols);
  grid_->resize(trainGroupHeader_->width() + journeyGroupHeader_->width() - 4, grid_->height());
}

void ResultView::WidenGrid() {
  grid_->SetColumnWidths(laidOutColumns_);
  grid_->resize(laidOutGridWidth_, grid_->height());
}

void ResultView::OpenSidePanel() {
  // The history panel starts 10 px wide at the seat columns' left, below the group header row, and
  // slides to the price buttons' combined width minus 3.
  history_->setGeometry(SeatColumnsLeft() + 1, offlineFaresButton_->y() + 1, 10,
                        height() - SeatHeaders()[0]->height() - offlineFaresButton_->height() + 2);
  history_->SlideOpen(PriceButtonsWidth() - 3);
}

void ResultView::ShutSidePanel() {
  // A hidden panel is not slid shut again.
  if (history_->isVisible()) history_->SlideShut(PriceButtonsWidth());
}
