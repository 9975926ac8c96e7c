/*
 * Tests TFrm_ZZZList, the window listing change stations between two stations with no direct
 * train. The window is driven by calling its slots directly, not by clicks. TFrm_Main hands the
 * window to transferWindowHookForTest, which reads and sorts the list at once. The hook posts the
 * closing step, OK or Escape, with QTimer::singleShot(0, ...), so that step runs from the event
 * loop after the hook has returned. Each slot builds its own TestContext, and the timetable offers
 * exactly two change stations, 西安 and 兰州.
 */
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTreeWidget>
#include <QtTest>

#include "FlatButton.h"
#include "MainForm.h"
#include "StationBox.h"
#include "ZZZList.h"
#include "gui_test_util.h"

namespace {

// No direct train from 北京 to 拉萨; changes are possible at 西安 and 兰州.
const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
西安 XA
兰州 LZ
拉萨 LS
#
T1|特快|Q|北京 08:00 08:00 0 西安 20:00 20:10 1200 兰州 06:00 06:00 1876|000000000000000
T2|特快|Q|西安 21:00 21:00 0 拉萨 20:00 20:00 2900|00000
T3|特快|Q|兰州 09:00 09:00 0 拉萨 12:00 12:00 2000|00000
#
1|2|||
)";

QStringList Column(QTreeWidget* list, int col) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(col).trimmed();
  return out;
}

}  // namespace

class TransferWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  // The last sorted column belongs to the class, not to one window, so without this reset one
  // slot's sorting would carry into the next.
  void init() { TFrm_ZZZList::ResetLastSortedColumnForTest(); }

  void emptyAnswerOpensTheListAndShowsLegs() {
    TestContext tc(kTimetable);
    TFrm_Main w(tc.ctx);
    w.show();
    QStringList shownOrder, afterClicks;
    QString label;
    // The hook lets the test reach the window that Btn_FindClick creates, before any choice is
    // made.
    w.transferWindowHookForTest = [&](TFrm_ZZZList& list) {
      label = list.Lbl_Result()->text();
      shownOrder = Column(list.LstV_ZZZ(), 0);
      // 总里程 ascending, then descending at once, then ascending again.
      list.LstV_ZZZColumnClick(3);
      afterClicks << Column(list.LstV_ZZZ(), 0).join(",");
      list.LstV_ZZZColumnClick(3);
      afterClicks << Column(list.LstV_ZZZ(), 0).join(",");
      list.LstV_ZZZColumnClick(3);
      afterClicks << Column(list.LstV_ZZZ(), 0).join(",");
      // Choose 兰州: its legs appear in the main grid behind the window.
      for (int i = 0; i < list.LstV_ZZZ()->topLevelItemCount(); ++i)
        if (list.LstV_ZZZ()->topLevelItem(i)->text(0) == "兰州") {
          list.LstV_ZZZ()->setCurrentItem(list.LstV_ZZZ()->topLevelItem(i));
          list.LstV_ZZZ()->topLevelItem(i)->setSelected(true);
        }
      // OK is posted rather than called here, so it acts from the window's event loop once the
      // hook has returned.
      QTimer::singleShot(0, &list, [&list] { list.Btn_OKClick(); });
    };
    w.Cb_FZ()->setEditText("北京");
    w.CB_DZ()->setEditText("拉萨");
    // For this timetable the query opens the transfer window. The checks below run after it has
    // closed.
    w.Btn_FindClick();
    QCOMPARE(label, QStringLiteral("共找到2个中转站"));
    // 西安: 12:00 + 23:00 = 35:00; 兰州: 22:00 + 3:00 = 25:00.
    QCOMPARE(shownOrder, (QStringList{"兰州", "西安"}));
    // 总里程: 兰州 1876 + 2000, 西安 1200 + 2900.
    QCOMPARE(afterClicks, (QStringList{"兰州,西安", "西安,兰州", "兰州,西安"}));
    // The legs became the result: T1 arrives at 兰州 06:00, T3 leaves at 09:00.
    QCOMPARE(w.Lbl_Result()->text(), QStringLiteral("查询结果：2"));
    // 兰州 was chosen, so the grid holds the two legs through it: T1 to 兰州, then T3 to 拉萨.
    QCOMPARE(w.GridModel().CellText(0, 0), QStringLiteral("T1"));
    QCOMPARE(w.GridModel().CellText(1, 0), QStringLiteral("T3"));
    // Row 1, the leg after the change, is coloured (0, 0, 236). Fb(6) then reads 发时↓.
    QCOMPARE(w.GridModel().RowColour(1), QColor(0, 0, 236));
    QCOMPARE(w.Fb(6)->text(), QStringLiteral("发时↓"));
  }

  void firstClickOnTheStationColumnSortsDescending() {
    TFrm_ZZZList list;
    std::vector<tt::TransferCandidate> c(2);
    c[0].texts[0] = testutil::G("甲");
    c[1].texts[0] = testutil::G("乙");
    // c holds 甲 then 乙, in that order.
    list.SetCandidates(c);
    list.LstV_ZZZColumnClick(0);
    // A first click on column 0 gives 乙, 甲, the descending order, and leaves LastSortedColumn at
    // -1 rather than 0.
    QCOMPARE(TFrm_ZZZList::LastSortedColumn(), -1);
    QCOMPARE(Column(list.LstV_ZZZ(), 0), QStringList({"乙", "甲"}));
  }

  void noCandidateShowsTheMessage() {
    TestContext tc(kTimetable);
    TFrm_Main w(tc.ctx);
    bool opened = false;
    w.transferWindowHookForTest = [&](TFrm_ZZZList& list) {
      opened = true;
      QTimer::singleShot(0, &list, &QDialog::reject);
    };
    // No train leaves 拉萨 in this timetable, so there is no change station. The message goes
    // through tc.ui, and the hook is never called.
    w.ShowTransferChoice(testutil::G("拉萨"), testutil::G("北京"));
    QVERIFY(!opened);
    QCOMPARE(tc.ui->infos, QStringList{"信息提示|两地间没有可以直接中转的车站。"});
  }

  void cancelKeepsTheLastLegsAndEscapeCloses() {
    TestContext tc(kTimetable);
    TFrm_Main w(tc.ctx);
    w.Cb_FZ()->setEditText("北京");
    w.CB_DZ()->setEditText("拉萨");
    w.Chk_QZZZ()->setChecked(true);
    w.transferWindowHookForTest = [&](TFrm_ZZZList& list) {
      // Rows 0 and 1, 兰州 then 西安 in time order, are chosen in turn, and LstV_ZZZClick runs after
      // each. The grid last shows the legs through 西安.
      for (int i = 0; i < 2; ++i) {
        list.LstV_ZZZ()->setCurrentItem(list.LstV_ZZZ()->topLevelItem(i));
        list.LstV_ZZZ()->topLevelItem(i)->setSelected(true);
        list.LstV_ZZZClick();
      }
      // Escape is posted so it cancels from the window's event loop. The checks below show that
      // cancelling keeps the legs from the last click.
      QTimer::singleShot(0, &list, [&list] { QTest::keyClick(&list, Qt::Key_Escape); });
    };
    w.Btn_FindClick();
    // The second candidate in time order is 西安: T1 then T2.
    QCOMPARE(w.Lbl_Result()->text(), QStringLiteral("查询结果：2"));
    QCOMPARE(w.GridModel().CellText(1, 0), QStringLiteral("T2"));
  }
};

QTEST_MAIN(TransferWindowTest)
#include "tst_transferwindow.moc"
