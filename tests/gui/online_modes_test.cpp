// The online modes of the main window against a stand-in of the ticketing
// service on loopback (tests/ticketing_service.h): remaining tickets of
// every answer shape, fares from the same answer or row by row, the stops
// of an online row, a refusal of each kind with its own message and no rows
// left behind, a station the service does not know, Escape during a query
// (and Escape meant for the about box opened meanwhile), and the setting
// that points the program at another host. The grid is compared with what
// the core's readers make of the same answers.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "gui_test_util.h"
#include "real_input.h"
#include "loopback_server.h"
#include "online/answers.h"
#include "online/scan.h"
#include "online/station_directory.h"
#include "online/ticketing_session.h"
#include "platform/clock.h"
#include "query/detail.h"
#include "platform/responsive_fetch.h"
#include "platform/text_codec.h"
#include "ticketing_service.h"
#include "widgets/flat_button.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/train_detail.h"
#include "windows/train_stops_window.h"
#include "windows/transfer_window.h"
#include "windows/update_window.h"
#include "windows/web_channels.h"

using loopback::LoopbackServer;
using loopback::Page;
using loopback::Reply;
using testutil::Capture;
using testutil::Envelope;
using testutil::RowStrings;
using namespace std::chrono_literals;

namespace {

const char kTimetable[] = R"(t
#
2025-12-01
#
北京南 BJN
上海 SH
上海虹桥 SHHQ
测试南 CSN
#
G1|高速动车|Q|北京南 07:00 07:00 0 上海 11:29 11:29 1318|00000
#
1|2|||
)";

const std::string kQueryG = "/otn/leftTicket/queryG";
const std::string kG1Rows = "leftTicket_rows_2025-12-20_VNP-AOH_G103_G1_G105.txt";



const tt::StationDirectory& Stations() {
  static const tt::StationDirectory d = tt::StationDirectory::FromScript(Capture("station_name_2026-02-11.js"));
  return d;
}

// What the core reads from an answer: the rows and the offers with fares.
struct Reading {
  tt::ResultSet results;
  tt::TicketReading reading;
};
std::unique_ptr<Reading> Read(const std::string& body) {
  auto r = std::make_unique<Reading>();
  r->reading = tt::ReadRemainingTickets(body, r->results, &Stations());
  r->results.resultCount = r->reading.rows;
  return r;
}

}  // namespace

class OnlineModesTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<testutil::FakeTicketingService> service_;
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<MainWindow> w_;

  QString StatusText() const { return w_->Status()->text(); }
  QString Message(tt::TicketingStatus s) const { return FromGbk(tt::TicketingMessage(s)); }

  void AskTickets() { QTest::mouseClick(w_->Results()->OnlineTicketsButton(), Qt::LeftButton); }
  void AskFares() { QTest::mouseClick(w_->Results()->OnlineFaresButton(), Qt::LeftButton); }
  void PickDay(int column) {
    TravelDateStrip* strip = w_->Results()->DateStrip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, DayPoint(strip, column));
  }

  // Every cell of the grid as the window shows `expected`.
  void CompareGrid(const tt::ResultSet& expected) {
    QCOMPARE(tc_->ctx.results.resultCount, expected.resultCount);
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：%1").arg(expected.resultCount));
    const PriceMode mode = w_->Results()->CurrentPriceMode();
    const ResultGridModel model(expected, tc_->ctx.db, mode);
    for (int r = 0; r < expected.resultCount; ++r)
      for (int c = 0; c < ResultGridModel::kColumns; ++c)
        QCOMPARE(w_->Results()->GridModel().CellText(r, c), model.CellText(r, c));
  }

  void CompareNoRows() {
    QCOMPARE(tc_->ctx.results.resultCount, 0);
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：0"));
    for (int c = 0; c < ResultGridModel::kColumns; ++c) QCOMPARE(w_->Results()->GridModel().CellText(0, c), QString());
  }

 private slots:
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2025, 12, 19), QTime(9, 0)); });
    tc_ = std::make_unique<TestContext>(kTimetable);
    service_ = std::make_unique<testutil::FakeTicketingService>();
    service_->Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows)))});
    server_ = std::make_unique<LoopbackServer>([this](const loopback::Request& r) { return service_->Answer(r); });
    tc_->ctx.hosts.ticketing = server_->Base();
    tc_->ctx.hosts.vendor = "http://vendor.test";
    tc_->ctx.ticketingOptions.firstPagePause = 0ms;
    tc_->ctx.ticketingOptions.queryGap = 0ms;
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->Web()->LocalPagesTimer()->stop();  // the start-up swap to the local pages would land mid-test
    w_->Workflow()->transferWindowHookForTest = [](TransferWindow& l) { QTimer::singleShot(0, &l, &QDialog::reject); };
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    w_->Panel()->FromStationBox()->setEditText("北京南");
    w_->Panel()->ToStationBox()->setEditText("上海");
  }

  void cleanup() {
    w_.reset();
    server_.reset();
    service_.reset();
    tc_.reset();
  }

  // ------------------------------------------------------------ remaining tickets

  // Today's answers and the earlier one: the grid shows what the reader
  // reads, in the answer's order; a wrong query address named by the answer
  // is asked again once.
  void answersOfEveryShapeFillTheGrid_data() {
    QTest::addColumn<QString>("pageNames");  // the query address the page names
    QTest::addColumn<QStringList>("answers");
    const QString rows = QString::fromStdString(Envelope(RowStrings(kG1Rows)));
    QTest::newRow("2025 rows in the 2024 envelope") << "leftTicket/queryG" << QStringList{rows};
    QTest::newRow("2024 body") << "leftTicket/queryG"
                               << QStringList{QString::fromStdString(Capture("leftTicket_queryG_2024-04-22_SHH-CZH.body.json"))};
    QTest::newRow("2022 body") << "leftTicket/queryG"
                               << QStringList{QString::fromStdString(Capture("leftTicket_query_2022-10-28_BJP-TYV.body.json"))};
    QTest::newRow("answer of about 2014") << "leftTicket/queryG"
                                          << QStringList{QString::fromStdString(testutil::Recorded("lefttk-02-reassembled.json"))};
    QTest::newRow("wrong address, then right")
        << "leftTicket/queryA" << QStringList{QString::fromStdString(testutil::CapturedRefusals().at(3)), rows};
  }

  void answersOfEveryShapeFillTheGrid() {
    QFETCH(QString, pageNames);
    QFETCH(QStringList, answers);
    service_->Serve("/otn/leftTicket/init", {Page(testutil::QueryPage(pageNames.toStdString()))});
    service_->Serve("/otn/" + pageNames.toStdString(), {Page(answers.first().toStdString())});
    service_->Serve(kQueryG, {Page(answers.last().toStdString())});
    AskTickets();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OnlineTickets);
    const auto expected = Read(answers.last().toStdString());
    QVERIFY(expected->results.resultCount > 0);
    CompareGrid(expected->results);
    // The query page, the station list, then the query for tomorrow between
    // the codes of 12306's list.
    const std::vector<std::string> targets = service_->Targets();
    QCOMPARE(targets.front(), std::string("/otn/leftTicket/init"));
    QVERIFY(targets.at(1).starts_with("/otn/resources/js/framework/station_name.js"));
    QCOMPARE(targets.back(), kQueryG + "?leftTicketDTO.train_date=2025-12-20&leftTicketDTO.from_station=VNP&"
                                       "leftTicketDTO.to_station=SHH&purpose_codes=ADULT");
    QCOMPARE(service_->Targets(true).size(), static_cast<std::size_t>(answers.size()));
    // An answer clears the status bar; nothing to explain, no history.
    QCOMPARE(StatusText(), StatusLabel(nullptr).text());
    QVERIFY(tc_->ui->infos.isEmpty());
    QVERIFY(tc_->settings->values.find("ZZ") == tc_->settings->values.end());
    QVERIFY(!w_->Results()->AllDaysCheck()->isEnabled());
    QVERIFY(w_->Results()->OnlineFaresButton()->isEnabled());
  }

  // A refusal of each kind, on the day after one that was answered: no row
  // of that day stays, and the status bar says what happened.
  void refusalsSayWhyAndLeaveNoRows_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("busy page") << "busy page" << static_cast<int>(tt::TicketingStatus::kThrottled);
    QTest::newRow("busy message") << "busy message" << static_cast<int>(tt::TicketingStatus::kThrottled);
    QTest::newRow("too many") << "429" << static_cast<int>(tt::TicketingStatus::kThrottled);
    QTest::newRow("error page") << "error page" << static_cast<int>(tt::TicketingStatus::kBlocked);
    QTest::newRow("forbidden") << "403" << static_cast<int>(tt::TicketingStatus::kBlocked);
    QTest::newRow("illegal request") << "illegal" << static_cast<int>(tt::TicketingStatus::kChanged);
    QTest::newRow("unreadable rows") << "unreadable" << static_cast<int>(tt::TicketingStatus::kChanged);
  }

  void refusalsSayWhyAndLeaveNoRows() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    const std::map<QString, Reply> refusals = {
        {"busy page", Page(testutil::BusyPage())},
        {"busy message", Page(R"({"status":false,"messages":["系统繁忙，请稍后重试"]})")},
        {"429", testutil::Status(429, "Too Many Requests")},
        {"error page", testutil::Redirect("/otn/view/error.html")},
        {"403", testutil::Status(403, "Forbidden", "<html>403</html>")},
        {"illegal", Page(testutil::CapturedRefusals().at(1))},
        {"unreadable", Page(R"({"data":{"result":["x|y"]},"status":true})")}};
    service_->Serve(kQueryG, {Page(Envelope(RowStrings(kG1Rows))), refusals.at(kind)});
    AskTickets();
    QCOMPARE(tc_->ctx.results.resultCount, 3);
    PickDay(2);
    CompareNoRows();
    QCOMPARE(StatusText(), Message(static_cast<tt::TicketingStatus>(status)));
    // The second day was asked (once more after a redirect to the error
    // page, with the query page loaded again).
    QVERIFY(service_->Targets(true).back().find("train_date=2025-12-21") != std::string::npos);
    // The first query found trains: no advice box.
    QVERIFY(tc_->ui->infos.isEmpty());
  }

  // Without the query page's cookies the service sends every query to its
  // error page.
  void missingCookiesAreARefusal() {
    service_->SetPageCookies({""});
    AskTickets();
    CompareNoRows();
    QCOMPARE(StatusText(), Message(tt::TicketingStatus::kBlocked));
  }

  // Nothing listens: the message says so, and the first query of the run
  // gives the old advice once.
  void unreachableServiceSaysSoAndAdvisesOnce() {
    tc_->ctx.hosts.ticketing = loopback::ClosedAddress();
    AskTickets();
    CompareNoRows();
    QCOMPARE(StatusText(), Message(tt::TicketingStatus::kNoAnswer));
    QCOMPARE(tc_->ui->infos.size(), 1);
    QVERIFY(tc_->ui->infos.first().startsWith("无法看到余票？|1、到12306首页下载安装《根证书》；\r\n"));
    PickDay(3);
    QCOMPARE(StatusText(), Message(tt::TicketingStatus::kNoAnswer));
    QCOMPARE(tc_->ui->infos.size(), 1);
  }

  // A day without trains is an answer: it says so, and the first time the
  // advice box explains what may be behind it.
  void dayWithoutTrainsSaysSo() {
    service_->Serve(kQueryG, {Page(Envelope({}))});
    AskTickets();
    CompareNoRows();
    QCOMPARE(StatusText(), QStringLiteral("12306没有2025-12-20从北京南到上海的列车。"));
    QCOMPARE(tc_->ui->infos.size(), 1);
  }

  void stationOutsideTheServicesListIsNamed() {
    w_->Panel()->ToStationBox()->setEditText("测试南");
    AskTickets();
    CompareNoRows();
    QCOMPARE(StatusText(), QStringLiteral("12306的车站表里没有“测试南”，查不到余票。"));
    QVERIFY(service_->Targets(true).empty());
  }

  // ------------------------------------------------------------ fares

  // Today's answer carries every class's fare: 在线票价 shows them without a
  // request of its own.
  void faresOfTodaysAnswerNeedNoRequest() {
    AskTickets();
    AskFares();
    QCOMPARE(w_->Results()->CurrentPriceMode(), PriceMode::OnlineFares);
    auto expected = Read(Envelope(RowStrings(kG1Rows)));
    for (int r = 0; r < expected->results.resultCount; ++r) {
      tt::ResultRow& row = expected->results.rows[static_cast<std::size_t>(r)];
      const tt::TrainOffer* offer = tt::FindOffer(expected->reading.offers, row);
      QVERIFY(offer);
      QVERIFY(tt::WriteFareCells(offer->Prices(), row));
    }
    CompareGrid(expected->results);
    // The fares field 39 of each recorded row holds (in jiao: "O006690" is 二等座 ¥669.0), in
    // the seat columns 二等座, 一等座, the stand-in of the third and that of the fourth.
    const QList<QStringList> seatCells{{"G103", "553", "930", "-", "商务:1873"},
                                       {"G1", "669", "1070", "优选:1471", "商务:2337"},
                                       {"G105", "662", "1006", "-", "商务:1998"}};
    QCOMPARE(expected->results.resultCount, static_cast<int>(seatCells.size()));
    for (int r = 0; r < seatCells.size(); ++r) {
      QCOMPARE(w_->Results()->GridModel().CellText(r, 0), seatCells[r][0]);
      for (int k = 0; k < 4; ++k)
        QCOMPARE(w_->Results()->GridModel().CellText(r, ResultGridModel::kFirstSeatColumn + k), seatCells[r][k + 1]);
    }
    for (const std::string& t : service_->Targets(true)) QVERIFY(t.find("queryTicketPrice") == std::string::npos);
    QCOMPARE(StatusText(), StatusLabel(nullptr).text());
  }

  // The answer of about 2014 has none: one request per row, each answer read
  // into its row.
  void faresOfOlderAnswersAreAskedRowByRow() {
    const std::string answer = testutil::Recorded("lefttk-02-reassembled.json");
    const std::string fares = Capture("queryTicketPrice_2016-12-08_G101_VNP-AOH.json");
    service_->Serve(kQueryG, {Page(answer)});
    service_->Serve("/otn/leftTicket/queryTicketPrice", {Page(fares)});
    AskTickets();
    AskFares();
    auto expected = Read(answer);
    for (int r = 0; r < expected->results.resultCount; ++r)
      QVERIFY(tt::ReadRowFares(fares, expected->results.rows[static_cast<std::size_t>(r)]));
    CompareGrid(expected->results);
    // The fares the answer holds ("O":"¥553.0", "M":"¥933.0", "A9":"¥1748.0"), in the seat columns:
    // 二等座, 一等座, no sleeper, and 商务座 standing in for the soft sleeper.
    const QStringList seatCells{"553", "933", "-", "商务:1748"};
    QVERIFY(expected->results.resultCount > 0);
    for (int r = 0; r < expected->results.resultCount; ++r)
      for (int k = 0; k < seatCells.size(); ++k)
        QCOMPARE(w_->Results()->GridModel().CellText(r, ResultGridModel::kFirstSeatColumn + k), seatCells[k]);
    int asked = 0;
    for (const std::string& t : service_->Targets(true))
      if (t.starts_with("/otn/leftTicket/queryTicketPrice?")) {
        ++asked;
        QVERIFY(t.ends_with("&train_date=2025-12-20"));
      }
    QCOMPARE(asked, expected->results.resultCount);
  }

  // ------------------------------------------------------------ stops

  // A click on an online row opens its current stops; a refusal opens the
  // window without stops and says why.
  void onlineRowShowsItsStops() {
    const std::string stops =
        R"({"data":{"data":[)"
        R"({"station_name":"北京南","arrive_time":"----","start_time":"07:00","station_no":"01","isEnabled":true},)"
        R"({"station_name":"济南西","arrive_time":"08:32","start_time":"08:34","station_no":"02","isEnabled":true},)"
        R"({"station_name":"南京南","arrive_time":"10:12","start_time":"10:14","station_no":"03","isEnabled":true},)"
        R"({"station_name":"上海","arrive_time":"11:29","start_time":"11:29","station_no":"04","isEnabled":true,)"
        R"("isChina":"1","country_code":"CN","country_name":"中国"}]},"status":true})";
    service_->Serve("/otn/czxx/queryByTrainNo", {Page(stops), Page(testutil::BusyPage())});
    AskTickets();
    ResultGrid* grid = w_->Results()->Grid();
    QCOMPARE(w_->Results()->GridModel().CellText(1, 0), QStringLiteral("G1"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, GridRowPoint(grid, 1));
    TrainStopsWindow* window = w_->Detail()->StopsWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->TrainLabel()->text(), QStringLiteral("车次：G1"));
    const QStringList names{"北京南", "济南西", "南京南", "上海"};
    for (int i = 0; i < names.size(); ++i) {
      QCOMPARE(FromGbk(window->Grid()->CellText(i, 0)), QString::number(i + 1));
      QCOMPARE(FromGbk(window->Grid()->CellText(i, 1)), names[i]);
      // Boarding at 北京南 and alighting at 上海: every stop travelled.
      QCOMPARE(tc_->ctx.stops.At(static_cast<std::size_t>(i), tt::kStopTravelled), std::string("Y"));
    }
    QVERIFY(window->Grid()->CellText(4, 1).empty());
    const std::string asked = service_->Targets(true).back();
    QVERIFY(asked.starts_with("/otn/czxx/queryByTrainNo?train_no=24000000G10K&"));
    QVERIFY(asked.ends_with("&depart_date=2025-12-20"));
    QCOMPARE(StatusText(), StatusLabel(nullptr).text());

    ClickAt(window->findChild<QPushButton*>(QStringLiteral("closeButton")));
    QTRY_VERIFY(!w_->Detail()->StopsWindow());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, GridRowPoint(grid, 1));
    QVERIFY(w_->Detail()->StopsWindow());
    QVERIFY(w_->Detail()->StopsWindow()->Grid()->CellText(0, 1).empty());
    QCOMPARE(StatusText(), FromGbk(tt::TicketingMessage(tt::TicketingStatus::kThrottled, 60s)));
  }

  // ------------------------------------------------------------ waiting

  // While the service is silent the window says it works and that Escape
  // cancels; Escape ends the query, and no row stays.
  void escapeEndsAQueryThatHangs() {
    AskTickets();
    QCOMPARE(tc_->ctx.results.resultCount, 3);
    service_->Serve(kQueryG, {{{loopback::Head(200, "OK", 2) + "{}", 20000ms}}});
    QString working;
    bool disabled = false;
    QTimer::singleShot(300, this, [&] {
      working = StatusText();
      disabled = !w_->QueryButton()->isEnabled();
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w_.get(), Qt::Key_Escape);
    });
    PickDay(2);
    QCOMPARE(working, QStringLiteral("正在向12306查询余票，按Esc键可取消……"));
    QVERIFY(disabled);
    QVERIFY(w_->QueryButton()->isEnabled());
    QVERIFY(w_->OnlineFetch()->Cancelled());
    CompareNoRows();
    QCOMPARE(StatusText(), Message(tt::TicketingStatus::kCancelled));
    QVERIFY(tc_->ui->infos.isEmpty());
  }

  // The about box opened during a query takes its own Escape: it closes,
  // and the query goes on to its answer.
  void escapeClosesTheAboutBoxOpenedDuringAQuery() {
    service_->Serve(kQueryG, {{{loopback::Head(200, "OK", Envelope(RowStrings(kG1Rows)).size()) +
                                    Envelope(RowStrings(kG1Rows)),
                                1500ms}}});
    bool closedByEscape = false, queryGoesOn = false;
    w_->Web()->updateWindowHookForTest = [&closedByEscape](UpdateWindow& d) {
      QTimer::singleShot(200, &d, [&d, &closedByEscape] {
        QTest::keyClick(&d, Qt::Key_Escape);
        closedByEscape = !d.isVisible();
        if (!closedByEscape) d.reject();
      });
    };
    QTimer::singleShot(200, this, [&] {
      QTest::mouseClick(w_->findChild<QPushButton*>(QStringLiteral("aboutButton")), Qt::LeftButton);
      queryGoesOn = w_->OnlineFetch()->Waiting() && !w_->OnlineFetch()->Cancelled();
    });
    AskTickets();
    QVERIFY(closedByEscape);
    QVERIFY(queryGoesOn);
    QCOMPARE(tc_->ctx.results.resultCount, 3);
  }

  // ------------------------------------------------------------ the host

  // The setting "TicketingHost" points the program at another host; a value
  // that is no host leaves the national service.
  void settingPointsTheProgramAtAnotherHost() {
    tt::OnlineHosts hosts;
    tc_->settings->values["TicketingHost"] = "ftp://" + server_->Base().substr(7);
    ReadHostSettings(*tc_->settings, hosts);
    QCOMPARE(hosts.ticketing, std::string(tt::kTicketingHost));
    tc_->settings->values["TicketingHost"] = server_->Base() + "/";
    ReadHostSettings(*tc_->settings, hosts);
    QCOMPARE(hosts.ticketing, server_->Base());
    tc_->ctx.hosts = hosts;
    AskTickets();
    QCOMPARE(tc_->ctx.results.resultCount, 3);
    QVERIFY(!service_->Targets(true).empty());
  }
};

QTEST_MAIN(OnlineModesTest)
#include "online_modes_test.moc"
