/*
 * Checks the main window's history panel over a four-station timetable and preset settings: the
 * recent-query labels and where they sit, the cap on station pairs, what clicking a pair or a
 * record label runs, and that clearing leaves only the headings. Each test gets a fresh context
 * and window from init, freed in cleanup. The settings keys ZZ and CC are filled before the window
 * is built.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui_test_util.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/transfer_window.h"

using testutil::G;

namespace {

// Three trains. T3's 2294 km is the longest run, which recordLabelShowsOneTrain relies on.
const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
上海 SH
广州 GZ
深圳 SZ
#
K1|快速|Q|北京 08:00 08:00 0 上海 20:00 20:00 1463|00000
K2|快速|Q|上海 08:00 08:00 0 北京 20:00 20:00 1463|00000
T3|特快|Q|北京 08:00 08:00 0 广州 08:00 08:00 2294|00000
#
1|2|||
)";

// Label texts in the panel's order, so a whole list can be checked with one QCOMPARE.
QStringList Texts(const QList<QLabel*>& labels) {
  QStringList out;
  for (QLabel* l : labels) out << l->text();
  return out;
}

}  // namespace

class HistoryPanelTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<MainWindow> w_;

 private slots:
  // Set once for the run, before any window exists. The tests read label positions right after
  // showing the panel.
  void initTestCase() { HistoryPanel::animate = false; }

  void init() {
    QStandardPaths::setTestModeEnabled(true);
    tc_ = std::make_unique<TestContext>(kTimetable);
    // Four stations make two pairs. Each pair shows as two labels, one for each direction, as
    // historyLabels expects.
    tc_->settings->values["ZZ"] = G("北京 上海 广州 深圳");
    // Seven numbers, though the panel shows only six, G1 to G6.
    tc_->settings->values["CC"] = "G1 G2 G3 G4 G5 G6 G7";
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    // Any transfer window is rejected on the next event-loop turn, so a query cannot leave a
    // dialog waiting.
    w_->Workflow()->transferWindowHookForTest = [](TransferWindow& list) { QTimer::singleShot(0, &list, &QDialog::reject); };
    w_->show();
  }

  void cleanup() {
    w_.reset();
    tc_.reset();
  }

  void historyLabels() {
    w_->ShowHistory();
    HistoryPanel* p = w_->Results()->History();
    QVERIFY(p->isVisible());
    QCOMPARE(p->Header()->text(), QStringLiteral("　最近查询记录"));
    const QList<QLabel*> labels = p->Labels();
    QCOMPARE(Texts(labels), (QStringList{"北京-上海", "上海-北京", "广州-深圳", "深圳-广州", "G1", "G2", "G3", "G4", "G5", "G6"}));
    // Pair rows start at y 68 and sit 32 pixels apart. Train numbers share a row at y 244.
    QCOMPARE(labels[0]->y(), 68);
    QCOMPARE(labels[2]->y(), 100);
    QCOMPARE(labels[4]->pos(), QPoint(15, 244));
    QCOMPARE(labels[5]->x(), 15 + 7 * 2 + 10);
    // The panel spans the three fare buttons, less 3 pixels.
    QCOMPARE(p->width(), w_->Results()->OfflineFaresButton()->width() + w_->Results()->OnlineTicketsButton()->width() + w_->Results()->OnlineFaresButton()->width() - 3);
  }

  void onlyTheNewestFivePairs() {
    // Twelve stations make six pairs. Only five pairs show, at two labels each, plus six train
    // numbers: 16 labels.
    tc_->settings->values["ZZ"] = G("a b c d e f g h i j k l");
    // A second window over the same context, built after ZZ changed.
    MainWindow w(tc_->ctx);
    w.show();
    w.ShowHistory();
    QCOMPARE(w.Results()->History()->Labels().size(), 2 * 5 + 6);
  }

  void pairLabelRunsTheQueryInTheButtonsDirection() {
    w_->ShowHistory();
    // "←": the query runs from the to-box to the from-box.
    w_->Panel()->DirectionButton()->setText("←");
    w_->Results()->History()->ClickLabel(w_->Results()->History()->Labels()[1]);  // 上海-北京
    QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("上海"));
    QCOMPARE(w_->Panel()->ToStationBox()->currentText(), QStringLiteral("北京"));
    QVERIFY(w_->Panel()->BetweenStationsRadio()->isChecked());
    // The boxes read 上海 then 北京, yet K1, which runs 北京 to 上海, heads the grid: the arrow reversed
    // the query.
    QCOMPARE(w_->Results()->GridModel().CellText(0, 0), QStringLiteral("K1"));  // 北京 → 上海
    QVERIFY(!w_->Results()->History()->isVisible());
  }

  void recordLabelShowsOneTrain() {
    w_->ShowRecords();
    HistoryPanel* p = w_->Results()->History();
    QCOMPARE(p->Header()->text(), QStringLiteral("　趣味列车之最"));
    QCOMPARE(p->Labels().size(), 7);
    QCOMPARE(p->Labels()[0]->text(), QStringLiteral("1.里程最长的列车"));
    // Record labels start at y 56 and sit 39 pixels apart, so the seventh is at 290.
    QCOMPARE(p->Labels()[6]->pos(), QPoint(15, 56 + 39 * 6));
    // T3 runs farthest (2294 km).
    p->ClickLabel(p->Labels()[0]);
    QCOMPARE(tc_->ctx.results.resultCount, 1);
    QCOMPARE(w_->Results()->GridModel().CellText(0, 0), QStringLiteral("T3"));
    QVERIFY(p->isVisible());  // the panel stays open
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));  // the count follows the grid
  }

  void clearingLeavesOnlyHeadings() {
    w_->ClearHistory();
    w_->ShowHistory();
    QVERIFY(w_->Results()->History()->Labels().isEmpty());
    int headings = 0;
    for (QLabel* l : w_->Results()->History()->findChildren<QLabel*>())
      if (l->text() == "站站" || l->text() == "车次" || l->text() == "车站") ++headings;
    QCOMPARE(headings, 3);
  }
};

QTEST_MAIN(HistoryPanelTest)
#include "history_panel_test.moc"
