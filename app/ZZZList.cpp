/*
 * The transfer dialog keeps two lists, the change stations and the planned journeys, in the same
 * spot and shows one at a time through the two checkable buttons. SetCandidates converts the
 * station names to display names, sorts the stations by total time and fills the station list.
 * SetPlanner asks the planner callback once with the spin box times and fills the journey list. A
 * spin box change runs the planner again, keeps the chosen sort order and reports the times
 * through onChangeTimes. Clicks and 确 定 pass the chosen station or journey to onChoose or
 * onChooseJourney, and each refill restores the previous selection by a key. ConnectJourneyPlanner
 * connects the planner, the change-time settings and the output of the chosen journey to an
 * AppContext.
 */
#include "ZZZList.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

#include "AppContext.h"
#include "TextCodec.h"
#include "timetable/records.h"
#include "timetable/stations.h"

namespace {

// The same colour as the background in the lists' stylesheet, so the window and the lists look
// like one surface.
const QColor kBackground(254, 249, 233);
const QString kStationsTitle = QStringLiteral("请选择中转站：       ↓↓↓ 点击标题栏,可以根据各种条件进行排序. ↓↓↓");
const QString kJourneysTitle = QStringLiteral("请选择换乘方案：     ↓↓↓ 点击出发、到达、总历时、换乘,可以排序. ↓↓↓");

struct Column {
  const char16_t* caption;
  int width;
};
// Column i shows c.texts[i] of a candidate, so this order must match the candidate's text fields;
// the constructor takes captions and widths from it by the same index.
constexpr Column kColumns[tt::kTransferFields] = {
    {u"中转站", 80},     {u"中转前里程", 78}, {u"中转后里程", 78}, {u"总里程", 52},  {u"中转前历时", 78},
    {u"中转后历时", 78}, {u"总历时", 60},     {u"发站车数", 68},   {u"到站车数", 68},
};

// The journeys' columns; the first four sort.
enum JourneyColumn { kJourneyDepart, kJourneyArrive, kJourneyMinutes, kJourneyChanges, kJourneyKm, kJourneyFare, kJourneyLegs };
// This order must match JourneyColumn and the order in which FillJourneys appends the row texts.
constexpr Column kJourneyColumns[] = {
    {u"出发", 70}, {u"到达", 70}, {u"总历时", 62}, {u"换乘", 48}, {u"里程", 56}, {u"参考票价", 66}, {u"行程", 280},
};
// Indexed by the header column. Because there are only four entries, LstV_FAColumnClick ignores
// clicks on 里程, 参考票价 and 行程.
constexpr tt::JourneyOrder kJourneyOrders[] = {tt::JourneyOrder::kDeparture, tt::JourneyOrder::kArrival,
                                               tt::JourneyOrder::kMinutes, tt::JourneyOrder::kChanges};

// The settings read by ReadMinutes and written by onChangeTimes in ConnectJourneyPlanner.
const char* const kMinChangeSetting = "PlanMinChange";
const char* const kCityChangeSetting = "PlanCityChange";

// "hh:mm", "+N" on a later day.
QString TimeText(int minutes) {
  // tt::PlanDay splits the minutes into a day and tt::PlanClock gives the clock. Day 0 gets no
  // suffix, and day 1 appends "+1" after the clock text.
  const int day = tt::PlanDay(minutes);
  return QString::fromStdString(tt::PlanClock(minutes)) + (day > 0 ? QStringLiteral("+") + QString::number(day) : QString());
}

// A journey's key in its list: one journey per departure, arrival and
// number of changes.
QString JourneyKey(const tt::Journey& j) {
  // For example depart 480, arrive 900 and one change give "480/900/1". Journeys that agree in all
  // three values share a key, so a lookup by key finds the first of them.
  return QString::number(j.depart) + QLatin1Char('/') + QString::number(j.arrive) + QLatin1Char('/') +
         QString::number(j.changes);
}

// A leg with train < 0 is a change between two stations and reads "换乘 A→B". Any other train value
// indexes db.trains and puts the train's number before the two stations. The legs are joined with
// a full-width comma.
QString LegsText(const tt::TimetableDb& db, const tt::Journey& j) {
  QStringList parts;
  for (const tt::JourneyLeg& l : j.legs) {
    const QString from = FromGbk(tt::DisplayStationName(l.from));
    const QString to = FromGbk(tt::DisplayStationName(l.to));
    if (l.train < 0)
      parts << QStringLiteral("换乘 %1→%2").arg(from, to);
    else
      parts << QStringLiteral("%1 %2→%3").arg(FromGbk(db.trains[static_cast<std::size_t>(l.train)].number), from, to);
  }
  return parts.join(QStringLiteral("，"));
}

// A missing setting, text that ReadDigits rejects or a value above `high` gives the fallback. The
// callers pass the spin boxes' upper bounds, so a read value never exceeds the spin box range.
int ReadMinutes(SettingsBackend& store, const char* name, int fallback, int high) {
  const auto v = store.Read(name);
  if (!v) return fallback;
  const auto n = tt::ReadDigits(*v);
  return n && *n <= high ? *n : fallback;
}

// Both lists get the same geometry, so only the one ShowJourneys leaves visible can be seen.
// Sorting by the widget is off because the header handlers sort the data vectors and refill the
// list.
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
  // An empty key means nothing was selected before the refill. The scan selects the first matching
  // row only.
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

QString SelectedKey(QTreeWidget* list, bool byData) {
  QTreeWidgetItem* item = list->currentItem();
  // A current item that is not selected counts as no selection and gives an empty key.
  if (!item || !item->isSelected()) return {};
  return byData ? item->data(0, Qt::UserRole).toString() : item->text(0);
}

}  // namespace

TFrm_ZZZList::TFrm_ZZZList(QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, 24),
      list_(MakeList(this, "LstV_ZZZ")),
      plans_(MakeList(this, "LstV_FA")),
      title_(new QLabel(this)),
      lblResult_(new QLabel(this)),
      btnOK_(new QPushButton(QStringLiteral("确 定"), this)),
      btnCancel_(new QPushButton(QStringLiteral("取 消"), this)),
      btnStations_(new QPushButton(QStringLiteral("中转站"), this)),
      btnPlans_(new QPushButton(QStringLiteral("换乘方案"), this)),
      lblChange_(new QLabel(QStringLiteral("同站换乘≥"), this)),
      spChange_(new QSpinBox(this)),
      lblCityChange_(new QLabel(QStringLiteral("同城换乘≥"), this)),
      spCityChange_(new QSpinBox(this)) {
  setObjectName(QStringLiteral("Frm_ZZZList"));
  setWindowTitle(QStringLiteral("中转站"));
  setModal(true);
  resize(697, 396);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  title_->setObjectName(QStringLiteral("Label2"));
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
  close->setObjectName(QStringLiteral("Img_Close"));
  close->setFlat(true);
  close->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
  // 697 is the window width, so the close button's x is 671, flush with the right edge.
  close->setGeometry(697 - 26, 0, 26, kTitleHeight);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  list_->setColumnCount(static_cast<int>(tt::kTransferFields));
  QStringList captions;
  for (const Column& c : kColumns) captions << QString::fromUtf16(c.caption);
  list_->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(tt::kTransferFields); ++i) list_->setColumnWidth(i, kColumns[i].width);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { LstV_ZZZColumnClick(c); });
  connect(list_, &QTreeWidget::itemClicked, this, [this] { LstV_ZZZClick(); });
  // A double click closes the dialog with reject. Only 确 定 ends the dialog with accept.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { reject(); });

  QStringList journeyCaptions;
  for (const Column& c : kJourneyColumns) journeyCaptions << QString::fromUtf16(c.caption);
  plans_->setColumnCount(static_cast<int>(std::size(kJourneyColumns)));
  plans_->setHeaderLabels(journeyCaptions);
  for (int i = 0; i < static_cast<int>(std::size(kJourneyColumns)); ++i) plans_->setColumnWidth(i, kJourneyColumns[i].width);
  connect(plans_->header(), &QHeaderView::sectionClicked, this, [this](int c) { LstV_FAColumnClick(c); });
  connect(plans_, &QTreeWidget::itemClicked, this, [this] { LstV_FAClick(); });
  connect(plans_, &QTreeWidget::itemDoubleClicked, this, [this] { reject(); });
  // The window opens on the station view; JourneysShown reads this hidden state.
  plans_->hide();

  // The two views, side by side at the bottom left.
  btnStations_->setObjectName(QStringLiteral("Btn_ZZZ"));
  btnPlans_->setObjectName(QStringLiteral("Btn_FA"));
  btnStations_->setGeometry(16, 334, 70, 25);
  btnPlans_->setGeometry(90, 334, 96, 25);
  // A QButtonGroup is exclusive by default, so the two checkable buttons act as tabs. ShowJourneys
  // also sets both check states for calls from code.
  auto* views = new QButtonGroup(this);
  for (QPushButton* b : {btnStations_, btnPlans_}) {
    b->setCheckable(true);
    b->setAutoDefault(false);
    views->addButton(b);
  }
  btnStations_->setChecked(true);
  connect(btnStations_, &QPushButton::clicked, this, [this] { ShowJourneys(false); });
  connect(btnPlans_, &QPushButton::clicked, this, [this] { ShowJourneys(true); });

  // The change times of the journeys, shown with them.
  lblChange_->setGeometry(196, 336, 66, 20);
  spChange_->setObjectName(QStringLiteral("Sp_HC"));
  spChange_->setGeometry(262, 334, 64, 25);
  lblCityChange_->setGeometry(334, 336, 66, 20);
  spCityChange_->setObjectName(QStringLiteral("Sp_TC"));
  spCityChange_->setGeometry(400, 334, 70, 25);
  // These upper bounds match the limits that ConnectJourneyPlanner passes to ReadMinutes.
  spChange_->setRange(0, 240);
  spCityChange_->setRange(0, 600);
  for (QSpinBox* sp : {spChange_, spCityChange_}) {
    sp->setSuffix(QStringLiteral("分"));
    // With keyboard tracking off, typing does not emit valueChanged on each keystroke. The planner
    // therefore runs once per finished entry or arrow step, not once per digit.
    sp->setKeyboardTracking(false);
    connect(sp, &QSpinBox::valueChanged, this, [this] { Replan(); });
  }
  for (QWidget* w : {static_cast<QWidget*>(lblChange_), static_cast<QWidget*>(spChange_),
                     static_cast<QWidget*>(lblCityChange_), static_cast<QWidget*>(spCityChange_)})
    w->hide();

  btnOK_->setObjectName(QStringLiteral("Btn_OK"));
  btnCancel_->setObjectName(QStringLiteral("Btn_Cancel"));
  // From the right: 16 px margin, Cancel at x 601, a 10 px gap and 确 定 at x 511, both 80 px wide.
  btnOK_->setGeometry(697 - 16 - 2 * 80 - 10, 334, 80, 25);
  btnCancel_->setGeometry(697 - 16 - 80, 334, 80, 25);
  btnOK_->setAutoDefault(false);
  btnCancel_->setAutoDefault(false);
  connect(btnOK_, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  lblResult_->setObjectName(QStringLiteral("Lbl_Result"));
  // At y 374, in the bottom strip of the 396 px tall window.
  lblResult_->setGeometry(16, 396 - 22, 150, 20);
  lblResult_->setStyleSheet(QStringLiteral("color: white;"));
  auto* notice = new QLabel(QStringLiteral("中转换乘牵涉因素众多,不能简单的通过计算解决.请考虑各种因素,做出综合判断."), this);
  notice->setObjectName(QStringLiteral("Label1"));
  notice->setGeometry(170, 396 - 22, 520, 20);
  notice->setStyleSheet(QStringLiteral("color: white;"));
}

void TFrm_ZZZList::SetCandidates(std::vector<tt::TransferCandidate> candidates) {
  candidates_ = std::move(candidates);
  // The list shows, sorts and hands on the stations by the names users know.
  for (auto& c : candidates_) c.texts[tt::kTransferStation] = tt::DisplayStationName(c.texts[tt::kTransferStation]);
  // The list opens sorted by the total time; the remembered column stays.
  tt::SortTransferCandidates(candidates_, tt::kTransferTimeTotal, false);
  Fill();
  ShowCount();
}

void TFrm_ZZZList::Fill() {
  // The key is taken before clear(), because clear() deletes the items.
  const QString selected = SelectedKey(list_, false);
  list_->clear();
  for (const auto& c : candidates_) {
    QStringList texts;
    for (const std::string& t : c.texts) texts << FromGbk(t);
    auto* item = new QTreeWidgetItem(list_, texts);
    // Columns 1 and up hold numbers and are right-aligned; the station name in column 0 stays
    // left-aligned.
    for (int i = 1; i < static_cast<int>(tt::kTransferFields); ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
  }
  Reselect(list_, selected, false);
}

void TFrm_ZZZList::SetPlanner(const tt::TimetableDb& db, Planner plan, int minChange, int cityChange) {
  db_ = &db;
  plan_ = std::move(plan);
  // Without blocking, each setValue would emit valueChanged and start Replan, which runs the
  // planner and writes the times back through onChangeTimes. setValue clamps to the range, so the
  // planner below receives the clamped values.
  for (QSpinBox* sp : {spChange_, spCityChange_}) sp->blockSignals(true);
  spChange_->setValue(minChange);
  spCityChange_->setValue(cityChange);
  for (QSpinBox* sp : {spChange_, spCityChange_}) sp->blockSignals(false);
  journeys_ = plan_ ? plan_(spChange_->value(), spCityChange_->value()) : std::vector<tt::Journey>{};
  // Resets to the planner's order. sortDescending_ is not reset, but the next header click
  // compares the column with -1 and sorts ascending.
  sortColumn_ = -1;
  FillJourneys();
  ShowCount();
}

void TFrm_ZZZList::Replan() {
  // Before SetPlanner, a spin box change neither plans nor writes any settings.
  if (!plan_) return;
  journeys_ = plan_(spChange_->value(), spCityChange_->value());
  // The new answer keeps the order the user chose.
  if (sortColumn_ >= 0) tt::SortJourneys(journeys_, kJourneyOrders[sortColumn_], sortDescending_);
  FillJourneys();
  ShowCount();
  if (onChangeTimes) onChangeTimes(spChange_->value(), spCityChange_->value());
}

void TFrm_ZZZList::FillJourneys() {
  const QString selected = SelectedKey(plans_, true);
  plans_->clear();
  for (const tt::Journey& j : journeys_) {
    // Without a db, or without a fare from JourneyFareCents, the fare column shows "-".
    const auto fare = db_ ? tt::JourneyFareCents(*db_, j) : std::nullopt;
    QStringList texts;
    texts << TimeText(j.depart) << TimeText(j.arrive) << QString::fromStdString(tt::PlanDuration(j.Minutes()))
          << (j.changes == 0 ? QStringLiteral("直达") : QString::number(j.changes) + QStringLiteral("次"))
          << QString::number(j.km) << (fare ? QString::fromStdString(tt::FareText(*fare)) : QStringLiteral("-"))
          << (db_ ? LegsText(*db_, j) : QString());
    auto* item = new QTreeWidgetItem(plans_, texts);
    // The key in column 0's UserRole maps a row back to journeys_ after any re-sort; SelectedKey,
    // Reselect and LstV_FAClick read it.
    item->setData(0, Qt::UserRole, JourneyKey(j));
    // The legs can be longer than the 280 px column shows, so the tooltip carries the full text.
    item->setToolTip(kJourneyLegs, texts.back());
    // Right-aligns columns 0 to 5; the 行程 text stays left-aligned.
    for (int c = kJourneyDepart; c <= kJourneyFare; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  Reselect(plans_, selected, true);
}

void TFrm_ZZZList::ShowJourneys(bool journeys) {
  list_->setVisible(!journeys);
  plans_->setVisible(journeys);
  btnStations_->setChecked(!journeys);
  btnPlans_->setChecked(journeys);
  for (QWidget* w : {static_cast<QWidget*>(lblChange_), static_cast<QWidget*>(spChange_),
                     static_cast<QWidget*>(lblCityChange_), static_cast<QWidget*>(spCityChange_)})
    w->setVisible(journeys);
  title_->setText(journeys ? kJourneysTitle : kStationsTitle);
  ShowCount();
}

// isHidden reflects the explicit hide/show even before the dialog is shown, whereas isVisible
// stays false until then.
bool TFrm_ZZZList::JourneysShown() const { return !plans_->isHidden(); }

void TFrm_ZZZList::ShowCount() {
  // The button always carries the journey count, while the label counts whichever list is visible.
  btnPlans_->setText(QStringLiteral("换乘方案(") + QString::number(journeys_.size()) + QLatin1Char(')'));
  lblResult_->setText(JourneysShown()
                          ? QStringLiteral("共找到") + QString::number(journeys_.size()) + QStringLiteral("个换乘方案")
                          : QStringLiteral("共找到") + QString::number(candidates_.size()) + QStringLiteral("个中转站"));
}

void TFrm_ZZZList::LstV_ZZZColumnClick(int column) {
  if (column < 0 || column >= static_cast<int>(tt::kTransferFields)) return;
  // lastSorted_ is static, starts at 0 and lasts for the run. Trace: with 0 remembered, a click on
  // 0 sorts descending and sets -1; a second click sorts ascending and sets 0; a click on 3 sorts
  // ascending and sets 3. SetCandidates sorts by total time without changing lastSorted_.
  const bool descending = column == lastSorted_;
  tt::SortTransferCandidates(candidates_, column, descending);
  lastSorted_ = descending ? -1 : column;
  Fill();
}

void TFrm_ZZZList::LstV_ZZZClick() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected()) return;
  // The caption as shown; the legs map a display name to its internal form.
  const std::string station = ToGbk(item->text(0).trimmed());
  // An empty caption passes nothing on.
  if (station.empty()) return;
  if (onChoose) onChoose(station);
}

void TFrm_ZZZList::LstV_FAColumnClick(int column) {
  if (column < 0 || column >= static_cast<int>(std::size(kJourneyOrders))) return;
  // Trace from -1: a click on 2 sorts ascending; clicking 2 again sorts descending, then ascending
  // again. A click on 0 after that sorts ascending.
  sortDescending_ = column == sortColumn_ && !sortDescending_;
  sortColumn_ = column;
  tt::SortJourneys(journeys_, kJourneyOrders[column], sortDescending_);
  FillJourneys();
}

void TFrm_ZZZList::LstV_FAClick() {
  QTreeWidgetItem* item = plans_->currentItem();
  if (!item || !item->isSelected()) return;
  const QString key = item->data(0, Qt::UserRole).toString();
  // The first journey whose key matches is passed on; if no key matches, nothing is passed on.
  for (const tt::Journey& j : journeys_)
    if (JourneyKey(j) == key) {
      if (onChooseJourney) onChooseJourney(j);
      return;
    }
}

void TFrm_ZZZList::Btn_OKClick() {
  QTreeWidget* list = JourneysShown() ? plans_ : list_;
  QTreeWidgetItem* item = list->currentItem();
  // Without a selected row, 确 定 does nothing and the dialog stays open. Otherwise it runs the
  // matching click handler so the choice is passed on, then accepts.
  if (!item || !item->isSelected()) return;
  if (JourneysShown()) LstV_FAClick();
  else LstV_ZZZClick();
  accept();
}

void ConnectJourneyPlanner(TFrm_ZZZList& window, AppContext& ctx, const std::string& from, const std::string& to,
                           const std::string& monthDay, std::function<void(int rows)> shown) {
  // The planner's view of the timetable is built on first use; the
  // timetable does not change once loaded.
  if (!ctx.planner || ctx.planner->Events().TrainCount() != ctx.db.TrainsToScan())
    ctx.planner = std::make_unique<tt::JourneyPlanner>(ctx.db);
  tt::PlanOptions base;
  // The travel day comes from the timetable's base date and the "M.d" strip day.
  base.calendar.travelDay = tt::TravelDayOf(ctx.db.baseDate, monthDay);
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
  // Captures ctx by reference, so ctx must outlive the window.
  window.onChangeTimes = [&ctx](int minChange, int cityChange) {
    WriteSetting(*ctx.settings, kMinChangeSetting, std::to_string(minChange));
    WriteSetting(*ctx.settings, kCityChangeSetting, std::to_string(cityChange));
  };
  window.onChooseJourney = [&ctx, shown = std::move(shown)](const tt::Journey& journey) {
    // WriteJourneyLegs writes the journey's trains into ctx.results and ctx.stops and returns the
    // row count, which `shown` then receives.
    const int rows = tt::WriteJourneyLegs(ctx.db, ctx.results, ctx.stops, journey);
    if (shown) shown(rows);
  };
}
