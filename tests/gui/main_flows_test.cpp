// The main window as a traveller uses it: every step is a key or a mouse
// click on the widget a person would touch, message boxes are the real ones
// and are closed with a key, and each flow runs more than once in a row.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "flow_harness.h"
#include "gui_test_util.h"
#include "platform/clock.h"
#include "query/queries.h"
#include "timetable/results.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/result_filter_bar.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/transfer_window.h"

using testutil::G;

namespace {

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
广州 GZ
#
K2|快速|Q|天津 06:00 06:00 0 北京 08:00 08:10 137 上海 20:00 20:00 1463|000000000000002
G2|高速动车|Q|北京南 07:00 07:00 0 上海虹桥 12:00 12:00 1318|00001
Z3|直达特快|0110|北京西 05:30 05:30 0 保定 06:30 06:32 146 上海 16:00 16:00 1500|000000000000002
D4|动车组|Q|上海 08:00 08:00 0 北京 18:00 18:00 1463|00002
T5|特快|Q|广州 08:00 08:00 0 天津 20:00 20:00 2200|00002
#
100|200|||553|933|||300|450|500|800|
)";

}  // namespace

class MainFlowsTest final : public FlowHarness {
  Q_OBJECT

 private slots:
  void init() { StartWindow(kTimetable); }
  void cleanup() { StopWindow(); }

  // Three journeys in a row with the keyboard only, each typed over the
  // names of the one before.
  void threeQueriesTypedOverEachOther() {
    struct Journey {
      QString fromLetters, toLetters;  // pinyin initials, then Down and Enter
      QString fromName, toName;        // typed directly when there are no letters
      QString from, to;                // what the boxes then hold
    };
    const Journey journeys[] = {
        {"bj", "sh", {}, {}, "北京", "上海"},
        {"tj", "sh", {}, {}, "天津", "上海"},
        {{}, {}, "北京西", "上海", "北京西", "上海"},
        {"bj", "sh", {}, {}, "北京", "上海"},
    };
    for (const Journey& j : journeys) {
      QCOMPARE(FocusedBox(), QStringLiteral("fromStationBox"));
      for (int side = 0; side < 2; ++side) {
        StationBox* box = side == 0 ? w_->Panel()->FromStationBox() : w_->Panel()->ToStationBox();
        const QString letters = side == 0 ? j.fromLetters : j.toLetters;
        if (!letters.isEmpty()) {
          Type(letters);
          QVERIFY(box->TypingListVisible());
          Key(Qt::Key_Down);
          Key(Qt::Key_Return);
        } else {
          TypeChinese(side == 0 ? j.fromName : j.toName);
          Key(Qt::Key_Return);
        }
        QCOMPARE(box->currentText(), side == 0 ? j.from : j.to);
        QVERIFY(!box->TypingListVisible());
      }
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
      const int expected = CoreCount(j.from, j.to);
      QVERIFY(expected > 0);
      QCOMPARE(ResultText(), QStringLiteral("查询结果：%1").arg(expected));
      // Back in the from-station with its whole name selected: typing replaces it.
      QTRY_COMPARE(FocusedBox(), QStringLiteral("fromStationBox"));
      QCOMPARE(w_->Panel()->FromStationBox()->lineEdit()->selectedText(), j.from);
    }
  }

  // However a box loses the focus, its typing list goes with it, and a
  // click meant for another control never picks a station.
  void everyFocusLossHidesTheTypingList_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"click train box", "click query button", "F2", "F3", "F4", "click filter", "maximise",
                            "menu", "train query"})
      QTest::newRow(how) << QString::fromLatin1(how);
  }
  void everyFocusLossHidesTheTypingList() {
    QFETCH(QString, how);
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F1);
      QTRY_COMPARE(FocusedBox(), QStringLiteral("fromStationBox"));
      Type("gz");
      QVERIFY(w_->Panel()->FromStationBox()->TypingListVisible());
      if (how == "click train box") {
        Click(w_->Panel()->TrainNumberBox());
      } else if (how == "click query button") {
        Click(w_->QueryButton());
      } else if (how.startsWith('F')) {
        Key(how == "F2" ? Qt::Key_F2 : how == "F3" ? Qt::Key_F3 : Qt::Key_F4);
      } else if (how == "click filter") {
        Click(w_->Filters()->FilterButton(1));
      } else if (how == "maximise") {
        Click(w_->findChild<QLabel*>("maximiseButton"));
      } else if (how == "menu") {
        Click(w_->findChild<QPushButton*>("advancedButton"));
        QTRY_VERIFY(w_->AdvancedMenu()->isVisible());
        QVERIFY(!w_->Panel()->FromStationBox()->TypingListVisible());
        QTest::keyClick(w_->AdvancedMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!w_->AdvancedMenu()->isVisible());
      } else if (how == "train query") {
        Click(w_->Panel()->TrainNumberBox());
        Type("K2");
        Key(Qt::Key_Return);
      }
      QVERIFY(!w_->Panel()->FromStationBox()->TypingListVisible());
      // The list no longer lies over the filter row.
      Click(w_->Filters()->FilterButton(1));
      QVERIFY(w_->Panel()->FromStationBox()->currentText().startsWith(QStringLiteral("gz"), Qt::CaseInsensitive));
      if (w_->Maximised()) Click(w_->findChild<QLabel*>("maximiseButton"));
      messages_.clear();
    }
  }

  // A message closed with Enter leaves the focus where the message put it,
  // with the text selected, and brings no second message.
  void messageClosedWithEnterIsNotTakenAgain_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("unknown from") << "from" << "【发站】站名输入错误。" << "fromStationBox";
    QTest::newRow("unknown to") << "to" << "【到站】站名输入错误。" << "toStationBox";
    QTest::newRow("unknown station") << "station" << "【站名】输入错误。" << "stationQueryBox";
  }
  void messageClosedWithEnterIsNotTakenAgain() {
    QFETCH(QString, mode);
    QFETCH(QString, message);
    QFETCH(QString, focusAfter);
    for (int round = 0; round < 2; ++round) {
      messages_.clear();
      if (mode == "station") {
        Key(Qt::Key_F4);
        Type("xyzq");
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);  // the box with its text selected: Enter asks again, once
        QCOMPARE(messages_, QStringList({message, message}));
        QCOMPARE(FocusedBox(), focusAfter);
        Key(Qt::Key_F1);
        continue;
      }
      // Names that exist first, so that only the typed one is wrong.
      Key(Qt::Key_F2);
      TypeChinese(QStringLiteral("上海"));
      Key(Qt::Key_F1);
      if (mode == "from") {
        Type("xyzq");
        Key(Qt::Key_Return);  // on to the to-station
        Key(Qt::Key_Return);  // the query, its message, closed with Enter
      } else {
        TypeChinese(QStringLiteral("北京"));
        Key(Qt::Key_Return);
        Type("xyzq");
        Key(Qt::Key_Return);
      }
      QCOMPARE(messages_, QStringList{message});
      QTRY_COMPARE(FocusedBox(), focusAfter);
      StationBox* box = focusAfter == "fromStationBox" ? w_->Panel()->FromStationBox() : w_->Panel()->ToStationBox();
      QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral("xyzq"));
      // Typing replaces the wrong name; the other box keeps its own.
      Type("bj");
      QCOMPARE(box->currentText(), QStringLiteral("bj"));
      QCOMPARE((box == w_->Panel()->FromStationBox() ? w_->Panel()->ToStationBox() : w_->Panel()->FromStationBox())->currentText(),
               mode == "from" ? QStringLiteral("上海") : QStringLiteral("北京"));
      QCOMPARE(messages_.size(), 1);
      Key(Qt::Key_Escape);
      Key(Qt::Key_F1);
    }
  }

  // F4 and the arrows only move the focus or the typing list: no drop-down,
  // no walk through the items, no control character in a box or a file name.
  void arrowsAndF4NeverChangeTheText() {
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F1);
      TypeChinese(QStringLiteral("北京南"));
      for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Down})
        Key(k);
      QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("北京南"));
      QWheelEvent wheel(QPointF(5, 5), w_->Panel()->FromStationBox()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w_->Panel()->FromStationBox(), &wheel);
      QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("北京南"));
      Key(Qt::Key_F4);
      QTRY_COMPARE(FocusedBox(), QStringLiteral("stationQueryBox"));
      QVERIFY(!w_->Panel()->FromStationBox()->view()->isVisible());
      QVERIFY(!w_->Panel()->StationQueryBox()->view()->isVisible());
      // A typing list with few matches (上海, 上海虹桥, then padding): Down
      // stops at the last name, never on a padding row.
      Key(Qt::Key_F1);
      TypeChinese(QStringLiteral("北京"));
      Key(Qt::Key_F2);
      Type("sh");
      QVERIFY(w_->Panel()->ToStationBox()->TypingListVisible());
      for (int i = 0; i < 12; ++i) Key(Qt::Key_Down);
      Key(Qt::Key_Up);
      Key(Qt::Key_Return);  // takes 上海 and runs the query
      QVERIFY(!HasControlCharacter(w_->Panel()->ToStationBox()->currentText()));
      QCOMPARE(w_->Panel()->ToStationBox()->currentText(), QStringLiteral("上海"));
      // A pasted line feed or tab does not reach the box either.
      Key(Qt::Key_F2);
      QApplication::clipboard()->setText(QStringLiteral("上海\t\n"));
      QTest::keyClick(KeyTarget(), Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(w_->Panel()->ToStationBox()->currentText(), QStringLiteral("上海"));
      // The export of that query proposes a clean file name.
      QVERIFY(ctx_->results.resultCount > 0);
      ClickMenu(w_->MenuActions().exportTxt, w_->MenuActions().exportInfo);
      QVERIFY(!ui_->saveDialogs.isEmpty());
      QVERIFY2(!HasControlCharacter(ui_->saveDialogs.last()), qPrintable(ui_->saveDialogs.last()));
      ui_->saveDialogs.clear();
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  // Each side panel opened twice in a row and its labels clicked with the mouse.
  void sidePanelsOpenTwiceAndTheirLabelsWork() {
    // A history to show.
    Type("bj");
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    Type("sh");
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    HistoryPanel* panel = w_->Results()->History();
    for (int round = 0; round < 2; ++round) {
      ClickMenu(w_->MenuActions().records);
      QTRY_VERIFY(panel->isVisible());
      const QList<QLabel*> records = panel->Labels();
      QCOMPARE(records.size(), 7);
      Click(records[0]);
      QVERIFY(panel->isVisible());  // it stays open for the next record
      QCOMPARE(ctx_->results.resultCount, 1);
      Click(panel->Labels()[6]);
      QVERIFY(panel->isVisible());

      ClickMenu(w_->MenuActions().history);
      QTRY_VERIFY(panel->isVisible());
      QLabel* back = LabelWithText(QStringLiteral("上海-北京"));
      QVERIFY(back);
      Click(back);
      QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("上海"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：%1").arg(CoreCount("上海", "北京")));
      QVERIFY(!panel->isVisible());
    }
    ClickMenu(w_->MenuActions().clearHistory);
    for (int round = 0; round < 2; ++round) {
      ClickMenu(w_->MenuActions().history);
      QTRY_VERIFY(panel->isVisible());
      QVERIFY(panel->Labels().isEmpty());
      ClickMenu(w_->MenuActions().records);
      QCOMPARE(panel->Labels().size(), 7);
    }
    // A click on the panel itself shuts it.
    Click(panel, QPoint(panel->width() - 5, panel->height() - 5));
    QTRY_VERIFY(!panel->isVisible());
    QVERIFY(messages_.isEmpty());
  }

  // Where the keyboard follows the pointer, a key that lands on the typing
  // list still types into its box.
  void keysOnTheTypingListGoToTheBox() {
    Type("b");
    QVERIFY(w_->Panel()->FromStationBox()->TypingListVisible());
    QTest::keyClicks(w_->Panel()->FromStationBox()->TypingList(), "j");
    QCOMPARE(w_->Panel()->FromStationBox()->currentText(), QStringLiteral("bj"));
    QCOMPARE(w_->Panel()->FromStationBox()->Entries().first(), QStringLiteral("北京"));
    QVERIFY(w_->Panel()->FromStationBox()->TypingListVisible());
  }

  // A fare sort's arrow does not outlive the next query.
  void fareSortArrowGoesWithTheNextQuery() {
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F1);
      TypeChinese(QStringLiteral("北京"));
      Key(Qt::Key_Return);
      TypeChinese(QStringLiteral("上海"));
      Key(Qt::Key_Return);
      QVERIFY(ctx_->results.resultCount > 1);
      Click(w_->Results()->ColumnHeader(10));
      QVERIFY(w_->Results()->OfflineFaresButton()->text().startsWith(QStringLiteral("参考票价")));
      Key(Qt::Key_F2);
      Key(Qt::Key_Return);
      QCOMPARE(w_->Results()->OfflineFaresButton()->text(), QStringLiteral("离线票价"));
      QCOMPARE(w_->Results()->ColumnHeader(5)->text(), QStringLiteral("发时↓"));
    }
  }

  // When no browser can be started, the address is shown so that it can be
  // copied; the message is a real one, closed with Enter.
  void addressShownWhenNoBrowserStarts() {
    QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    QtUiServices ui;
    for (int round = 0; round < 2; ++round) {
      messages_.clear();
      ui.OpenUrl(QStringLiteral("https://partner.test/buy_now.php?from=%E5%8C%97"));
      QTRY_COMPARE(messages_.size(), 1);
      QVERIFY(messages_.first().contains(QStringLiteral("https://partner.test/buy_now.php?from=%E5%8C%97")));
    }
    qputenv("PATH", path);
  }

  // Without a window manager that moves windows, dragging the title bar
  // moves the window itself; a second drag moves it again.
  void titleBarDragMovesTheWindow() {
    for (int round = 0; round < 2; ++round) {
      const QPoint before = w_->pos();
      QTest::mousePress(w_.get(), Qt::LeftButton, {}, QPoint(300, 10));
      QTest::mouseMove(w_.get(), QPoint(340, 30));
      QTest::mouseRelease(w_.get(), Qt::LeftButton, {}, QPoint(340, 30));
      QTRY_COMPARE(w_->pos(), before + QPoint(40, 20));
      // A move of the mouse without the button does not drag.
      QTest::mouseMove(w_.get(), QPoint(100, 10));
      QCOMPARE(w_->pos(), before + QPoint(40, 20));
    }
  }
};

QTEST_MAIN(MainFlowsTest)
#include "main_flows_test.moc"
