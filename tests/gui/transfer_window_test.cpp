// The transfer window as a traveller uses it: every step is a mouse click
// or a key on the widget a person would touch, inside the window's own
// modal loop.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include "gui_test_util.h"
#include "platform/clock.h"
#include "widgets/flat_button.h"
#include "widgets/station_box.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/transfer_window.h"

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

// Three journeys from 北京 to 拉萨 that no other beats, each first in
// another order:
//   A  T1 08:00 > 兰州 06:00+1, T3 09:00+1 > 拉萨 12:00+1   1 change, 28:00
//   B  G5 13:00 > 西安 20:05, T2 21:00 > 拉萨 15:00+1      1 change, 26:00
//      (T1 leaves 西安 at 20:10, too soon for a change)
//   C  D7 18:00 > 成都东 06:00+1, change to 成都, K9 09:00+1 > 兰州
//      20:00+1, T3 09:00+2 > 拉萨 12:00+2                  2 changes, 42:00
// 甲 to 丁 needs two changes and has no change station.
const char kPlans[] = R"(p
#
2019-10-17
#
北京 BJ
北京西 BJX
西安 XA
兰州 LZ
拉萨 LS
成都 CD
成都东 CDD
甲 J
乙 Y
丙 B
丁 D
#
T1|特快|Q|北京 08:00 08:00 0 西安 20:00 20:10 1200 兰州 06:00 06:00 1876|000000000000000
T2|特快|Q|西安 21:00 21:00 0 拉萨 15:00 15:00 2900|00000
T3|特快|Q|兰州 09:00 09:00 0 拉萨 12:00 12:00 2000|00000
G5|高速动车|Q|北京西 13:00 13:00 0 西安 20:05 20:05 1100|00000
D7|动车组|Q|北京西 18:00 18:00 0 成都东 06:00 06:00 1900|00000
L9|普客|Q|成都 05:00 05:00 0 成都东 05:20 05:20 10|00000
K9|快速|Q|成都 09:00 09:00 0 兰州 20:00 20:00 1000|00000
P1|普客|Q|甲 06:00 06:00 0 乙 07:00 07:00 50|00000
P2|普客|Q|乙 08:00 08:00 0 丙 09:00 09:00 50|00000
P3|普客|Q|丙 10:00 10:00 0 丁 11:00 11:00 50|00000
#
1|2|||
)";

QStringList Column(QTreeWidget* list, int col) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(col).trimmed();
  return out;
}

QString Selected(QTreeWidget* list, int col = 0) {
  const auto items = list->selectedItems();
  return items.size() == 1 ? items[0]->text(col).trimmed() : QString();
}

void Click(QWidget* w, QPoint at = QPoint()) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  QTest::qWait(5);
}

void ClickHeader(QTreeWidget* list, int column) {
  QHeaderView* h = list->header();
  Click(h->viewport(), QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
}

// The row whose text in `column` is `text`.
void ClickRow(QTreeWidget* list, const QString& text, int column = 0) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(column).trimmed() == text) {
      Click(list->viewport(), list->visualItemRect(list->topLevelItem(i)).center());
      return;
    }
  QFAIL(qPrintable("no row " + text));
}

// Runs `steps` inside the window's modal loop, once it shows.
void InWindow(MainWindow& w, std::function<void(TransferWindow&)> steps) {
  w.Workflow()->transferWindowHookForTest = [steps = std::move(steps)](TransferWindow& list) {
    QTimer::singleShot(0, &list, [&list, steps] {
      QTRY_VERIFY(list.isVisible());
      steps(list);
      // Whatever happened, the modal loop must end.
      if (list.isVisible()) list.reject();
    });
  };
}

void Query(MainWindow& w, const char* from, const char* to) {
  w.Panel()->FromStationBox()->setEditText(QString::fromUtf8(from));
  w.Panel()->ToStationBox()->setEditText(QString::fromUtf8(to));
  Click(w.QueryButton());
}

}  // namespace

class TransferWindowTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() { TransferWindow::ResetLastSortedColumnForTest(); }

  // Select, sort (the selection stays), OK: the legs are shown and the
  // window is closed.
  void selectSortAndOkShowTheLegs() {
    TestContext tc(kTimetable);
    MainWindow w(tc.ctx);
    w.show();
    QStringList shownOrder, afterClicks, selected;
    QString label;
    bool stillOpen = true;
    InWindow(w, [&](TransferWindow& list) {
      label = list.CountLabel()->text();
      shownOrder = Column(list.StationList(), 0);
      ClickRow(list.StationList(), "兰州");
      selected << Selected(list.StationList());
      // 总里程 ascending, then descending at once, then ascending again.
      for (int i = 0; i < 3; ++i) {
        ClickHeader(list.StationList(), 3);
        afterClicks << Column(list.StationList(), 0).join(",");
        selected << Selected(list.StationList());
      }
      Click(list.OkButton());
      stillOpen = list.isVisible();
    });
    Query(w, "北京", "拉萨");
    QCOMPARE(label, QStringLiteral("共找到2个中转站"));
    // 西安: 12:00 + 23:00 = 35:00; 兰州: 22:00 + 3:00 = 25:00.
    QCOMPARE(shownOrder, (QStringList{"兰州", "西安"}));
    // 总里程: 兰州 1876 + 2000, 西安 1200 + 2900.
    QCOMPARE(afterClicks, (QStringList{"兰州,西安", "西安,兰州", "兰州,西安"}));
    QCOMPARE(selected, (QStringList{"兰州", "兰州", "兰州", "兰州"}));
    QVERIFY(!stillOpen);
    // The legs became the result: T1 arrives at 兰州 06:00, T3 leaves at 09:00.
    QCOMPARE(w.ResultCountLabel()->text(), QStringLiteral("查询结果：2"));
    QCOMPARE(w.Results()->GridModel().CellText(0, 0), QStringLiteral("T1"));
    QCOMPARE(w.Results()->GridModel().CellText(1, 0), QStringLiteral("T3"));
    QCOMPARE(w.Results()->GridModel().RowColour(1), QColor(0, 0, 236));
    QCOMPARE(w.Results()->ColumnHeader(5)->text(), QStringLiteral("发时↓"));
  }

  // The station column sorts by the names shown: 汉口 and 武昌 are stored
  // as 武汉西 and 武汉南, which would sort the other way round.
  void stationColumnSortsByShownNames() {
    TransferWindow list;
    std::vector<tt::TransferCandidate> c(3);
    c[0].texts[0] = testutil::G("北京");
    c[1].texts[0] = testutil::G("武汉西");
    c[2].texts[0] = testutil::G("武汉南");
    std::string chosen;
    list.onChoose = [&](const std::string& s) { chosen = s; };
    list.SetCandidates(tt::TimetableDb{}, c);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    ClickRow(list.StationList(), "汉口");
    // The very first click on the station column sorts descending.
    ClickHeader(list.StationList(), 0);
    QCOMPARE(TransferWindow::LastSortedColumn(), -1);
    QCOMPARE(Column(list.StationList(), 0), (QStringList{"武昌", "汉口", "北京"}));
    QCOMPARE(Selected(list.StationList()), QStringLiteral("汉口"));
    ClickHeader(list.StationList(), 0);
    QCOMPARE(Column(list.StationList(), 0), (QStringList{"北京", "汉口", "武昌"}));
    QCOMPARE(Selected(list.StationList()), QStringLiteral("汉口"));
    ClickRow(list.StationList(), "武昌");
    QCOMPARE(testutil::U(chosen), std::string("武昌"));
  }

  void noCandidateAndNoJourneyShowsTheMessage() {
    TestContext tc(kTimetable);
    MainWindow w(tc.ctx);
    bool opened = false;
    w.Workflow()->transferWindowHookForTest = [&](TransferWindow& list) {
      opened = true;
      QTimer::singleShot(0, &list, &QDialog::reject);
    };
    w.Workflow()->ShowTransferChoice(testutil::G("拉萨"), testutil::G("北京"));
    QVERIFY(!opened);
    QCOMPARE(tc.ui->infos, QStringList{"信息提示|两地间没有可以直接中转的车站。"});
  }

  void cancelKeepsTheLastLegsAndEscapeCloses() {
    TestContext tc(kTimetable);
    MainWindow w(tc.ctx);
    w.show();
    Click(w.Panel()->ForceTransferCheck());
    QVERIFY(w.Panel()->ForceTransferCheck()->isChecked());
    InWindow(w, [&](TransferWindow& list) {
      ClickRow(list.StationList(), "兰州");
      ClickRow(list.StationList(), "西安");
      QTest::keyClick(&list, Qt::Key_Escape);
    });
    Query(w, "北京", "拉萨");
    // The second station clicked was 西安: T1 then T2.
    QCOMPARE(w.ResultCountLabel()->text(), QStringLiteral("查询结果：2"));
    QCOMPARE(w.Results()->GridModel().CellText(1, 0), QStringLiteral("T2"));
  }

  // The journeys view: its orders, the selection kept across them, a click
  // that shows the journey's trains, OK that closes.
  void journeysSortAndShowTheirTrains() {
    TestContext tc(kPlans);
    MainWindow w(tc.ctx);
    w.show();
    QString label, stationsLabel;
    QStringList orders, selected;
    bool stillOpen = true;
    QString rowsWhileOpen;
    InWindow(w, [&](TransferWindow& list) {
      stationsLabel = list.CountLabel()->text();
      Click(list.JourneysViewButton());
      QTRY_VERIFY(list.JourneyList()->isVisible());
      label = list.CountLabel()->text();
      QTreeWidget* plans = list.JourneyList();
      orders << Column(plans, 0).join(",");  // as planned: by departure
      ClickRow(plans, "18:00");
      selected << Selected(plans);
      for (int column : {1, 2, 2, 3, 0}) {  // 到达, 总历时 twice, 换乘, 出发
        ClickHeader(plans, column);
        orders << Column(plans, 0).join(",");
        selected << Selected(plans);
      }
      // The columns of journey C.
      orders << QStringList{Selected(plans, 1), Selected(plans, 2), Selected(plans, 3), Selected(plans, 4),
                            Selected(plans, 6)}
                    .join("|");
      ClickRow(plans, "13:00");
      rowsWhileOpen = w.ResultCountLabel()->text();
      ClickRow(plans, "18:00");
      Click(list.OkButton());
      stillOpen = list.isVisible();
    });
    Query(w, "北京", "拉萨");
    QVERIFY(stationsLabel.endsWith("个中转站"));
    QCOMPARE(label, QStringLiteral("共找到3个换乘方案"));
    QCOMPARE(orders, (QStringList{
                         "08:00,13:00,18:00",
                         "08:00,13:00,18:00",  // 到达: 12:00+1, 15:00+1, 12:00+2
                         "13:00,08:00,18:00",  // 总历时: 26:00, 28:00, 42:00
                         "18:00,08:00,13:00",  // 总历时 descending
                         "08:00,13:00,18:00",  // 换乘: 1, 1, 2 (ties keep the order before)
                         "08:00,13:00,18:00",  // 出发
                         "12:00+2|42:00|2次|4900|D7 北京西→成都东，换乘 成都东→成都，K9 成都→兰州，T3 兰州→拉萨",
                     }));
    QCOMPARE(selected, QStringList(6, "18:00"));
    QCOMPARE(rowsWhileOpen, QStringLiteral("查询结果：2"));
    QVERIFY(!stillOpen);
    // Journey C's trains in the grid, the later ones marked as changes.
    QCOMPARE(w.ResultCountLabel()->text(), QStringLiteral("查询结果：3"));
    QCOMPARE(w.Results()->GridModel().CellText(0, 0), QStringLiteral("D7"));
    QCOMPARE(w.Results()->GridModel().CellText(1, 0), QStringLiteral("K9"));
    QCOMPARE(w.Results()->GridModel().CellText(2, 0), QStringLiteral("T3"));
    QVERIFY(w.Results()->GridModel().RowColour(0) != QColor(0, 0, 236));
    QCOMPARE(w.Results()->GridModel().RowColour(1), QColor(0, 0, 236));
    QCOMPARE(w.Results()->GridModel().RowColour(2), QColor(0, 0, 236));
  }

  // A change time typed into its box plans again and is remembered.
  void changeTimesPlanAgainAndAreRemembered() {
    TestContext tc(kPlans);
    MainWindow w(tc.ctx);
    w.show();
    QStringList arrivals;
    int cityChangeOnReopen = -1;
    InWindow(w, [&](TransferWindow& list) {
      Click(list.JourneysViewButton());
      arrivals << Column(list.JourneyList(), 1).join(",");
      // C changes from 成都东 (06:00) to 成都 for K9 at 09:00: with 200
      // minutes it takes K9 of the day after.
      QSpinBox* sp = list.CityChangeMinutesBox();
      Click(sp);
      QTest::keyClick(sp, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(sp, "200");
      QTest::keyClick(sp, Qt::Key_Return);
      QTest::qWait(5);
      arrivals << Column(list.JourneyList(), 1).join(",");
      QTest::keyClick(&list, Qt::Key_Escape);
    });
    Query(w, "北京", "拉萨");
    QCOMPARE(arrivals, (QStringList{"12:00+1,15:00+1,12:00+2", "12:00+1,15:00+1,12:00+3"}));
    QCOMPARE(tc.settings->values["PlanCityChange"], std::string("200"));
    QCOMPARE(tc.settings->values["PlanMinChange"], std::string("15"));
    InWindow(w, [&](TransferWindow& list) {
      cityChangeOnReopen = list.CityChangeMinutesBox()->value();
      QTest::keyClick(&list, Qt::Key_Escape);
    });
    Click(w.QueryButton());
    QCOMPARE(cityChangeOnReopen, 200);
  }

  // Enter in a change-time box sets the time and plans again; the window
  // stays open for the next change, and its title-bar button never acts on Enter.
  void enterInAChangeTimeBoxKeepsTheWindowOpen() {
    TestContext tc(kPlans);
    MainWindow w(tc.ctx);
    w.show();
    for (int round = 0; round < 2; ++round) {
      QStringList arrivals;
      QList<bool> open;
      InWindow(w, [&](TransferWindow& list) {
        Click(list.JourneysViewButton());
        QSpinBox* sp = list.CityChangeMinutesBox();
        for (const char* minutes : {"200", "90"}) {
          Click(sp);
          QTest::keyClick(sp, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(sp, minutes);
          QTest::keyClick(sp, Qt::Key_Return);
          QTest::qWait(5);
          open << list.isVisible();
          arrivals << Column(list.JourneyList(), 1).join(",");
        }
        // Enter on a view button does not close the window either.
        list.JourneysViewButton()->setFocus();
        QTest::keyClick(list.JourneysViewButton(), Qt::Key_Return);
        open << list.isVisible();
        QTest::keyClick(&list, Qt::Key_Escape);
      });
      Query(w, "北京", "拉萨");
      QCOMPARE(open, (QList<bool>{true, true, true}));
      QCOMPARE(arrivals, (QStringList{"12:00+1,15:00+1,12:00+3", "12:00+1,15:00+1,12:00+2"}));
    }
  }

  // The arrow keys choose a change station as a click does; Enter takes
  // the chosen one and closes the window.
  void arrowKeysChooseAndEnterConfirms() {
    TestContext tc(kTimetable);
    MainWindow w(tc.ctx);
    w.show();
    for (int round = 0; round < 2; ++round) {
      QStringList secondLegs;
      bool open = true;
      InWindow(w, [&](TransferWindow& list) {
        ClickRow(list.StationList(), "兰州");
        secondLegs << w.Results()->GridModel().CellText(1, 0);
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
          QTest::keyClick(list.StationList(), k);
          secondLegs << Selected(list.StationList()) + QLatin1Char(':') + w.Results()->GridModel().CellText(1, 0) +
                            QLatin1Char(':') + w.ResultCountLabel()->text();
        }
        QTest::keyClick(list.StationList(), Qt::Key_Return);
        open = list.isVisible();
      });
      Query(w, "北京", "拉萨");
      // 兰州: T1 then T3; 西安: T1 then T2.
      QCOMPARE(secondLegs, (QStringList{"T3", "西安:T2:查询结果：2", "兰州:T3:查询结果：2", "西安:T2:查询结果：2"}));
      QVERIFY(!open);
      QCOMPARE(w.Results()->GridModel().CellText(1, 0), QStringLiteral("T2"));
      QCOMPARE(w.ResultCountLabel()->text(), QStringLiteral("查询结果：2"));
    }
  }

  // The journeys view says which day its journeys are for: the day chosen
  // in the date strip.
  void journeysViewNamesItsDay_data() {
    QTest::addColumn<int>("column");  // in the date strip; 0 is today, 10.17
    QTest::addColumn<QString>("day");
    QTest::newRow("tomorrow") << 1 << "10月18日";
    QTest::newRow("in two weeks") << 14 << "10月31日";
    QTest::newRow("next month") << 15 << "11月1日";
  }
  void journeysViewNamesItsDay() {
    QFETCH(int, column);
    QFETCH(QString, day);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(9, 0)); });
    TestContext tc(kPlans);
    MainWindow w(tc.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TravelDateStrip* strip = w.Results()->DateStrip();
    for (int round = 0; round < 2; ++round) {
      // The strip scrolls to the day, which a click then chooses.
      while (strip->FirstVisibleColumnOffset() + strip->viewport()->width() < (column + 1) * (TravelDateStrip::kColWidth + 1))
        Click(w.findChild<QPushButton*>(QStringLiteral("laterDaysButton")));
      const int x = column * (TravelDateStrip::kColWidth + 1) - strip->FirstVisibleColumnOffset() + 10;
      Click(strip->viewport(), QPoint(x, 10));
      QString title, stationsTitle;
      InWindow(w, [&](TransferWindow& list) {
        stationsTitle = list.TitleLabel()->text();
        Click(list.JourneysViewButton());
        title = list.TitleLabel()->text();
        QTest::keyClick(&list, Qt::Key_Escape);
      });
      Query(w, "北京", "拉萨");
      QVERIFY2(title.startsWith(QStringLiteral("请选择换乘方案（") + day + QStringLiteral("）")), qPrintable(title));
      QVERIFY(stationsTitle.startsWith(QStringLiteral("请选择中转站")));
      strip->ScrollToStart();
    }
  }

  // With no change station the window opens on the journeys.
  void journeysWithoutAChangeStationOpenTheWindow() {
    TestContext tc(kPlans);
    MainWindow w(tc.ctx);
    w.show();
    bool journeysShown = false;
    QString label;
    QStringList legs;
    InWindow(w, [&](TransferWindow& list) {
      journeysShown = list.JourneyList()->isVisible() && !list.StationList()->isVisible();
      label = list.CountLabel()->text();
      legs = Column(list.JourneyList(), 6);
      QTest::keyClick(&list, Qt::Key_Escape);
    });
    Query(w, "甲", "丁");
    QVERIFY(journeysShown);
    QCOMPARE(label, QStringLiteral("共找到1个换乘方案"));
    QCOMPARE(legs, QStringList{"P1 甲→乙，P2 乙→丙，P3 丙→丁"});
    QVERIFY(tc.ui->infos.isEmpty());
  }
};

QTEST_MAIN(TransferWindowTest)
#include "transfer_window_test.moc"
