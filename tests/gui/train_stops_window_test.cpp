#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_test_util.h"
#include "real_input.h"
#include "platform/clock.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/train_detail.h"
#include "windows/train_stops_window.h"
#include "windows/transfer_window.h"

namespace {

const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
天津 TJ
上海 SH
#
K1|快速|0110|北京 08:00 08:00 0 天津 09:30 09:40 137 上海 20:00 20:00 1463|000000000000000
#
1|2|||
)";

}  // namespace

class StationWindowTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<MainWindow> w_;

  ResultGrid* Grid() const { return w_->Results()->Grid(); }
  // A click on the first row, away from its buy icon.
  void ClickFirstRow() { ClickAt(Grid()->viewport(), GridRowPoint(Grid(), 0)); }
  void DoubleClickFirstRow() { DoubleClickAt(Grid()->viewport(), GridRowPoint(Grid(), 0)); }
  // 高 级.. and `item`, chosen with the mouse.
  void Choose(QAction* item) {
    ChooseMenuItem(w_->findChild<QPushButton*>(QStringLiteral("advancedButton")), w_->AdvancedMenu(), item);
  }
  // The stops window of the first row, opened by a click on the row.
  TrainStopsWindow* OpenStops() {
    ClickFirstRow();
    return w_->Detail()->StopsWindow();
  }

 private slots:
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(9, 0)); });
    tc_ = std::make_unique<TestContext>(kTimetable);
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    w_->Panel()->FromStationBox()->setEditText("北京");
    w_->Panel()->ToStationBox()->setEditText("上海");
    ClickAt(w_->QueryButton());
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));
  }

  void cleanup() {
    w_.reset();
    tc_.reset();
  }

  void singleClickOpensTheStops() {
    TrainStopsWindow* s = OpenStops();
    QVERIFY(s);
    QVERIFY(s->isVisible());
    QCOMPARE(s->Grid()->RowCount(), 18);
    QCOMPARE(QString::fromStdString(testutil::U(s->Grid()->CellText(1, 1))), QStringLiteral("天津"));
    QCOMPARE(QString::fromStdString(s->Grid()->CellText(1, 5)), QStringLiteral("01:30"));
    QVERIFY(s->Grid()->CellText(3, 1).empty());  // below the last stop
    QCOMPARE(s->TrainLabel()->text(), QStringLiteral("车次：K1 全程1463公里 平均时速：121.9公里"));
    QCOMPARE(s->WholeRunLabel()->text(), QStringLiteral("12小时00分钟 共3站"));
    // The date strip marks the train's running days: 10.18 and 10.19.
    QVERIFY(w_->Results()->DateStrip()->IsMarked(1));
    QVERIFY(w_->Results()->DateStrip()->IsMarked(2));
    QVERIFY(!w_->Results()->DateStrip()->IsMarked(3));
    // A new query closes it.
    ClickAt(w_->QueryButton());
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
  }

  void clickModes() {
    QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, GridRowPoint(Grid(), 0));
    QVERIFY(!w_->Detail()->StopsWindow());
    // 双击: a click selects, a double click opens.
    Choose(w_->MenuActions().doubleClick);
    ClickFirstRow();
    QVERIFY(!w_->Detail()->StopsWindow());
    DoubleClickFirstRow();
    QVERIFY(w_->Detail()->StopsWindow());
    ClickAt(w_->Detail()->StopsWindow()->findChild<QPushButton*>(QStringLiteral("closeButton")));
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
    // 单击 again: a click opens.
    Choose(w_->MenuActions().singleClick);
    ClickFirstRow();
    QVERIFY(w_->Detail()->StopsWindow());
    ClickAt(w_->Detail()->StopsWindow()->findChild<QPushButton*>(QStringLiteral("closeButton")));
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
    w_->SetClickMode("2");  // no menu item chooses it: only a settings value of an older version does
    ClickFirstRow();
    DoubleClickFirstRow();
    QVERIFY(!w_->Detail()->StopsWindow());
  }

  // The pointer moved over the buy icon of a row, then a click: the booking
  // page; moved away from it, a click shows the stops instead.
  void buyIconOpensTheBookingPage() {
    QPoint icon;
    for (int x = 0; x < Grid()->viewport()->width() && icon.isNull(); ++x)
      if (Grid()->OverBuyIcon(QPoint(x, 5))) icon = QPoint(x + 2, 5);
    QVERIFY(!icon.isNull());
    QTest::mouseMove(Grid()->viewport(), icon);
    ClickAt(Grid()->viewport(), icon);
    QCOMPARE(tc_->ui->urls.size(), 1);
    const QUrl url(tc_->ui->urls.first());
    QCOMPARE(url.path(), QStringLiteral("/buy_now.php"));
    const QUrlQuery q(url);
    QCOMPARE(q.queryItemValue("from", QUrl::FullyDecoded), QStringLiteral("北京"));
    QCOMPARE(q.queryItemValue("to", QUrl::FullyDecoded), QStringLiteral("上海"));
    QCOMPARE(q.queryItemValue("checi"), QStringLiteral("K1"));
    QCOMPARE(q.queryItemValue("ymd"), QStringLiteral("2019-10-18"));
    QCOMPARE(q.queryItemValue("time"), QStringLiteral("1000"));  // month and second
    QCOMPARE(q.queryItemValue("hezuo"), QStringLiteral("wexur"));
    QVERIFY(!w_->Detail()->StopsWindow());
    QTest::mouseMove(Grid()->viewport(), GridRowPoint(Grid(), 0));
    ClickFirstRow();
    QCOMPARE(tc_->ui->urls.size(), 1);
    QVERIFY(w_->Detail()->StopsWindow());
  }

  void widthToggleIsStored() {
    TrainStopsWindow* s = OpenStops();
    QCOMPARE(s->width(), 395);
    QCOMPARE(s->WidthButton()->text(), QStringLiteral(">"));
    ClickAt(s->WidthButton());
    QCOMPARE(s->width(), 558);
    QCOMPARE(s->WidthButton()->text(), QStringLiteral("<"));
    QCOMPARE(tc_->settings->values["ShowStnInfo"], std::string("1"));
    QCOMPARE(s->Grid()->ColumnWidth(6), 43);
    // The next window opens wide; Escape closes it.
    ClickAt(w_->Detail()->StopsWindow()->findChild<QPushButton*>(QStringLiteral("closeButton")));
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
    QCOMPARE(OpenStops()->width(), 558);
    QTest::keyClick(w_->Detail()->StopsWindow(), Qt::Key_Escape);
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
  }

  void cancelledPrintChangesNothing() {
    TrainStopsWindow* s = OpenStops();
    const QSize before = s->size();
    ClickAt(s->findChild<QPushButton*>(QStringLiteral("printAllButton")));
    ClickAt(s->findChild<QPushButton*>(QStringLiteral("printButton")));
    QCOMPARE(tc_->ui->printDialogs, 2);
    QCOMPARE(s->size(), before);
  }

  // 打印全部 puts the title and every row on paper, and nothing over the
  // rows: the legend, the buttons and the bottom bar stay off the image.
  // A train of 30 stops makes the printed grid taller than the window, so
  // that whatever stood below the grid would lie over its rows.
  void printAllShowsOnlyTitleAndGrid() {
    std::string text = "t\n#\n2019-10-17\n#\n";
    std::string stops;
    for (int i = 0; i < 30; ++i) {
      const std::string name = "站" + std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10);
      text += name + " Z" + std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10) + "\n";
      const std::string t = (i < 10 ? "0" : "") + std::to_string(i) + ":00";
      stops += (i ? " " : "") + name + " " + t + " " + t + " " + std::to_string(10 * i);
    }
    text += "#\nK9|快速|Q|" + stops + "|000000000000000\n#\n1|2|||\n";
    TestContext tc(text);
    QTemporaryDir dir;
    tc.ui->printToPdf = dir.filePath("stops.pdf");
    MainWindow w(tc.ctx);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Panel()->FromStationBox()->setEditText("站A0");
    w.Panel()->ToStationBox()->setEditText("站C9");
    ClickAt(w.QueryButton());
    QCOMPARE(w.ResultCountLabel()->text(), QStringLiteral("查询结果：1"));
    ClickAt(w.Results()->Grid()->viewport(), GridRowPoint(w.Results()->Grid(), 0));
    TrainStopsWindow* s = w.Detail()->StopsWindow();
    QVERIFY(s);
    QImage printed;
    s->printedImageForTest = [&printed](const QPixmap& p) { printed = p.toImage(); };
    auto* legend = s->findChild<QWidget*>("runningLegend");
    QVERIFY(legend && legend->isVisible());
    const QRect legendArea = legend->geometry();
    for (int round = 0; round < 2; ++round) {
      QTest::mouseClick(s->findChild<QPushButton*>("printAllButton"), Qt::LeftButton);
      QVERIFY(!printed.isNull());
      const int gridBottom = s->Grid()->y() + s->Grid()->RowCount() * (TrainStopsGrid::kRowHeight + 1);
      QCOMPARE(qRound(printed.height() / printed.devicePixelRatio()), gridBottom);
      QVERIFY(gridBottom > legendArea.bottom());
      // Where the legend square stood, the printed rows show no trace of it.
      const QColor legendColour(0x3B, 0x8B, 0xD4);
      int legendPixels = 0;
      for (int y = legendArea.top(); y <= legendArea.bottom(); ++y)
        for (int x = legendArea.left(); x <= legendArea.right(); ++x) legendPixels += printed.pixelColor(x, y) == legendColour;
      QCOMPARE(legendPixels, 0);
      // Everything is back afterwards.
      QVERIFY(legend->isVisible());
      QCOMPARE(legend->geometry(), legendArea);
      QVERIFY(s->findChild<QPushButton*>("closeButton")->isVisible());
      QVERIFY(QFileInfo(tc.ui->printToPdf).size() > 0);
    }
  }
};

QTEST_MAIN(StationWindowTest)
#include "train_stops_window_test.moc"
