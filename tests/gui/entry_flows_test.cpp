// Entering stations and train numbers as a traveller does: with the
// on-screen keyboard, with typing lists near the bottom of the screen and
// long enough to page through, in lists whose rows hold their text, and with
// a history that keeps each query once.
#include <QListView>
#include <QListWidget>
#include <QLineEdit>
#include <QScreen>

#include "flow_harness.h"
#include "widgets/history_panel.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/station_box.h"
#include "windows/query_panel.h"

namespace {

// Beside the journeys, 25 stations whose codes begin with B: more than
// two pages of the typing list.
std::string Timetable() {
  std::string t = R"(t1
#
2019-10-17
#
北京 BJ
上海 SH
天津 TJ
广州 GZ
深圳 SZ
武汉 WH
)";
  const char* const second[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "甲", "乙", "丙",
                                "丁", "戊", "己", "庚", "辛", "壬", "癸", "子", "丑", "寅", "卯", "辰"};
  for (int i = 0; i < 25; ++i) {
    t += std::string("白") + second[i] + " BB" + static_cast<char>('A' + i) + "\n";
  }
  t += R"(#
G1|高速动车|Q|北京 09:00 09:00 0 上海 13:30 13:30 1318|00001
K3|快速|Q|天津 06:00 06:00 0 北京 08:00 08:10 137 上海 20:00 20:00 1463|000000000000001
D5|动车组|Q|广州 08:00 08:00 0 深圳 09:00 09:00 140|00001
D6|动车组|Q|武汉 07:00 07:00 0 广州 12:00 12:00 1000 深圳 13:00 13:00 1140|000010000100001
#
0|0|0|0|553|933|1200|1500|
)";
  return t;
}

// The row height a list's font needs: a line and room above and below.
bool RowHoldsItsText(const QAbstractItemView& view) {
  const QRect row = view.visualRect(view.model()->index(0, 0));
  return row.height() >= QFontMetrics(view.font()).height() + 4;
}

}  // namespace

class EntryFlowsTest final : public FlowHarness {
  Q_OBJECT

 private:
  OnScreenKeyboard* Keyboard() const { return w_->Keyboard(); }
  void PressKeys(const QString& keys) {
    for (QChar c : keys) Click(Keyboard()->Key(QString(c)));
  }
  // The station of the keyboard's list, clicked.
  void ClickKeyboardStation(const QString& name) {
    QListWidget* list = Keyboard()->StationList();
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    Click(list->viewport(), list->visualItemRect(items.first()).center());
  }
  StationBox* From() const { return w_->Panel()->FromStationBox(); }
  // The labels of the history panel in one row (by top).
  QStringList HistoryRow(int top) const {
    QList<QLabel*> labels = w_->Results()->History()->Labels();
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    QStringList out;
    for (QLabel* l : labels)
      if (l->y() == top) out << l->text();
    return out;
  }

 private slots:
  void init() { StartWindow(Timetable()); }
  void cleanup() { StopWindow(); }

  // After the keyboard's query (or its close button) the cursor is back in
  // a box, not on whatever came next in the window.
  void keyboardLeavesTheCursorInTheBox_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("查 询") << "查 询";
    QTest::newRow("close button") << "×";
  }
  void keyboardLeavesTheCursorInTheBox() {
    QFETCH(QString, how);
    ClickMenu(w_->MenuActions().softKeyboardOn);
    for (int round = 0; round < 2; ++round) {
      Click(From()->lineEdit());
      QVERIFY(Keyboard()->isVisible());
      PressKeys(QStringLiteral("BJ"));
      ClickKeyboardStation(QStringLiteral("北京"));
      QCOMPARE(From()->currentText(), QStringLiteral("北京"));
      Click(w_->Panel()->ToStationBox()->lineEdit());
      PressKeys(QStringLiteral("SH"));
      ClickKeyboardStation(QStringLiteral("上海"));
      QCOMPARE(w_->Panel()->ToStationBox()->currentText(), QStringLiteral("上海"));
      // The keyboard's own list has the focus now.
      QVERIFY(Keyboard()->isAncestorOf(Focus()));
      Click(Keyboard()->Key(how));
      QVERIFY(!Keyboard()->isVisible());
      if (how == QStringLiteral("查 询")) {
        QCOMPARE(ResultText(), QStringLiteral("查询结果：%1").arg(CoreCount(QStringLiteral("北京"), QStringLiteral("上海"))));
        QCOMPARE(FocusedBox(), QStringLiteral("fromStationBox"));
      } else {
        QCOMPARE(FocusedBox(), QStringLiteral("toStationBox"));
      }
      // Typing goes into the box with the cursor, replacing its name.
      StationBox* box = how == QStringLiteral("查 询") ? From() : w_->Panel()->ToStationBox();
      Type(QStringLiteral("tj"));
      QCOMPARE(box->currentText(), QStringLiteral("tj"));
      Key(Qt::Key_Escape);
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  // The typing list opens under its box, or above it where the screen ends.
  void typingListStaysOnTheScreen_data() {
    QTest::addColumn<bool>("nearTheBottom");
    QTest::newRow("room below") << false;
    QTest::newRow("near the bottom") << true;
  }
  void typingListStaysOnTheScreen() {
    QFETCH(bool, nearTheBottom);
    const QRect screen = w_->screen()->availableGeometry();
    if (nearTheBottom) {
      // The window dragged down until the box is 60 pixels above the screen's end.
      const int boxBottom = From()->mapTo(w_.get(), QPoint(0, From()->height())).y();
      w_->move(w_->x(), screen.bottom() - 60 - boxBottom);
    }
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F1);
      Type(QStringLiteral("b"));
      QListView* list = From()->TypingList();
      QVERIFY(list->isVisible());
      const QRect box(From()->mapToGlobal(QPoint(0, 0)), From()->size());
      const QRect shown = list->geometry();
      QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("list at %1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
      if (nearTheBottom) QCOMPARE(shown.bottom() + 1, box.top());
      else QCOMPARE(shown.top(), box.bottom() + 1);
      // All nine rows show, not two.
      QVERIFY(shown.height() >= 9 * QFontMetrics(list->font()).height());
      Key(Qt::Key_Escape);
      QVERIFY(!list->isVisible());
    }
  }

  // PageDown and PageUp move through a long list a page at a time, and the
  // row they reach is in view; Enter takes it.
  void pageKeysWalkLongTypingLists() {
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F1);
      Type(QStringLiteral("bb"));
      QListView* list = From()->TypingList();
      QCOMPARE(From()->Entries().size(), 25);
      QList<int> rows;
      for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp,
                        Qt::Key_Down}) {
        Key(k);
        const QModelIndex current = list->currentIndex();
        rows << current.row();
        QVERIFY(list->viewport()->rect().contains(list->visualRect(current)));
      }
      QCOMPARE(rows, (QList<int>{8, 17, 24, 24, 15, 16}));
      const QString chosen = From()->Entries().at(16);
      Key(Qt::Key_Return);
      QCOMPARE(From()->currentText(), chosen);
      QVERIFY(!list->isVisible());
    }
  }

  // Every list row is a line high with room: the typing list, the box's own
  // drop-down and the keyboard's station list.
  void listRowsHoldTheirText_data() {
    QTest::addColumn<QString>("list");
    for (const char* list : {"typing list", "drop-down", "keyboard list"}) QTest::newRow(list) << list;
  }
  void listRowsHoldTheirText() {
    QFETCH(QString, list);
    for (int round = 0; round < 2; ++round) {
      if (list == QStringLiteral("typing list")) {
        Key(Qt::Key_F1);
        Type(QStringLiteral("b"));
        QVERIFY(From()->TypingList()->isVisible());
        QVERIFY(RowHoldsItsText(*From()->TypingList()));
        Key(Qt::Key_Escape);
      } else if (list == QStringLiteral("drop-down")) {
        Key(Qt::Key_F1);
        Type(QStringLiteral("b"));
        Key(Qt::Key_Escape);
        // The ▼ at the box's right end.
        Click(From(), QPoint(From()->width() - 6, From()->height() / 2));
        QTRY_VERIFY(From()->view()->isVisible());
        QVERIFY(RowHoldsItsText(*From()->view()));
        QTest::keyClick(From()->view(), Qt::Key_Escape);
        QTRY_VERIFY(!From()->view()->isVisible());
      } else {
        ClickMenu(w_->MenuActions().softKeyboardOn);
        Click(From()->lineEdit());
        PressKeys(QStringLiteral("B"));
        QVERIFY(Keyboard()->StationList()->count() > 0);
        QVERIFY(RowHoldsItsText(*Keyboard()->StationList()));
        ClickMenu(w_->MenuActions().softKeyboardOff);
      }
    }
  }

  // A query asked again moves to the front of its history instead of
  // filling it with copies.
  void historyKeepsEachQueryOnce() {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 3; ++i) AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      AskJourney(QStringLiteral("天津"), QStringLiteral("上海"));
      AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      for (const char* number : {"K3", "K3", "G1", "K3"}) {
        Key(Qt::Key_F3);
        Type(QString::fromLatin1(number));
        Key(Qt::Key_Return);
      }
      ClickMenu(w_->MenuActions().history);
      QTRY_VERIFY(w_->Results()->History()->isVisible());
      QCOMPARE(HistoryRow(68), (QStringList{"北京-上海", "上海-北京"}));
      QCOMPARE(HistoryRow(100), (QStringList{"天津-上海", "上海-天津"}));
      QCOMPARE(HistoryRow(132), QStringList());
      QCOMPARE(HistoryRow(244), (QStringList{"K3", "G1"}));
      Key(Qt::Key_Escape);
      QTRY_VERIFY(!w_->Results()->History()->isVisible());
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  // In a low window the records and the recent queries close up to fit the
  // panel: every label shown lies within it and on no other.
  void sidePanelLabelsFitLowWindows_data() {
    QTest::addColumn<QRect>("workArea");
    QTest::newRow("1024x600") << QRect(0, 0, 1024, 600);
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720);
    QTest::newRow("1366x728") << QRect(0, 0, 1366, 728);
    QTest::newRow("designed size") << QRect(0, 0, 1280, 994);
  }
  void sidePanelLabelsFitLowWindows() {
    QFETCH(QRect, workArea);
    w_->SetScreenForTest(workArea, workArea);
    const QStringList journeys[] = {{"北京", "上海"}, {"天津", "上海"}, {"天津", "北京"}, {"广州", "深圳"},
                                    {"武汉", "广州"}, {"武汉", "深圳"}};
    for (const QStringList& j : journeys) AskJourney(j[0], j[1]);
    for (const char* number : {"K3", "G1", "D5", "D6"}) {
      Key(Qt::Key_F3);
      Type(QString::fromLatin1(number));
      Key(Qt::Key_Return);
    }
    Key(Qt::Key_F4);
    TypeChinese(QStringLiteral("北京"));
    Key(Qt::Key_Return);
    HistoryPanel* panel = w_->Results()->History();
    for (int round = 0; round < 2; ++round) {
      for (QAction* menu : {w_->MenuActions().history, w_->MenuActions().records}) {
        ClickMenu(menu);
        QTRY_VERIFY(panel->isVisible());
        QList<QLabel*> shown;
        for (QLabel* l : panel->findChildren<QLabel*>())
          if (l != panel->Header() && l->isVisibleTo(panel)) shown << l;
        QStringList faults;
        for (int i = 0; i < shown.size(); ++i) {
          if (!panel->rect().contains(shown[i]->geometry())) faults << shown[i]->text() + QStringLiteral(" cut off");
          for (int k = i + 1; k < shown.size(); ++k)
            if (shown[i]->geometry().intersects(shown[k]->geometry())) faults << shown[i]->text() + QStringLiteral(" on ") + shown[k]->text();
        }
        QCOMPARE(faults, QStringList());
        QStringList texts;
        for (QLabel* l : shown) texts << l->text();
        if (menu == w_->MenuActions().records) {
          QCOMPARE(panel->Labels().size(), 7);
          for (QLabel* l : panel->Labels()) QVERIFY2(l->isVisibleTo(panel), qPrintable(l->text()));
        } else {
          // The newest journeys at least, every train number and the station.
          for (const char* t : {"武汉-深圳", "武汉-广州", "广州-深圳", "D6", "D5", "G1", "K3", "北京", "站站", "车次", "车站"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), qPrintable(QString::fromUtf8(t)));
          // Each heading stands over its own lines, in the designed order.
          QList<int> tops;
          for (const char* t : {"站站", "武汉-深圳", "车次", "D6", "车站", "北京"})
            tops << shown[texts.indexOf(QString::fromUtf8(t))]->y();
          QVERIFY2(std::is_sorted(tops.begin(), tops.end()) && std::adjacent_find(tops.begin(), tops.end()) == tops.end(),
                   qPrintable(texts.join(',')));
        }
      }
      Key(Qt::Key_Escape);
      QTRY_VERIFY(!panel->isVisible());
    }
  }
};

QTEST_MAIN(EntryFlowsTest)
#include "entry_flows_test.moc"
