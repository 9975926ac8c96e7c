/*
 * Lets the user pick either a change station or a whole journey from two lists that share one
 * place in the dialog. SetCandidates rewrites and sorts the station rows, then Fill builds the
 * station list. SetPlanner stores a planner callback, runs it with the two spin-box values and
 * builds the journey list through FillJourneys. A change in a spin box calls Replan, which runs
 * the planner again, reapplies the user's sort and reports the new times. Clicks and moves of the
 * current row reach ChooseStation or ChooseJourney, which hand the choice to the callbacks, except
 * while filling_ marks a refill. ConnectJourneyPlanner wires a window to the application context:
 * it supplies the planner, stores the change times in the settings and writes the chosen legs into
 * the shared results.
 */
#include "windows/transfer_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

#include "platform/text_codec.h"
#include "timetable/records.h"
#include "timetable/places.h"
#include "timetable/stations.h"
#include "windows/app_context.h"

namespace {

const QColor kBackground(254, 249, 233);
const QString kStationsTitle = QStringLiteral("请选择中转站：       ↓↓↓ 点击标题栏,可以根据各种条件进行排序. ↓↓↓");
const QString kJourneysTitle = QStringLiteral("请选择换乘方案：     ↓↓↓ 点击出发、到达、总历时、换乘,可以排序. ↓↓↓");
// With the travel day: "请选择换乘方案（12月20日）：" and the rest.
const QString kJourneysOfDayTitle = QStringLiteral("请选择换乘方案（%1）：  ↓↓↓ 点击出发、到达、总历时、换乘,可以排序. ↓↓↓");

// "M月d日" for an "M.d" text; empty when it is none.
QString ChineseMonthDay(const QString& monthDay) {
  // "12.20" splits into "12" and "20", giving month 12 and day 20. Any other number of parts
  // leaves both flags false, so the guard below returns empty.
  const QStringList parts = monthDay.trimmed().split(QLatin1Char('.'));
  bool monthOk = false, dayOk = false;
  const int month = parts.size() == 2 ? parts[0].toInt(&monthOk) : 0;
  const int day = parts.size() == 2 ? parts[1].toInt(&dayOk) : 0;
  // The day is checked against 31 whatever the month, so "2.31" passes and becomes "2月31日".
  if (!monthOk || !dayOk || month < 1 || month > 12 || day < 1 || day > 31) return {};
  // Leading zeros drop out through toInt, so "03.05" gives "3月5日".
  return QStringLiteral("%1月%2日").arg(month).arg(day);
}

// A header caption in UTF-16 and the pixel width that the constructor passes to setColumnWidth.
struct Column {
  const char16_t* caption;
  int width;
};
// One entry per transfer field, in field order. The constructor indexes it by column number and
// sizes the station list by tt::kTransferFields.
constexpr Column kColumns[tt::kTransferFields] = {
    {u"中转站", 80},     {u"中转前里程", 78}, {u"中转后里程", 78}, {u"总里程", 52},  {u"中转前历时", 78},
    {u"中转后历时", 78}, {u"总历时", 60},     {u"发站车数", 68},   {u"到站车数", 68},
};

// The journeys' columns; the first four sort.
enum JourneyColumn { kJourneyDepart, kJourneyArrive, kJourneyMinutes, kJourneyChanges, kJourneyKm, kJourneyFare, kJourneyLegs };
// The order must follow JourneyColumn, because FillJourneys appends the texts in this order and
// aligns columns by the enum values.
constexpr Column kJourneyColumns[] = {
    {u"出发", 70}, {u"到达", 70}, {u"总历时", 62}, {u"换乘", 48}, {u"里程", 56}, {u"参考票价", 66}, {u"行程", 280},
};
// Indexed by header section. Only the first four columns have an order, so SortJourneyList ignores
// clicks on 里程, 参考票价 and 行程 by checking against this array's size.
constexpr tt::JourneyOrder kJourneyOrders[] = {tt::JourneyOrder::kDeparture, tt::JourneyOrder::kArrival,
                                               tt::JourneyOrder::kMinutes, tt::JourneyOrder::kChanges};

// Settings keys read by ConnectJourneyPlanner and written back by its onChangeTimes callback.
const char* const kMinChangeSetting = "PlanMinChange";
const char* const kCityChangeSetting = "PlanCityChange";

// "hh:mm", "+N" on a later day.
QString TimeText(int minutes) {
  // Only a positive day adds a suffix: day 1 appends "+1" to the clock text, and day 0 adds
  // nothing.
  const int day = tt::PlanDay(minutes);
  return QString::fromStdString(tt::PlanClock(minutes)) + (day > 0 ? QStringLiteral("+") + QString::number(day) : QString());
}

// A journey's key in its list: one journey per departure, arrival and
// number of changes.
QString JourneyKey(const tt::Journey& j) {
  // Departure 480, arrival 1020 and one change give "480/1020/1". Journeys equal in all three
  // share a key, so Reselect and ChooseJourney find the first of them.
  return QString::number(j.depart) + QLatin1Char('/') + QString::number(j.arrive) + QLatin1Char('/') +
         QString::number(j.changes);
}

// Each leg becomes one part. A leg with a negative train index shows as "换乘 A→B"; any other leg
// shows its train number before the stations. The parts are joined with a full-width comma.
QString LegsText(const tt::TimetableDb& db, const tt::Journey& j) {
  QStringList parts;
  for (const tt::JourneyLeg& l : j.legs) {
    const QString from = FromGbk(tt::DisplayStationName(db, l.from));
    const QString to = FromGbk(tt::DisplayStationName(db, l.to));
    if (l.train < 0)
      parts << QStringLiteral("换乘 %1→%2").arg(from, to);
    else
      parts << QStringLiteral("%1 %2→%3").arg(FromGbk(db.trains[static_cast<std::size_t>(l.train)].number), from, to);
  }
  return parts.join(QStringLiteral("，"));
}

// Falls back when the key is missing, when tt::ReadDigits yields nothing, or when the number
// exceeds `high`. The callers pass the spin boxes' maximums, 240 and 600.
int ReadMinutes(SettingsBackend& store, const char* name, int fallback, int high) {
  const auto v = store.Read(name);
  if (!v) return fallback;
  const auto n = tt::ReadDigits(*v);
  return n && *n <= high ? *n : fallback;
}

// Both lists get the same geometry; ShowJourneys keeps exactly one visible. Widget sorting stays
// off because header clicks sort the vectors and refill, so the rows always follow vector order.
QTreeWidget* MakeList(QWidget* parent, const char* name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(16, 40, 665, 287);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(true);
  list->header()->setSectionsMovable(false);
  list->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(254,249,233); color: rgb(40,40,40); }"
                                     "QTreeView::item { border-right: 1px solid #d8d4c8; border-bottom: 1px solid #d8d4c8; }"
                                     "QTreeView::item:selected { background: rgb(58,110,165); color: white; }"));
  QFont lf = list->font();
  lf.setPixelSize(13);
  list->setFont(lf);
  return list;
}

// Selects the item whose text in column 0 (or data, for journeys) is `key`.
void Reselect(QTreeWidget* list, const QString& key, bool byData) {
  // An empty key means nothing was selected before the refill, so nothing is restored.
  if (key.isEmpty()) return;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    const QString k = byData ? item->data(0, Qt::UserRole).toString() : item->text(0);
    if (k != key) continue;
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
    return;
  }
}

// A current item that is not selected counts as no selection, so a refill never selects a row the
// user did not choose.
QString SelectedKey(QTreeWidget* list, bool byData) {
  QTreeWidgetItem* item = list->currentItem();
  if (!item || !item->isSelected()) return {};
  return byData ? item->data(0, Qt::UserRole).toString() : item->text(0);
}

}  // namespace

// Lays out a fixed 697×396 window with absolute geometry. The station view shows first; the
// journey list and the change-time controls start hidden.
TransferWindow::TransferWindow(QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, 24),
      stationList_(MakeList(this, "stationList")),
      journeyList_(MakeList(this, "journeyList")),
      title_(new QLabel(this)),
      countLabel_(new QLabel(this)),
      okButton_(new QPushButton(QStringLiteral("确 定"), this)),
      cancelButton_(new QPushButton(QStringLiteral("取 消"), this)),
      stationsViewButton_(new QPushButton(QStringLiteral("中转站"), this)),
      journeysViewButton_(new QPushButton(QStringLiteral("换乘方案"), this)),
      changeCaption_(new QLabel(QStringLiteral("同站换乘≥"), this)),
      changeMinutesBox_(new QSpinBox(this)),
      cityChangeCaption_(new QLabel(QStringLiteral("同城换乘≥"), this)),
      cityChangeMinutesBox_(new QSpinBox(this)) {
  setObjectName(QStringLiteral("transferWindow"));
  setWindowTitle(QStringLiteral("中转站"));
  setModal(true);
  resize(697, 396);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  title_->setObjectName(QStringLiteral("titleLabel"));
  title_->setText(kStationsTitle);
  QFont tf = font();
  tf.setPixelSize(14);
  tf.setBold(true);
  title_->setFont(tf);
  title_->setStyleSheet(QStringLiteral("color: rgb(252,250,234);"));
  title_->setGeometry(10, 0, 640, kTitleHeight);
  // A press on the caption moves the window as the title bar does.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* close = new QPushButton(QStringLiteral("×"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setFlat(true);
  close->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
  // 697 − 26 puts the button flush with the right edge of the width set by resize above.
  close->setGeometry(697 - 26, 0, 26, kTitleHeight);
  close->setCursor(Qt::PointingHandCursor);
  // Not the dialog's default button: Enter never closes the window by it.
  close->setAutoDefault(false);
  close->setFocusPolicy(Qt::NoFocus);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  stationList_->setColumnCount(static_cast<int>(tt::kTransferFields));
  QStringList captions;
  for (const Column& c : kColumns) captions << QString::fromUtf16(c.caption);
  stationList_->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(tt::kTransferFields); ++i) stationList_->setColumnWidth(i, kColumns[i].width);
  // Header clicks sort through SortStationList, which remembers the column, rather than through
  // the widget.
  connect(stationList_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortStationList(c); });
  connect(stationList_, &QTreeWidget::itemClicked, this, [this] { ChooseStation(); });
  // The arrow keys choose as a click does.
  connect(stationList_, &QTreeWidget::currentItemChanged, this, [this] {
    // Refills move the current row by themselves. The guard keeps them from reporting a choice.
    if (!filling_) ChooseStation();
  });
  // A double-click closes without accept; the click before it has already reported the row through
  // ChooseStation.
  connect(stationList_, &QTreeWidget::itemDoubleClicked, this, [this] { reject(); });

  QStringList journeyCaptions;
  for (const Column& c : kJourneyColumns) journeyCaptions << QString::fromUtf16(c.caption);
  journeyList_->setColumnCount(static_cast<int>(std::size(kJourneyColumns)));
  journeyList_->setHeaderLabels(journeyCaptions);
  for (int i = 0; i < static_cast<int>(std::size(kJourneyColumns)); ++i) journeyList_->setColumnWidth(i, kJourneyColumns[i].width);
  connect(journeyList_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortJourneyList(c); });
  connect(journeyList_, &QTreeWidget::itemClicked, this, [this] { ChooseJourney(); });
  connect(journeyList_, &QTreeWidget::currentItemChanged, this, [this] {
    if (!filling_) ChooseJourney();
  });
  connect(journeyList_, &QTreeWidget::itemDoubleClicked, this, [this] { reject(); });
  journeyList_->hide();

  // The two views, side by side at the bottom left.
  stationsViewButton_->setObjectName(QStringLiteral("stationsViewButton"));
  journeysViewButton_->setObjectName(QStringLiteral("journeysViewButton"));
  stationsViewButton_->setGeometry(16, 334, 70, 25);
  journeysViewButton_->setGeometry(90, 334, 96, 25);
  // The group is exclusive, so only one view button stays checked; ShowJourneys also sets both
  // explicitly.
  auto* views = new QButtonGroup(this);
  for (QPushButton* b : {stationsViewButton_, journeysViewButton_}) {
    b->setCheckable(true);
    b->setAutoDefault(false);
    views->addButton(b);
  }
  stationsViewButton_->setChecked(true);
  connect(stationsViewButton_, &QPushButton::clicked, this, [this] { ShowJourneys(false); });
  connect(journeysViewButton_, &QPushButton::clicked, this, [this] { ShowJourneys(true); });

  // The change times of the journeys, shown with them.
  changeCaption_->setGeometry(196, 336, 66, 20);
  changeMinutesBox_->setObjectName(QStringLiteral("changeMinutesBox"));
  changeMinutesBox_->setGeometry(262, 334, 64, 25);
  cityChangeCaption_->setGeometry(334, 336, 66, 20);
  cityChangeMinutesBox_->setObjectName(QStringLiteral("cityChangeMinutesBox"));
  cityChangeMinutesBox_->setGeometry(400, 334, 70, 25);
  // These ranges match the caps that ConnectJourneyPlanner gives ReadMinutes, so a stored time
  // always fits its box.
  changeMinutesBox_->setRange(0, 240);
  cityChangeMinutesBox_->setRange(0, 600);
  for (QSpinBox* sp : {changeMinutesBox_, cityChangeMinutesBox_}) {
    sp->setSuffix(QStringLiteral("分"));
    // Without keyboard tracking, valueChanged fires on arrows, Enter or focus loss rather than on
    // each digit typed, so Replan does not run per keystroke.
    sp->setKeyboardTracking(false);
    connect(sp, &QSpinBox::valueChanged, this, [this] { Replan(); });
  }
  for (QWidget* w : {static_cast<QWidget*>(changeCaption_), static_cast<QWidget*>(changeMinutesBox_),
                     static_cast<QWidget*>(cityChangeCaption_), static_cast<QWidget*>(cityChangeMinutesBox_)})
    w->hide();

  okButton_->setObjectName(QStringLiteral("okButton"));
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  // 697 − 16 − 160 − 10 = 511 places OK at x 511 and Cancel at 601, ending at 681, a 16-pixel
  // margin.
  okButton_->setGeometry(697 - 16 - 2 * 80 - 10, 334, 80, 25);
  cancelButton_->setGeometry(697 - 16 - 80, 334, 80, 25);
  // With auto-default off, Enter is left to keyPressEvent, which decides whether it confirms.
  okButton_->setAutoDefault(false);
  cancelButton_->setAutoDefault(false);
  connect(okButton_, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  countLabel_->setObjectName(QStringLiteral("countLabel"));
  // 396 − 22 = 374 puts the count and the notice on a strip along the bottom edge.
  countLabel_->setGeometry(16, 396 - 22, 150, 20);
  countLabel_->setStyleSheet(QStringLiteral("color: white;"));
  auto* notice = new QLabel(QStringLiteral("中转换乘牵涉因素众多,不能简单的通过计算解决.请考虑各种因素,做出综合判断."), this);
  notice->setObjectName(QStringLiteral("noticeLabel"));
  notice->setGeometry(170, 396 - 22, 520, 20);
  notice->setStyleSheet(QStringLiteral("color: white;"));
}

void TransferWindow::SetCandidates(const tt::TimetableDb& db, std::vector<tt::TransferCandidate> candidates) {
  candidates_ = std::move(candidates);
  // The list shows, sorts and hands on the stations by the names users know.
  for (auto& c : candidates_) c.texts[tt::kTransferStation] = tt::DisplayStationName(db, c.texts[tt::kTransferStation]);
  // The list opens sorted by the total time; the remembered column stays.
  tt::SortTransferCandidates(candidates_, tt::kTransferTimeTotal, false);
  Fill();
  ShowCount();
}

void TransferWindow::Fill() {
  // The key is read before clear(); for stations it is the column-0 text.
  const QString selected = SelectedKey(stationList_, false);
  // Refilling keeps the choice; it chooses nothing anew.
  const QScopedValueRollback<bool> filling(filling_, true);
  stationList_->clear();
  for (const auto& c : candidates_) {
    QStringList texts;
    for (const std::string& t : c.texts) texts << FromGbk(t);
    auto* item = new QTreeWidgetItem(stationList_, texts);
    // Column 0 holds the station name and stays left-aligned; the numeric columns align right.
    for (int i = 1; i < static_cast<int>(tt::kTransferFields); ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
  }
  Reselect(stationList_, selected, false);
}

void TransferWindow::SetPlanner(const tt::TimetableDb& db, Planner plan, int minChange, int cityChange) {
  db_ = &db;
  plan_ = std::move(plan);
  // With signals blocked, these setValue calls do not run Replan. Otherwise each one would call
  // the planner and write the times back through onChangeTimes; the single planner call below
  // covers it.
  for (QSpinBox* sp : {changeMinutesBox_, cityChangeMinutesBox_}) sp->blockSignals(true);
  changeMinutesBox_->setValue(minChange);
  cityChangeMinutesBox_->setValue(cityChange);
  for (QSpinBox* sp : {changeMinutesBox_, cityChangeMinutesBox_}) sp->blockSignals(false);
  // The values are read back from the boxes, so the planner gets them after setValue has clamped
  // them to 0–240 and 0–600.
  journeys_ = plan_ ? plan_(changeMinutesBox_->value(), cityChangeMinutesBox_->value()) : std::vector<tt::Journey>{};
  // A new planner resets the view to the planner's own order.
  sortColumn_ = -1;
  FillJourneys();
  ShowCount();
}

void TransferWindow::Replan() {
  if (!plan_) return;
  journeys_ = plan_(changeMinutesBox_->value(), cityChangeMinutesBox_->value());
  // The new answer keeps the order the user chose.
  if (sortColumn_ >= 0) tt::SortJourneys(journeys_, kJourneyOrders[sortColumn_], sortDescending_);
  FillJourneys();
  ShowCount();
  // The times are reported only after the list and count show the new answer.
  if (onChangeTimes) onChangeTimes(changeMinutesBox_->value(), cityChangeMinutesBox_->value());
}

void TransferWindow::FillJourneys() {
  const QString selected = SelectedKey(journeyList_, true);
  const QScopedValueRollback<bool> filling(filling_, true);
  journeyList_->clear();
  for (const tt::Journey& j : journeys_) {
    // Without a db (SetPlanner not yet called), the fare shows "-" and the legs text stays empty.
    const auto fare = db_ ? tt::JourneyFareCents(*db_, j) : std::nullopt;
    QStringList texts;
    texts << TimeText(j.depart) << TimeText(j.arrive) << QString::fromStdString(tt::PlanDuration(j.Minutes()))
          << (j.changes == 0 ? QStringLiteral("直达") : QString::number(j.changes) + QStringLiteral("次"))
          << QString::number(j.km) << (fare ? QString::fromStdString(tt::FareText(*fare)) : QStringLiteral("-"))
          << (db_ ? LegsText(*db_, j) : QString());
    auto* item = new QTreeWidgetItem(journeyList_, texts);
    // The key lives in the item's data because the shown texts need not be unique.
    item->setData(0, Qt::UserRole, JourneyKey(j));
    // The legs text can outgrow its 280-pixel column, so the tooltip shows it in full.
    item->setToolTip(kJourneyLegs, texts.back());
    // Columns 0 to 5 (出发 to 参考票价) align right; the legs column stays left.
    for (int c = kJourneyDepart; c <= kJourneyFare; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  Reselect(journeyList_, selected, true);
}

void TransferWindow::ShowJourneys(bool journeys) {
  stationList_->setVisible(!journeys);
  journeyList_->setVisible(journeys);
  stationsViewButton_->setChecked(!journeys);
  journeysViewButton_->setChecked(journeys);
  for (QWidget* w : {static_cast<QWidget*>(changeCaption_), static_cast<QWidget*>(changeMinutesBox_),
                     static_cast<QWidget*>(cityChangeCaption_), static_cast<QWidget*>(cityChangeMinutesBox_)})
    w->setVisible(journeys);
  title_->setText(journeys ? JourneysTitle() : kStationsTitle);
  ShowCount();
}

QString TransferWindow::JourneysTitle() const {
  const QString day = ChineseMonthDay(travelDay_);
  return day.isEmpty() ? kJourneysTitle : kJourneysOfDayTitle.arg(day);
}

void TransferWindow::SetTravelDay(const QString& monthDay) {
  travelDay_ = monthDay;
  // Only a shown journey view is retitled now; otherwise ShowJourneys picks up the day through
  // JourneysTitle later.
  if (JourneysShown()) title_->setText(JourneysTitle());
}

void TransferWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    SkinnedDialog::keyPressEvent(e);
    return;
  }
  // Enter in a change-time box has set the time; in a list it confirms the
  // row chosen, as "确 定" does. Nothing else closes the window on Enter.
  QWidget* focus = QApplication::focusWidget();
  QTreeWidget* list = JourneysShown() ? journeyList_ : stationList_;
  // Enter confirms only when focus is in the visible list or inside it. In a spin box it has
  // already committed the value, and accept() keeps the key from reaching the dialog.
  if (focus && (focus == list || list->isAncestorOf(focus))) Confirm();
  e->accept();
}

// isHidden reflects hide() even before the dialog is shown, where isVisible would be false for
// both lists.
bool TransferWindow::JourneysShown() const { return !journeyList_->isHidden(); }

void TransferWindow::ShowCount() {
  // The view button shows the journey count in either view.
  journeysViewButton_->setText(QStringLiteral("换乘方案(") + QString::number(journeys_.size()) + QLatin1Char(')'));
  countLabel_->setText(JourneysShown()
                          ? QStringLiteral("共找到") + QString::number(journeys_.size()) + QStringLiteral("个换乘方案")
                          : QStringLiteral("共找到") + QString::number(candidates_.size()) + QStringLiteral("个中转站"));
}

void TransferWindow::SortStationList(int column) {
  if (column < 0 || column >= static_cast<int>(tt::kTransferFields)) return;
  // Clicking 总里程 (3) sorts ascending and remembers 3; a second click sorts descending and clears
  // to −1; a third click sorts ascending again. lastSorted_ is static and starts at 0, so a first
  // click on 中转站 sorts descending.
  const bool descending = column == lastSorted_;
  tt::SortTransferCandidates(candidates_, column, descending);
  lastSorted_ = descending ? -1 : column;
  Fill();
}

void TransferWindow::ChooseStation() {
  QTreeWidgetItem* item = stationList_->currentItem();
  if (!item || !item->isSelected()) return;
  // The caption as shown; the legs map a display name to its internal form.
  const std::string station = ToGbk(item->text(0).trimmed());
  if (station.empty()) return;
  if (onChoose) onChoose(station);
}

void TransferWindow::SortJourneyList(int column) {
  if (column < 0 || column >= static_cast<int>(std::size(kJourneyOrders))) return;
  // The same column alternates its direction on every click, and a new column starts ascending.
  // Unlike stations, the column is never cleared.
  sortDescending_ = column == sortColumn_ && !sortDescending_;
  sortColumn_ = column;
  tt::SortJourneys(journeys_, kJourneyOrders[column], sortDescending_);
  FillJourneys();
}

void TransferWindow::ChooseJourney() {
  QTreeWidgetItem* item = journeyList_->currentItem();
  if (!item || !item->isSelected()) return;
  const QString key = item->data(0, Qt::UserRole).toString();
  // The first journey with the row's key is reported.
  for (const tt::Journey& j : journeys_)
    if (JourneyKey(j) == key) {
      if (onChooseJourney) onChooseJourney(j);
      return;
    }
}

void TransferWindow::Confirm() {
  QTreeWidget* list = JourneysShown() ? journeyList_ : stationList_;
  QTreeWidgetItem* item = list->currentItem();
  // With no selected row, Confirm does nothing and the window stays open.
  if (!item || !item->isSelected()) return;
  // The callback runs before accept(), so the caller's grid is updated before exec returns.
  if (JourneysShown()) ChooseJourney();
  else ChooseStation();
  accept();
}

void ConnectJourneyPlanner(TransferWindow& window, AppContext& ctx, const std::string& from, const std::string& to,
                           const std::string& monthDay, std::function<void(int rows)> shown) {
  // The planner's view of the timetable is built on first use; the
  // timetable does not change once loaded.
  if (!ctx.planner || ctx.planner->Events().TrainCount() != ctx.db.TrainsToScan())
    ctx.planner = std::make_unique<tt::JourneyPlanner>(ctx.db);
  tt::PlanOptions base;
  // The travel day is computed once and copied into every planner call through `base`.
  base.calendar.travelDay = tt::TravelDayOf(ctx.db.baseDate, monthDay);
  // The closure keeps this raw pointer, so ctx.planner must keep this planner for as long as the
  // window can replan.
  tt::JourneyPlanner* planner = ctx.planner.get();
  window.SetPlanner(
      ctx.db,
      [planner, base, from, to](int minChange, int cityChange) {
        tt::PlanOptions o = base;
        o.minChange = minChange;
        o.cityChange = cityChange;
        return planner->Day(from, to, o);
      },
      ReadMinutes(*ctx.settings, kMinChangeSetting, tt::kDefaultMinChange, 240),
      ReadMinutes(*ctx.settings, kCityChangeSetting, tt::kDefaultCityChange, 600));
  window.SetTravelDay(FromGbk(monthDay));
  // ctx is captured by reference, so the context must outlive the window's callbacks.
  window.onChangeTimes = [&ctx](int minChange, int cityChange) {
    WriteSetting(*ctx.settings, kMinChangeSetting, std::to_string(minChange));
    WriteSetting(*ctx.settings, kCityChangeSetting, std::to_string(cityChange));
  };
  window.onChooseJourney = [&ctx, shown = std::move(shown)](const tt::Journey& journey) {
    // The chosen journey's legs replace the current rows; their number goes to `shown`, which may
    // be empty.
    const int rows = tt::WriteJourneyLegs(ctx.db, ctx.results, ctx.stops, journey);
    if (shown) shown(rows);
  };
}
