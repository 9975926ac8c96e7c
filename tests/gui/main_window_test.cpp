/*
 * Checks the main window's layout, input validation, query results, filters, sorting, history,
 * soft keyboard, menus, export and stored settings, mostly by calling its methods directly rather
 * than by typing. init builds a fresh TestContext from the four-train timetable, then a MainWindow
 * on a fixed test screen with a fixed clock. cleanup destroys the window before the context it was
 * built from. Tests read outcomes from the grid model, the result count label, the settings map
 * and the UI calls recorded in tc_->ui (warnings, infos, failures, save and print dialogs). A
 * workflow hook counts and rejects every transfer window, so a query without trains never blocks a
 * test.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <QTemporaryDir>

#include "gui_test_util.h"
#include "output/export.h"
#include "platform/clock.h"
#include "widgets/flat_button.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/result_filter_bar.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/online_modes.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/transfer_window.h"

using testutil::G;

namespace {

// Four trains: two 北京 → 上海 in reverse time order, one starting at 北京西
// that runs only on some days, one the other way round.
const char kTimetable[] = R"(t1
#
2019-10-17
#
北京 BJ
北京西 BJX
北京南 BJN
上海 SH
上海虹桥 SHHQ
天津 TJ
保定 BD
#
K2|快速|Q|天津 06:00 06:00 0 北京 08:00 08:10 137 上海 20:00 20:00 1463|000000000000002
G2|高速动车|Q|北京南 07:00 07:00 0 上海东 12:00 12:00 1318|00001
Z3|直达特快|0110|北京西 05:30 05:30 0 保定 06:30 06:32 146 上海 16:00 16:00 1500|000000000000002
D4|动车组|Q|上海 08:00 08:00 0 北京 18:00 18:00 1463|00002
#
100|200|||553|933|||300|450|500|800|
)";

// Reads the grid model rather than the painted widget, so row and col are model indices; column 0
// holds the train number, with a trailing * for trains that do not run daily.
QString Cell(MainWindow& w, int row, int col) { return w.Results()->GridModel().CellText(row, col); }

// The top of the query groups in the window.
int GroupTop(MainWindow& w) { return w.Panel()->BetweenStationsGroup()->mapTo(&w, QPoint(0, 0)).y(); }

// The entry box that holds the keyboard focus (a combo box's edit counts as the box).
QString FocusedBox() {
  // Walks up from the focused widget through its parents, so the QLineEdit inside a combo box
  // reports the combo box's object name.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    const QString n = w->objectName();
    // Only these four entry boxes count; focus on a button, a radio or a menu gives no match.
    if (n == "fromStationBox" || n == "toStationBox" || n == "trainNumberBox" || n == "stationQueryBox") return n;
  }
  // An empty string means no entry box, or nothing at all, holds the focus; tests compare against
  // a name, so this fails them.
  return QString();
}

}  // namespace

// One test class per window instance: each slot runs between init and cleanup, so no query,
// history or setting carries over from one test to the next.
class MainWindowTest final : public QObject {
  Q_OBJECT

 private:
  // Holds the context the window is built from; it must outlive w_, which is why cleanup resets w_
  // first.
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<MainWindow> w_;
  // Incremented by the transfer-window hook; historyIsNewestFirstWithoutRepeats uses it to see
  // that a query without trains opened the transfer list.
  int transferWindows_ = 0;

  // Drives the station-to-station mode directly: the radio is checked first and the edit texts are
  // set without typing, so no typing list or completion is involved before RunQuery.
  void Query(const QString& from, const QString& to) {
    w_->Panel()->BetweenStationsRadio()->setChecked(true);
    w_->Panel()->FromStationBox()->setEditText(from);
    w_->Panel()->ToStationBox()->setEditText(to);
    w_->Workflow()->RunQuery();
  }

 private slots:
  void init() {
    transferWindows_ = 0;
    // QStandardPaths test mode redirects standard locations to test-specific folders, so settings
    // and files written here do not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // A fixed clock makes "today" predictable; the running-day check in exactMatchAndRunningDay
    // depends on the date the strip starts with.
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(9, 0)); });
    tc_ = std::make_unique<TestContext>(kTimetable);
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    // The first rectangle is the whole screen and the second the available area; maximising uses
    // the available one, which is why smallScreenAndMaximise expects 1280×994.
    w_->SetScreenForTest(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    // An answer without trains opens the transfer list; close it unchosen.
    w_->Workflow()->transferWindowHookForTest = [this](TransferWindow& list) {
      ++transferWindows_;
      QTimer::singleShot(0, &list, &QDialog::reject);
    };
    w_->show();
    // Waiting for the window to be exposed gives real geometry and focus, which the layout and
    // focus checks rely on.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void cleanup() {
    // Window first, then context, so the window never outlives the context it was built from.
    w_.reset();
    tc_.reset();
  }

  void creationLayout() {
    // The default size on the 1280×1024 test screen; smallScreenAndMaximise expects the same size
    // again after restoring from maximised.
    QCOMPARE(w_->size(), QSize(1018, 756));
    QCOMPARE(w_->BrowserStrip()->width(), 987);
    QCOMPARE(w_->BrowserStrip()->height(), 146);
    QCOMPARE(GroupTop(*w_), 476);
    QCOMPARE(w_->Results()->y(), 87);
    QCOMPARE(w_->Results()->MinGridRows(), 17);
    QCOMPARE(w_->Results()->Grid()->RowCount(), 17);
    // Header widths follow the fractions of the lower group's width.
    QCOMPARE(w_->Results()->ColumnHeader(0)->width(), 98);
    QCOMPARE(w_->Results()->ColumnHeader(9)->width(), 45 + 19);
    // The last header ends one pixel inside the 987-pixel strip, so the fractions add up to the
    // whole width less one.
    QCOMPARE(w_->Results()->ColumnHeader(13)->x() + w_->Results()->ColumnHeader(13)->width(), 987 - 1);
    QCOMPARE(w_->Results()->Grid()->ColumnWidth(0), 96);
    QCOMPARE(w_->Results()->Grid()->ColumnWidth(13), w_->Results()->ColumnHeader(13)->width() - 20);
    // The outline cuts the top corners.
    QVERIFY(!w_->mask().contains(QPoint(0, 0)));
    QVERIFY(w_->mask().contains(QPoint(5, 0)));
    QVERIFY(w_->mask().contains(QPoint(0, 755)));
  }

  void smallScreenAndMaximise() {
    // A second window on an 800×600 test screen, laid out by hand after resize, to see the browser
    // strip shrink from 146 to 100 pixels.
    MainWindow small(tc_->ctx);
    small.SetScreenForTest(QRect(0, 0, 800, 600), QRect(0, 0, 800, 570));
    small.resize(790, 568);
    small.LayoutMainWindow();
    QCOMPARE(small.BrowserStrip()->height(), 100);

    w_->ToggleMaximised();
    QVERIFY(w_->Maximised());
    QCOMPARE(w_->size(), QSize(1280, 994));
    // The strip takes 97% of the width, truncated by the cast: 1280 × 0.97 = 1241.6, so 1241.
    QCOMPARE(w_->BrowserStrip()->width(), static_cast<int>(1280 * 0.97));
    const int rows = w_->Results()->MinGridRows();
    // The row count is recomputed from the space between the grid top at 87 and the query groups,
    // less the fixed heights and the date strip, at 20 pixels a row, plus one.
    QCOMPARE(rows, (GroupTop(*w_) - 87 - 19 - 19 - w_->Results()->DateStrip()->height() - 12) / 20 + 1);
    w_->ToggleMaximised();
    QVERIFY(!w_->Maximised());
    // Un-maximising restores the earlier size exactly, not a size recomputed from the screen.
    QCOMPARE(w_->size(), QSize(1018, 756));
  }

  void validationMessagesAndFocus_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("from empty") << "" << "上海" << "【发站】内容不能为空。" << "fromStationBox";
    // A name of only spaces counts as empty, not as unknown.
    QTest::newRow("to empty") << "北京" << " " << "【到站】内容不能为空。" << "toStationBox";
    QTest::newRow("from unknown") << "北" << "上海" << "【发站】站名输入错误。" << "fromStationBox";
    QTest::newRow("to unknown") << "北京" << "上海站" << "【到站】站名输入错误。" << "toStationBox";
    // Names are trimmed before being compared, so " 北京 " repeats 北京; the focus then goes to the
    // to-station box.
    QTest::newRow("same") << "北京" << " 北京 " << "【发站】、【到站】站名重复。" << "toStationBox";
  }

  void validationMessagesAndFocus() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // A good query first, so the last check can see that a failed validation leaves the previous
    // answer in the grid.
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    const QString before = Cell(*w_, 0, 0);
    Query(from, to);
    // Exactly one warning: each invalid case raises only its own message.
    QCOMPARE(tc_->ui->warnings, QStringList{message});
    QCOMPARE(FocusedBox(), focus);
    QCOMPARE(Cell(*w_, 0, 0), before);  // the previous answer stays
  }

  void otherModesValidate() {
    w_->Panel()->TrainNumberRadio()->setChecked(true);
    // An empty train number is checked first; the station query after it adds a second warning,
    // and the order of the two is checked.
    w_->Workflow()->RunQuery();
    w_->Panel()->StationRadio()->setChecked(true);
    w_->Panel()->StationQueryBox()->setEditText(QStringLiteral("南极"));
    w_->Workflow()->RunQuery();
    QCOMPARE(tc_->ui->warnings, (QStringList{QStringLiteral("【车次】内容不能为空。"), QStringLiteral("【站名】输入错误。")}));
  }

  void stationToStationFillsGridInDepartureOrder() {
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    // Three of the four trains; D4 runs from 上海 to 北京 and is not listed.
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：3"));
    // Z3 leaves 北京西 at 05:30, G2 leaves 北京南 at 07:00 and K2 leaves 北京 at 08:10, so departure order
    // gives Z3, G2, K2.
    QCOMPARE(Cell(*w_, 0, 0), QStringLiteral("Z3*"));  // not daily: marked in the offline mode
    QCOMPARE(Cell(*w_, 1, 0), QStringLiteral("G2"));
    QCOMPARE(Cell(*w_, 2, 0), QStringLiteral("K2"));
    QCOMPARE(Cell(*w_, 1, 6), QStringLiteral("上海虹桥"));  // internal name shown as the display name
    QCOMPARE(w_->Results()->GridModel().RowColour(1), QColor(236, 0, 0));  // starts at the boarding station
    QCOMPARE(w_->Results()->GridModel().RowColour(2), QColor(Qt::black));  // K2 passes 北京
    QCOMPARE(w_->Results()->ColumnHeader(5)->text(), QStringLiteral("发时↓"));
    QCOMPARE(w_->Results()->ColumnHeader(5)->Colour(), QColor(141, 198, 254));
    // The grid keeps its 17-row minimum even though only three rows have trains.
    QCOMPARE(w_->Results()->Grid()->RowCount(), 17);
    // The station-pair history is stored under "ZZ" as soon as a query finds trains.
    QCOMPARE(tc_->settings->values["ZZ"], G("北京 上海"));
  }

  void directionButtonReversesTheQueryAndHistory() {
    w_->Panel()->FromStationBox()->setEditText(QStringLiteral("北京"));
    w_->Panel()->ToStationBox()->setEditText(QStringLiteral("上海"));
    // With both names known, reversing swaps them and runs the query at once: only D4 runs 上海 →
    // 北京.
    w_->Panel()->ReverseDirection();
    QCOMPARE(w_->Panel()->DirectionButton()->text(), QStringLiteral("←"));
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));
    QCOMPARE(Cell(*w_, 0, 0), QStringLiteral("D4"));
    QCOMPARE(tc_->settings->values["ZZ"], G("上海 北京"));
    // An unknown from-station only moves the focus.
    w_->Panel()->FromStationBox()->setEditText(QStringLiteral("X"));
    // The arrow still flips back even though the from-station is unknown, and no warning is
    // raised.
    w_->Panel()->ReverseDirection();
    QCOMPARE(w_->Panel()->DirectionButton()->text(), QStringLiteral("→"));
    QVERIFY(tc_->ui->warnings.isEmpty());
  }

  void historyIsNewestFirstWithoutRepeats() {
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    Query(QStringLiteral("天津"), QStringLiteral("上海"));
    QCOMPARE(tc_->settings->values["ZZ"], G("天津 上海 北京 上海"));
    // K2 passes 天津 but not 保定, and Z3 stops at 保定 but starts at 北京西, so no train joins them.
    Query(QStringLiteral("天津"), QStringLiteral("保定"));  // no train: not recorded
    QCOMPARE(tc_->settings->values["ZZ"], G("天津 上海 北京 上海"));
    QCOMPARE(transferWindows_, 1);  // the transfer list opened for it
    // Asked again, a journey moves to the front, in either direction.
    for (int i = 0; i < 3; ++i) Query(QStringLiteral("北京"), QStringLiteral("上海"));
    QCOMPARE(tc_->settings->values["ZZ"], G("北京 上海 天津 上海"));
    Query(QStringLiteral("上海"), QStringLiteral("北京"));
    QCOMPARE(tc_->settings->values["ZZ"], G("上海 北京 天津 上海"));
    // The window's in-memory settings hold the same history as the stored value.
    QCOMPARE(w_->Settings().stationPairHistory, G("上海 北京 天津 上海"));
  }

  void filters_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("trains");
    QTest::newRow("全部") << 0 << QStringList{"Z3*", "G2", "K2"};
    // K2 is left out because it starts at 天津, which does not begin with 北京.
    QTest::newRow("始发") << 1 << QStringList{"Z3*", "G2"};  // 北京西 and 北京南 begin with 北京
    // G2 ends at 上海东, shown as 上海虹桥, which begins with 上海.
    QTest::newRow("终到") << 2 << QStringList{"Z3*", "G2", "K2"};
    QTest::newRow("始发终到") << 3 << QStringList{"Z3*", "G2"};
    QTest::newRow("过路车") << 4 << QStringList{};
    QTest::newRow("动车") << 5 << QStringList{};
    QTest::newRow("高铁") << 6 << QStringList{"G2"};
    QTest::newRow("DG车") << 7 << QStringList{"G2"};
    QTest::newRow("Z车") << 8 << QStringList{"Z3*"};
    QTest::newRow("TK") << 9 << QStringList{"K2"};
  }

  void filters() {
    QFETCH(int, button);
    QFETCH(QStringList, trains);
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    w_->Filters()->FilterButton(button)->click();
    QStringList shown;
    // Only the first three rows can hold a train, since the unfiltered answer has three.
    for (int r = 0; r < 3; ++r)
      if (!Cell(*w_, r, 0).isEmpty()) shown << Cell(*w_, r, 0);
    QCOMPARE(shown, trains);
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：%1").arg(trains.size()));
    // The next query is back on "全部".
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    QVERIFY(w_->Filters()->FilterButton(0)->isChecked());
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：3"));
  }

  void exactMatchAndRunningDay() {
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    w_->Filters()->ExactMatchCheck()->click();
    // Exact matching keeps K2 alone, since Z3 and G2 board at 北京西 and 北京南.
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));  // only K2 boards at 北京 itself
    QCOMPARE(Cell(*w_, 0, 0), QStringLiteral("K2"));
    w_->Filters()->ExactMatchCheck()->click();
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：3"));

    // Z3 runs on 10.18 and 10.19 only; the date text starts as today (10.17).
    w_->Results()->AllDaysCheck()->click();
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：2"));
    w_->Results()->DateStrip()->SetSelectedDateText(QStringLiteral("10.18"));
    // The new date text is applied by calling ApplyResultFilter by hand after setting it.
    w_->Workflow()->ApplyResultFilter(false);
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：3"));
  }

  void sortButtons() {
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    // Distances: Z3 is listed as 1354 km, K2 runs 1463 − 137 = 1326 km from 北京, and G2 runs 1318
    // km.
    w_->Results()->ColumnHeader(8)->click();  // 里程: first click descending
    QCOMPARE(w_->Results()->ColumnHeader(8)->text(), QStringLiteral("里程↑"));
    QCOMPARE(w_->Results()->ColumnHeader(8)->Colour(), QColor(141, 198, 254));
    QCOMPARE(w_->Results()->ColumnHeader(5)->text(), QStringLiteral("发时"));
    QCOMPARE(w_->Results()->ColumnHeader(5)->Colour(), QColor(242, 242, 249));
    QCOMPARE(Cell(*w_, 0, 0), QStringLiteral("Z3*"));  // 1354 km from 北京西
    // A second click on the same header reverses the order, putting G2 with the shortest distance
    // first.
    w_->Results()->ColumnHeader(8)->click();
    QCOMPARE(w_->Results()->ColumnHeader(8)->text(), QStringLiteral("里程↓"));
    QCOMPARE(Cell(*w_, 0, 0), QStringLiteral("G2"));  // 1318 km
    // A fare column sorts by setting the arrow on the price group's button, while its own header
    // keeps its plain name.
    w_->Results()->ColumnHeader(10)->click();  // fares share one flag on the price group header
    QCOMPARE(w_->Results()->OfflineFaresButton()->text(), QStringLiteral("参考票价↑"));
    QCOMPARE(w_->Results()->ColumnHeader(10)->text(), QStringLiteral("硬座"));
  }

  void matchStationsListsAndPads() {
    StationBox* box = w_->Panel()->FromStationBox();
    // Three stations match; the list is padded with "\n" entries to a fixed length of ten.
    box->MatchStations(QStringLiteral("BJ"));
    QStringList e = box->Entries();
    QCOMPARE(e.size(), 10);
    QCOMPARE(e.mid(0, 3), (QStringList{"北京", "北京西", "北京南"}));
    QCOMPARE(e[3], QStringLiteral("\n"));
    // No match, like an empty query, gives ten padding entries and no station.
    box->MatchStations(QStringLiteral("BJXXXX"));
    QCOMPARE(box->Entries(), QStringList(10, QStringLiteral("\n")));
    box->MatchStations(QString());
    QCOMPARE(box->Entries(), QStringList(10, QStringLiteral("\n")));
  }

  void typingPicksAStationAndEnterMovesOn() {
    w_->activateWindow();
    w_->Panel()->FromStationBox()->setFocus();
    QTest::keyClicks(w_->Panel()->FromStationBox()->lineEdit(), "bj");
    QVERIFY(w_->Panel()->FromStationBox()->TypingListVisible());
    QCOMPARE(w_->Panel()->FromStationBox()->Entries().first(), QStringLiteral("北京"));
    // The first Down enters the list on 北京 and the second moves to 北京西, which Return then takes.
    QTest::keyClick(w_->Panel()->FromStationBox()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(w_->Panel()->FromStationBox()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(w_->Panel()->FromStationBox()->lineEdit(), Qt::Key_Return);
    QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("北京西"));
    QVERIFY(!w_->Panel()->FromStationBox()->TypingListVisible());
    // QTRY_ polls, since the focus may move after the key event has returned.
    QTRY_COMPARE(FocusedBox(), QStringLiteral("toStationBox"));
    // Enter in the to-station runs the query and returns to the from-station.
    w_->Panel()->ToStationBox()->setEditText(QStringLiteral("上海"));
    QTest::keyClick(w_->Panel()->ToStationBox()->lineEdit(), Qt::Key_Return);
    // From 北京西 only Z3 reaches 上海.
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));
    QTRY_COMPARE(FocusedBox(), QStringLiteral("fromStationBox"));
  }

  void softKeyboard() {
    w_->SetSoftKeyboard(true);
    // Turning the keyboard on writes "1" under "SoftKeyboard" at once.
    QCOMPARE(tc_->settings->values["SoftKeyboard"], std::string("1"));
    w_->Panel()->EnterBox(w_->Panel()->TrainNumberBox());
    QVERIFY(w_->Keyboard()->isVisible());
    QVERIFY(w_->Panel()->TrainNumberRadio()->isChecked());
    w_->Keyboard()->Key(QStringLiteral("1"))->click();
    w_->Keyboard()->Key(QStringLiteral("2"))->click();
    // "<" deletes the last character: "12" becomes "1".
    w_->Keyboard()->Key(QStringLiteral("<"))->click();
    QCOMPARE(w_->Panel()->TrainNumberBox()->text(), QStringLiteral("1"));

    w_->Panel()->EnterBox(w_->Panel()->StationQueryBox());
    QVERIFY(w_->Panel()->StationRadio()->isChecked());
    // For the station box, the keyboard sits 400 plus a 10-pixel margin in from the window's right
    // edge.
    QCOMPARE(w_->Keyboard()->x(), w_->width() - 400 - 10);
    w_->Keyboard()->Key(QStringLiteral("B"))->click();
    w_->Keyboard()->Key(QStringLiteral("J"))->click();
    QListWidget* list = w_->Keyboard()->StationList();
    QCOMPARE(list->count(), 3);
    list->setCurrentRow(1);
    // itemClicked is emitted directly, as a click on the item would emit it, after the row is made
    // current.
    emit list->itemClicked(list->item(1));
    QCOMPARE(w_->Panel()->StationQueryBox()->currentText(), QStringLiteral("北京西"));

    w_->Keyboard()->Key(QStringLiteral("禁用软键盘"))->click();
    QVERIFY(!w_->Keyboard()->isVisible());
    QCOMPARE(tc_->settings->values["SoftKeyboard"], std::string("0"));
  }

  void groupBoxClicksSelectTheirMode() {
    // Clicks at (5, 40) fall inside each group box, away from its radio, to show that a click
    // anywhere in the group selects its mode.
    QTest::mouseClick(w_->findChild<QGroupBox*>("trainNumberGroup"), Qt::LeftButton, {}, QPoint(5, 40));
    QVERIFY(w_->Panel()->TrainNumberRadio()->isChecked());
    QCOMPARE(w_->Panel()->EntryTarget(), static_cast<QWidget*>(w_->Panel()->TrainNumberBox()));
    QTest::mouseClick(w_->findChild<QGroupBox*>("stationGroup"), Qt::LeftButton, {}, QPoint(5, 40));
    QVERIFY(w_->Panel()->StationRadio()->isChecked());
    QTest::mouseClick(w_->Panel()->BetweenStationsGroup(), Qt::LeftButton, {}, QPoint(5, 40));
    QVERIFY(w_->Panel()->BetweenStationsRadio()->isChecked());
    QCOMPARE(w_->Panel()->EntryTarget(), static_cast<QWidget*>(w_->Panel()->FromStationBox()));
  }

  void trainNumberEntryFilters() {
    w_->Panel()->TrainNumberBox()->setFocus();
    QTest::keyClicks(w_->Panel()->TrainNumberBox(), QStringLiteral("g1 2"));
    // Letters are upper-cased and the space is dropped as it is typed.
    QCOMPARE(w_->Panel()->TrainNumberBox()->text(), QStringLiteral("G12"));
  }

  void functionKeysJumpToBoxes() {
    w_->Panel()->TrainNumberBox()->setText(QStringLiteral("K2"));
    // F3 is sent to the from-station box; the focus moves to the train number box with its text
    // selected, so typing replaces it.
    QTest::keyClick(w_->Panel()->FromStationBox(), Qt::Key_F3);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->Panel()->TrainNumberBox()));
    QVERIFY(w_->Panel()->TrainNumberBox()->hasSelectedText());
  }

  void trainNumberAndStationQueries() {
    w_->Panel()->TrainNumberRadio()->setChecked(true);
    // A lower-case number still finds K2 and is stored upper-cased under "CC".
    w_->Panel()->TrainNumberBox()->setText(QStringLiteral("k2"));
    w_->Workflow()->RunQuery();
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));
    QCOMPARE(tc_->settings->values["CC"], std::string("K2"));
    w_->Panel()->StationRadio()->setChecked(true);
    w_->Panel()->StationQueryBox()->setEditText(QStringLiteral("上海"));
    w_->Workflow()->RunQuery();
    // All four trains of the timetable stop at a station whose name matches 上海.
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：4"));
    QCOMPARE(w_->Workflow()->QueryFromStation(), G("上海"));
  }

  void menuChoicesAreStored() {
    // The defaults with empty settings: single click, soft keyboard off.
    QVERIFY(w_->MenuActions().singleClick->isChecked());
    QVERIFY(!w_->MenuActions().doubleClick->isChecked());
    QVERIFY(w_->MenuActions().softKeyboardOff->isChecked());
    w_->MenuActions().doubleClick->trigger();
    QCOMPARE(tc_->settings->values["Click"], std::string("1"));
    QVERIFY(w_->MenuActions().doubleClick->isChecked());
    QVERIFY(!w_->MenuActions().singleClick->isChecked());
    w_->MenuActions().softKeyboardOn->trigger();
    QCOMPARE(tc_->settings->values["SoftKeyboard"], std::string("1"));
    QVERIFY(w_->MenuActions().softKeyboardOn->isChecked());

    // Any click mode but "0" shows the double-click check.
    tc_->settings->values["Click"] = "2";
    // A new window reads the stored "2" at show; only "0" selects single click.
    MainWindow again(tc_->ctx);
    again.show();
    QVERIFY(again.MenuActions().doubleClick->isChecked());
  }

  void clearingTheHistory() {
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    w_->MenuActions().clearHistory->trigger();
    // Clearing leaves the three history keys stored as empty strings rather than removing them.
    for (const char* name : {"ZZ", "CC", "CZ"}) {
      QVERIFY(tc_->settings->values.count(name));
      QCOMPARE(tc_->settings->values[name], std::string());
    }
    QVERIFY(w_->Settings().stationPairHistory.empty());
  }

  void shortcutsWriteDesktopEntries() {
    QTemporaryDir desk, menu;
    // Test folders replace the desktop and menu locations; the menu folder's "apps" part does not
    // exist yet and has to be made.
    w_->SetShortcutFoldersForTest(desk.path(), menu.path() + "/apps");
    w_->MenuActions().desktopShortcut->trigger();
    w_->MenuActions().startMenuShortcut->trigger();
    QCOMPARE(tc_->ui->infos, (QStringList{"快捷方式|在桌面创建快捷方式成功  ", "快捷方式|在开始菜单中创建快捷方式成功  "}));
    QFile f(desk.path() + "/Velto时刻表.desktop");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("Name=Velto时刻表\n"));
    // The Exec path is quoted, so an application path with spaces still starts.
    QVERIFY(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
    QVERIFY(text.contains("Path=" + QCoreApplication::applicationDirPath() + "\n"));
    QVERIFY(QFile::exists(menu.path() + "/apps/Velto时刻表.desktop"));

    // A folder that cannot be made fails the handler without the success message.
    tc_->ui->infos.clear();
    // A folder under /proc cannot be created, so the handler reports one failure and no success
    // message.
    w_->SetShortcutFoldersForTest("/proc/no/such/folder", QString());
    w_->MenuActions().desktopShortcut->trigger();
    QVERIFY(tc_->ui->infos.isEmpty());
    QCOMPARE(tc_->ui->failures.size(), 1);
  }

  void startUpAnimationOfThePriceModes() {
    MainWindow w(tc_->ctx);
    const QColor idle(0xFF, 0xE6, 0xBF);
    // Each call advances the start-up animation by one tick, lighting the price mode buttons one
    // after another and changing the seat headers.
    w.Results()->AnimatePriceModes();  // tick 0: offline lit, seat headers for multiple units
    QCOMPARE(w.Results()->OfflineFaresButton()->Colour(), QColor(59, 139, 212));
    QCOMPARE(w.Results()->OnlineTicketsButton()->Colour(), idle);
    QCOMPARE(w.Results()->ColumnHeader(10)->text(), QStringLiteral("二等"));
    w.Results()->AnimatePriceModes();  // tick 1: online tickets lit
    QCOMPARE(w.Results()->OnlineTicketsButton()->Colour(), QColor(103, 165, 75));
    QCOMPARE(w.Results()->OfflineFaresButton()->TextColour(), QColor(Qt::black));
    QCOMPARE(w.Results()->ColumnHeader(11)->text(), QStringLiteral("软座"));
    // After ticks 2 to 8 all three buttons stay lit and the headers are back to the seat classes
    // of ordinary trains.
    for (int i = 2; i <= 8; ++i) w.Results()->AnimatePriceModes();
    QCOMPARE(w.Results()->OfflineFaresButton()->Colour(), QColor(59, 139, 212));
    QCOMPARE(w.Results()->OnlineTicketsButton()->Colour(), QColor(103, 165, 75));
    QCOMPARE(w.Results()->OnlineFaresButton()->Colour(), QColor(255, 124, 91));
    QCOMPARE(w.Results()->ColumnHeader(10)->text(), QStringLiteral("硬座"));
  }

  void onlineTicketsModeChangesHeadersAndSorting() {
    w_->Online()->ShowOnlineTickets();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OnlineTickets);
    QCOMPARE(w_->Results()->ColumnHeader(12)->text(), QStringLiteral("硬卧"));
    QCOMPARE(w_->Results()->ColumnHeader(10)->Colour(), QColor(103, 165, 75));
    // Running days cannot be limited in the online tickets mode, so the check is disabled.
    QVERIFY(!w_->Results()->AllDaysCheck()->isEnabled());
    w_->Results()->ColumnHeader(10)->click();  // no sort in this mode
    QCOMPARE(w_->Results()->OfflineFaresButton()->text(), QStringLiteral("离线票价"));
    // Column 12 still sorts in this mode, setting the shared arrow on the offline fares button.
    w_->Results()->ColumnHeader(12)->click();
    QCOMPARE(w_->Results()->OfflineFaresButton()->text(), QStringLiteral("参考票价↑"));
    w_->Online()->ShowOfflineFares();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OfflineFares);
    QCOMPARE(w_->Results()->ColumnHeader(13)->text(), QStringLiteral("软卧下"));
    QVERIFY(w_->Results()->AllDaysCheck()->isEnabled());
  }

  void exportThroughTheMenu() {
    QVERIFY(!tt::ResultPresent(tc_->ctx.results));
    // The signal is emitted by hand, so the menu recomputes which actions are enabled without
    // being opened.
    emit w_->AdvancedMenu()->aboutToShow();
    QVERIFY(!w_->MenuActions().exportInfo->isEnabled());
    QVERIFY(!w_->MenuActions().print->isEnabled());
    Query(QStringLiteral("北京"), QStringLiteral("上海"));
    emit w_->AdvancedMenu()->aboutToShow();
    QVERIFY(w_->MenuActions().exportInfo->isEnabled());

    QTemporaryDir dir;
    // The recorded save dialog returns this path as the user's choice.
    tc_->ui->saveAs = dir.path() + "/北京-上海.csv";
    w_->MenuActions().exportCsv->trigger();
    QCOMPARE(tc_->ui->saveDialogs.size(), 1);
    // The proposed name, 北京-上海, and the extension are checked at the end of the recorded dialog
    // text, separated by "|".
    QVERIFY(tc_->ui->saveDialogs.first().endsWith("|北京-上海|csv"));
    QFile f(tc_->ui->saveAs);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains(QByteArray::fromStdString(G("\"上海虹桥\""))));
    // Lines end with CR LF, the last one included.
    QVERIFY(bytes.endsWith("\r\n"));

    // A name with a forbidden character writes nothing and says why.
    tc_->ui->saveAs = dir.path() + "/a|b.txt";
    w_->MenuActions().exportTxt->trigger();
    QVERIFY(!QFile::exists(tc_->ui->saveAs));
    QCOMPARE(tc_->ui->warnings.size(), 1);
    QVERIFY(tc_->ui->warnings.first().startsWith("文件名中不能有"));

    // A cancelled print dialog prints nothing.
    w_->MenuActions().print->trigger();
    QCOMPARE(tc_->ui->printDialogs, 1);
    // Printed to a file: one landscape page for three rows.
    tc_->ui->printToPdf = dir.path() + "/out.pdf";
    w_->MenuActions().print->trigger();
    QFile pdf(tc_->ui->printToPdf);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray doc = pdf.readAll();
    QVERIFY(doc.startsWith("%PDF"));
    // Three rows fit on one landscape page, so exactly one page object is written.
    QCOMPARE(doc.count("/Type /Page\n"), 1);
  }

  void settingsAreReadAtShow() {
    // The values are stored before the window exists, to show that they are read when it is shown.
    tc_->settings->values["SoftKeyboard"] = "1";
    tc_->settings->values["CC"] = "G1 K2";
    MainWindow again(tc_->ctx);
    again.show();
    QCOMPARE(again.Settings().trainNumberHistory, std::string("G1 K2"));
    QCOMPARE(again.Settings().softKeyboard, std::string("1"));
    // Click was never stored, so it reads as its default "0".
    QCOMPARE(again.Settings().click, std::string("0"));
  }
};

// QTEST_MAIN creates the application and runs every private slot, with init and cleanup around
// each one.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
