#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "gui_test_util.h"
#include "loopback_server.h"
#include "online/urls.h"
#include "platform/clock.h"
#include "platform/responsive_fetch.h"
#include "widgets/flat_button.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/online_modes.h"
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
北京西 BJX
长沙 CS
#
K1|快速|Q|北京西 08:00 08:00 0 长沙 20:00 20:00 1587|00000
#
1|2|||
)";

std::string Fixture(const char* name) { return testutil::Recorded(name); }

// The point at which a mouse click on the date strip picks `column`.
QPoint DayPoint(TravelDateStrip* strip, int column) {
  for (int x = 0; x < strip->viewport()->width(); ++x)
    if (strip->ColumnAt(QPoint(x, 10)) == column) return QPoint(x + 3, 10);
  return {};
}

}  // namespace

class OnlineTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<MainWindow> w_;
  QStringList asked_;
  std::string codes_ = "BXP|CSQ";

 private slots:
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2016, 9, 23), QTime(9, 0)); });
    tc_ = std::make_unique<TestContext>(kTimetable);
    tc_->ctx.hosts.ticketing = "https://ticketing.test";
    tc_->ctx.hosts.vendor = "https://vendor.test";
    asked_.clear();
    tc_->ctx.fetch = [this](const std::string& url) -> std::string {
      asked_ << QString::fromStdString(url);
      if (url.find("/yupiao_20140101/yupiao.asp") != std::string::npos) return codes_;
      if (url.find("/otn/lcxxcx/query") != std::string::npos) return "{}";
      if (url.find("/otn/leftTicket/query?") != std::string::npos) return Fixture("lefttk-02-reassembled.json");
      if (url.find("/otn/leftTicket/queryTicketPrice") != std::string::npos) return Fixture("price-03-reassembled.json");
      return {};
    };
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->Workflow()->transferWindowHookForTest = [](TransferWindow& l) { QTimer::singleShot(0, &l, &QDialog::reject); };
    w_->show();
    w_->Panel()->FromStationBox()->setEditText("北京西");
    w_->Panel()->ToStationBox()->setEditText("长沙");
  }

  void cleanup() {
    w_.reset();
    tc_.reset();
  }

  void remainingTicketsFillTheGrid() {
    w_->Online()->ShowOnlineTickets();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OnlineTickets);
    // The station codes first, then the first endpoint, then (its answer
    // being short) the second one, for tomorrow.
    QCOMPARE(asked_.size(), 3);
    QVERIFY(asked_[0].startsWith("https://vendor.test/yupiao_20140101/yupiao.asp?FZ=%b1%b1%be%a9%ce%f7&DZ="));
    QVERIFY(asked_[1].contains("queryDate=2016-09-24&from_station=BXP&to_station=CSQ"));
    QVERIFY(asked_[2].startsWith("https://ticketing.test/otn/leftTicket/query?leftTicketDTO.train_date=2016-09-24"));
    QVERIFY(tc_->ctx.results.resultCount > 1);
    QCOMPARE(w_->Results()->GridModel().CellText(0, 0), QStringLiteral("K599"));
    QCOMPARE(w_->Results()->GridModel().CellText(0, 4), QStringLiteral("北京西"));
    QVERIFY(tc_->ui->infos.isEmpty());
    QVERIFY(!w_->Results()->AllDaysCheck()->isEnabled());
    QVERIFY(w_->Results()->OnlineFaresButton()->isEnabled());
    // No history for online queries.
    QVERIFY(tc_->settings->values.find("ZZ") == tc_->settings->values.end());
  }

  void unusableLookupChangesNothingAndEmptyAnswerExplainsOnce() {
    codes_ = "Info:no such station";
    w_->Online()->ShowOnlineTickets();
    QCOMPARE(asked_.size(), 1);  // the ticketing service is not asked
    QCOMPARE(tc_->ctx.results.resultCount, 0);
    QVERIFY(tc_->ui->infos.isEmpty());

    codes_ = "BXP|CSQ";
    tc_->ctx.fetch = [](const std::string& url) -> std::string {
      return url.find("yupiao.asp") != std::string::npos ? "BXP|CSQ" : "";
    };
    w_->Workflow()->RunQuery();
    w_->Workflow()->RunQuery();
    QCOMPARE(tc_->ui->infos.size(), 1);
    QVERIFY(tc_->ui->infos.first().startsWith("无法看到余票？|1、到12306首页下载安装《根证书》；\r\n"));
  }

  void onlineFaresReplaceTheSeatCounts() {
    w_->Online()->ShowOnlineTickets();
    const int rows = tc_->ctx.results.resultCount;
    asked_.clear();
    w_->Online()->ShowOnlineFares();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OnlineFares);
    QCOMPARE(asked_.size(), rows);  // one fetch per online row
    QVERIFY(asked_.first().contains("/otn/leftTicket/queryTicketPrice?"));
    QVERIFY(asked_.first().endsWith("&train_date=2016-09-24"));
    QVERIFY(!w_->Panel()->ForceTransferCheck()->isEnabled());
  }

  void onlineDetailAsksForTheStops() {
    w_->Online()->ShowOnlineTickets();
    tc_->ctx.fetch = [this](const std::string& url) -> std::string {
      asked_ << QString::fromStdString(url);
      return Fixture("bytrainno-05.json");
    };
    asked_.clear();
    w_->Detail()->ShowTrainDetail();
    QCOMPARE(asked_.size(), 1);
    QVERIFY(asked_.first().startsWith("https://ticketing.test/otn/czxx/queryByTrainNo?"));
    QVERIFY(asked_.first().endsWith("&depart_date=2016-09-24"));
    QVERIFY(w_->Detail()->StopsWindow());
    QCOMPARE(w_->Detail()->StopsWindow()->TrainLabel()->text(), QStringLiteral("车次：K599"));
  }

  // Against a real server: a good day, then a day answered empty, then one
  // answered with an error page, each picked with the mouse on the date
  // strip. Every day without a usable answer shows no row at all, and the
  // status bar says so every time.
  void daysWithoutAnswerShowNoStaleRows() {
    using loopback::LoopbackServer;
    using loopback::Page;
    const std::map<std::string, loopback::Reply> base = {{"/yupiao_20140101/yupiao.asp", Page("BXP|CSQ")},
                                                         {"/otn/lcxxcx/query", Page("{}")}};
    auto with = [&base](const std::string& second) {
      auto routes = base;
      routes["/otn/leftTicket/query"] = Page(second);
      return routes;
    };
    LoopbackServer good(with(Fixture("lefttk-02-reassembled.json")));
    LoopbackServer empty(with(""));
    LoopbackServer error(with(Fixture("error-01.json")));
    LoopbackServer nothing({});  // every page 404: the lookup fails
    tc_->ctx.fetch = tt::HttpFetcher();
    const QString noAnswer = QStringLiteral("售票网站没有应答，未能查到余票，请稍后再试。");

    for (int round = 0; round < 2; ++round) {
      tc_->ctx.hosts.vendor = tc_->ctx.hosts.ticketing = good.Base();
      if (round == 0) {
        QTest::mouseClick(w_->Results()->OnlineTicketsButton(), Qt::LeftButton);
      } else {
        QTest::mouseClick(w_->Results()->DateStrip()->viewport(), Qt::LeftButton, {}, DayPoint(w_->Results()->DateStrip(), 2));
      }
      QVERIFY(tc_->ctx.results.resultCount > 1);
      QCOMPARE(w_->Results()->GridModel().CellText(0, 0), QStringLiteral("K599"));
      QVERIFY(w_->Status()->text() != noAnswer);

      int column = 3;
      for (LoopbackServer* server : {&empty, &error, &nothing}) {
        tc_->ctx.hosts.vendor = tc_->ctx.hosts.ticketing = server->Base();
        QTest::mouseClick(w_->Results()->DateStrip()->viewport(), Qt::LeftButton, {}, DayPoint(w_->Results()->DateStrip(), column++));
        QCOMPARE(tc_->ctx.results.resultCount, 0);
        QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：0"));
        QCOMPARE(w_->Results()->GridModel().CellText(0, 0), QString());
        QCOMPARE(w_->Results()->GridModel().CellText(0, 11), QString());
        QCOMPARE(w_->Status()->text(), noAnswer);
      }
    }
    // The first query was answered, so the hint box for a first empty answer never shows.
    QVERIFY(tc_->ui->infos.isEmpty());
  }

  // A request that never ends does not hold the window: Escape gives up the
  // wait, and the answer that comes later is not used.
  void escapeGivesUpAHangingRequest() {
    using namespace std::chrono_literals;
    loopback::LoopbackServer slow(
        {{"/yupiao_20140101/yupiao.asp", {{loopback::Head(200, "OK", 7) + "BXP|CSQ", 4000ms}}},
         {"/otn/lcxxcx/query", loopback::Page(Fixture("lcxxcx-01.fragment.json"))}});
    tc_->ctx.fetch = tt::HttpFetcher();
    tc_->ctx.hosts.vendor = tc_->ctx.hosts.ticketing = slow.Base();
    bool disabledWhileWaiting = false;
    QTimer::singleShot(300, this, [this, &disabledWhileWaiting] {
      disabledWhileWaiting = !w_->QueryButton()->isEnabled();
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w_.get(), Qt::Key_Escape);
    });
    QTest::mouseClick(w_->Results()->OnlineTicketsButton(), Qt::LeftButton);
    QVERIFY(disabledWhileWaiting);
    QVERIFY(w_->QueryButton()->isEnabled());
    QCOMPARE(tc_->ctx.results.resultCount, 0);
    QCOMPARE(w_->Status()->text(), QStringLiteral("已取消联网查询。"));
    QVERIFY(tc_->ui->infos.isEmpty());
  }
};

QTEST_MAIN(OnlineTest)
#include "online_modes_test.moc"
