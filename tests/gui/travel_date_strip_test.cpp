/*
 * Tests TravelDateStrip's static text helpers and the widget itself, with the clock pinned so that
 * "today" is a fixed date. Data rows check the upper date text and lower weekday text for a column
 * counted from today, including leap-year cases. Other slots check text centring, day marking from
 * tt::ExpandRunningDays output, and how a click and the arrow keys change the selected column.
 * cleanup runs after every slot, so a time pinned in one slot is not carried into the next.
 */
#include <QSignalSpy>
#include <QtTest>

#include "platform/clock.h"
#include "query/filter.h"
#include "widgets/travel_date_strip.h"

class DateStripTest final : public QObject {
  Q_OBJECT

 private slots:
  // An empty source is passed after each slot, so no slot depends on a time set by an earlier one.
  void cleanup() { Clock::SetSourceForTest({}); }

  void dayTexts_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("first day") << QDate(2019, 1, 30) << 0 << "1.30" << "三";
    // Column 0 is today, so column 59 is 59 days on: from Jan 30, 2019, passing Feb 28 lands on
    // Mar 30. With 2020's Feb 29 the same count lands one day earlier, on Mar 29.
    QTest::newRow("last day, common year") << QDate(2019, 1, 30) << 59 << "3.30" << "六";
    QTest::newRow("last day, leap year") << QDate(2020, 1, 30) << 59 << "3.29" << "日";
    QTest::newRow("leap day") << QDate(2020, 1, 30) << 30 << "2.29" << "六";
  }

  void dayTexts() {
    QFETCH(QDate, today);
    QFETCH(int, column);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QCOMPARE(TravelDateStrip::UpperText(today, column), upper);
    QCOMPARE(TravelDateStrip::LowerText(today, column), lower);
  }

  void textsAreCentredBySevenPixelsPerByte() {
    // A 5-byte text is 35 pixels wide and a 3-byte one 21, so the narrower text starts 7 pixels
    // further right: 4 against 11.
    QCOMPARE(TravelDateStrip::TextLeft(0, 5), 4);   // 12.25
    QCOMPARE(TravelDateStrip::TextLeft(0, 3), 11);  // 1.5
  }

  void runningDaysMarkWholeDatesOnly() {
    Clock::SetSourceForTest([] { return QDateTime(QDate(2014, 1, 1), QTime(8, 0)); });
    const std::string expansion = tt::ExpandRunningDays("2014-01-01", "0101");
    QCOMPARE(QString::fromStdString(expansion), QStringLiteral(" 1.2 1.4"));
    TravelDateStrip strip;
    strip.SetMarkedDays(QString::fromStdString(expansion));
    QVERIFY(strip.IsMarked(1));   // 1.2
    QVERIFY(strip.IsMarked(3));   // 1.4
    QVERIFY(!strip.IsMarked(0));
    QVERIFY(!strip.IsMarked(23));  // 1.24 is not 1.2
    // With "Q" as the pattern, the expansion marks no day at all.
    strip.SetMarkedDays(QString::fromStdString(tt::ExpandRunningDays("2014-01-01", "Q")));
    QVERIFY(!strip.HasMarkedDays());
  }

  void clickSelectsTheDayAndSetsTheDateText() {
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(8, 0)); });
    TravelDateStrip strip;
    strip.resize(905, 32);
    strip.show();
    // At 08:00 the selection starts on column 1, tomorrow, and the request text follows it.
    QCOMPARE(strip.SelectedColumn(), 1);
    QCOMPARE(strip.SelectedDateText(), QStringLiteral("10.17"));  // today, not the selected tomorrow
    QCOMPARE(strip.TravelDateRequestText(), QStringLiteral("2019-10-18"));
    QSignalSpy pressed(&strip, &TravelDateStrip::DayPressed);
    // Columns are 43 pixels apart, so x = 3 * 43 + 10 falls 10 pixels inside column 3, which is
    // 10.20.
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, QPoint(3 * 43 + 10, 10));
    QCOMPARE(strip.SelectedColumn(), 3);
    QCOMPARE(strip.SelectedDateText(), QStringLiteral("10.20"));
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.first().first().toInt(), 3);
    // The arrow keys move the selection but not the filter's date text.
    QTest::keyClick(&strip, Qt::Key_Right);
    QCOMPARE(strip.SelectedColumn(), 4);
    QCOMPARE(strip.TravelDateRequestText(), QStringLiteral("2019-10-21"));
    QCOMPARE(strip.SelectedDateText(), QStringLiteral("10.20"));
  }
};

QTEST_MAIN(DateStripTest)
#include "travel_date_strip_test.moc"
