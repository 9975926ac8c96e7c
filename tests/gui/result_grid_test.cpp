#include <QtTest>

#include "query/queries.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/records.h"
#include "widgets/result_grid.h"
#include "widgets/result_grid_model.h"

using testutil::G;

namespace {

const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
上海 SH
天津 TJ
#
K1|快速|Q|北京 08:00 08:00 0 上海 20:00 20:00 1463|00000
K2|快速|0110|天津 06:00 06:00 0 北京 07:00 07:10 137 上海 20:00 20:00 1463|000000000000000
#
1|2|||
)";

}  // namespace

class ResultGridTest final : public QObject {
  Q_OBJECT

 private:
  tt::TimetableDb db_;
  tt::ResultSet results_;
  tt::StopTable stops_;

 private slots:
  void initTestCase() {
    testutil::LoadReadable(kTimetable, db_);
    QCOMPARE(tt::QueryBetweenStations(db_, results_, stops_, G("北京"), G("上海")), 2);
    results_.resultCount = 2;
  }

  void rowColoursAndMarks() {
    PriceMode mode = PriceMode::OfflineFares;
    ResultGridModel m(results_, db_, mode);
    QCOMPARE(m.RowColour(0), QColor(236, 0, 0));       // "Y": starts where the journey starts
    QCOMPARE(m.RowColour(1), QColor(Qt::black));       // passes 北京
    QCOMPARE(m.CellText(1, 0), QStringLiteral("K2*"));  // not daily
    QCOMPARE(m.CellText(0, 0), QStringLiteral("K1"));
    mode = PriceMode::OnlineTickets;
    QCOMPARE(m.CellText(1, 0), QStringLiteral("K2"));

    // A transfer's second leg is blue whatever else holds.
    tt::ResultSet legs = results_;
    legs.rows[1][tt::kFieldMarker] = tt::EncodeStoredText("C");
    ResultGridModel ml(legs, db_, mode);
    QCOMPARE(ml.RowColour(1), QColor(0, 0, 236));
    // The boarding station equal to the origin is red without a mark.
    legs.rows[0][tt::kFieldMarker].clear();
    QCOMPARE(ml.RowColour(0), QColor(236, 0, 0));
  }

  // The grid shows station names as the rows' timetable does: 咸阳西 is
  // today's station of that name, not the old internal name of 咸阳秦都.
  void stationNamesAsTheTimetableShowsThem() {
    tt::TimetableDb today;
    testutil::LoadReadable(qtest::Readable("咸阳西 XYX\n西安北 XAB",
                                           "D1|动车|Q|咸阳西 08:00 08:00 0 西安北 08:20 08:20 30|00000", "1|2|3|4|",
                                           "2019-10-17", "西安 XA 西安北"),
                           today);
    tt::ResultSet results;
    tt::StopTable stops;
    results.resultCount = tt::QueryBetweenStations(today, results, stops, G("咸阳西"), G("西安北"));
    QCOMPARE(results.resultCount, 1);
    PriceMode mode = PriceMode::OfflineFares;
    ResultGridModel m(results, today, mode);
    QCOMPARE(m.CellText(0, 1), QStringLiteral("咸阳西"));
    QCOMPARE(m.CellText(0, 4), QStringLiteral("咸阳西"));
  }

  void emptyRowsShowNothing() {
    PriceMode mode = PriceMode::OfflineFares;
    ResultGridModel m(results_, db_, mode);
    QVERIFY(!m.RowHasData(2));
    QCOMPARE(m.CellText(2, 0), QString());
    ResultGrid grid(m);
    grid.SetColumnWidths({96, 76, 76, 57, 76, 43, 76, 43, 43, 62, 76, 76, 76, 60});
    grid.resize(900, 200);
    grid.SetRowCount(10);
    QVERIFY(grid.OverBuyIcon(QPoint(98 - 10, 5)));       // row 0, over the icon
    QVERIFY(!grid.OverBuyIcon(QPoint(98 - 30, 5)));      // left of it
    QVERIFY(!grid.OverBuyIcon(QPoint(98 - 10, 2 * 20 + 5)));  // row 2 has no data
  }

  void textIsCentredByByteLength() {
    QCOMPARE(ResultGridModel::TextLeft(0, 78, 14, 8), 12);
    QCOMPARE(ResultGridModel::TextLeft(10, 43, 12, 4), 10 + 1 + (43 - 24) / 2);
    QCOMPARE(ResultGridModel::FontPixels(8), 12);
    QCOMPARE(ResultGridModel::FontPixels(9), 14);
  }
};

QTEST_MAIN(ResultGridTest)
#include "result_grid_test.moc"
