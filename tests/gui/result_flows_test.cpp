// The grid and what belongs to it, walked as a traveller walks them: the
// side pane over the seat columns closes, the count, the sort marks and the
// filters always describe the rows shown, every seat column sorts, an empty
// grid says why, and a failed export says why in Chinese.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTreeView>

#include "fake_web_pane.h"
#include "flow_harness.h"
#include "platform/text_codec.h"
#include "timetable/embedded.h"
#include "widgets/flat_button.h"
#include "widgets/result_filter_bar.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "windows/query_panel.h"
#include "windows/web_channels.h"

using testutil::G;

namespace {

// 北京 → 上海: D2 07:00, K3 08:10 (passing), G1 09:00, each with its own
// four fares; 北京 → 拉萨 only with a change at 西安.
const char kTimetable[] = R"(t1
#
2019-10-17
#
北京 BJ
上海 SH
天津 TJ
西安 XA
拉萨 LS
#
G1|高速动车|Q|北京 09:00 09:00 0 上海 13:30 13:30 1318|00001
D2|动车组|Q|北京 07:00 07:00 0 上海 15:00 15:00 1400|00002
K3|快速|Q|天津 06:00 06:00 0 北京 08:00 08:10 137 上海 20:00 20:00 1463|000000000000003
T4|特快|Q|北京 10:00 10:00 0 西安 22:00 22:00 1200|00004
T5|特快|Q|西安 23:00 23:00 0 拉萨 20:00 20:00 2900|00004
#
0|0|0|0|553|933|1200|1500|410|650|800|990|156.5|270|281.5|433.5|300|450|500|800|
)";

}  // namespace

class ResultFlowsTest final : public FlowHarness {
  Q_OBJECT

 private:
  FakePanes panes_;

  QString Cell(int row, int column) const { return w_->Results()->GridModel().CellText(row, column); }
  QStringList ColumnTexts(int column) const {
    QStringList out;
    for (int r = 0; r < ctx_->results.resultCount; ++r) out << Cell(r, column);
    return out;
  }
  // The rows the grid paints with data.
  int RowsWithData() const {
    int n = 0;
    while (w_->Results()->GridModel().RowHasData(n)) ++n;
    return n;
  }
  FlatButton* Header(int column) const { return w_->Results()->ColumnHeader(column); }
  // The headers that carry a sort arrow.
  QStringList SortMarks() const {
    QStringList out;
    for (int c = 0; c < 14; ++c)
      if (Header(c)->text().contains(QStringLiteral("↑")) || Header(c)->text().contains(QStringLiteral("↓")))
        out << Header(c)->text();
    if (w_->Results()->OfflineFaresButton()->text() != QStringLiteral("离线票价"))
      out << w_->Results()->OfflineFaresButton()->text();
    return out;
  }
  void ClickHeader(int column) { Click(Header(column)); }
  QRadioButton* Filter(const char* caption) const {
    for (int i = 0; i < ResultFilterBar::kFilters; ++i)
      if (w_->Filters()->FilterButton(i)->text() == QString::fromUtf8(caption)) return w_->Filters()->FilterButton(i);
    return nullptr;
  }

 private slots:
  void init() { StartWindow(kTimetable, panes_.Factory()); }
  void cleanup() {
    StopWindow();
    panes_.panes.clear();
  }

  // --- the side pane over the seat columns

  void sidePaneCloses_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"its close button", "Escape", "a new query", "离线票价", "在线余票", "another channel",
                            "train records"})
      QTest::newRow(how) << QString::fromUtf8(how);
  }
  void sidePaneCloses() {
    QFETCH(QString, how);
    WebChannels* web = w_->Web();
    AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
    const int gridWidth = w_->Results()->Grid()->width();
    const int lastColumn = w_->Results()->Grid()->ColumnWidth(13);
    for (int round = 0; round < 2; ++round) {
      ClickMenu(w_->MenuActions().agents);
      QVERIFY(web->SidePaneFrame()->isVisible());
      QVERIFY(w_->Results()->Grid()->width() < gridWidth);
      // The close button sits in the pane's top right corner, over the page.
      const QRect close(web->SidePaneCloseButton()->mapTo(web->SidePaneFrame(), QPoint(0, 0)),
                        web->SidePaneCloseButton()->size());
      QVERIFY(web->SidePaneCloseButton()->isVisible());
      QCOMPARE(close.right(), web->SidePaneFrame()->width() - 1);
      QCOMPARE(close.top(), 0);
      if (how == "its close button") {
        Click(web->SidePaneCloseButton());
      } else if (how == "Escape") {
        Key(Qt::Key_Escape);
      } else if (how == "a new query") {
        AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      } else if (how == "离线票价") {
        Click(w_->Results()->OfflineFaresButton());
      } else if (how == "在线余票") {
        // The mode asks the service at once.
        Click(w_->Results()->OnlineTicketsButton());
      } else if (how == "another channel") {
        Click(web->ChannelButton(1));
        Click(web->ChannelButton(0));
      } else {
        ClickMenu(w_->MenuActions().records);
      }
      QVERIFY(!web->SidePaneFrame()->isVisible());
      // The grid has its seat columns back.
      QCOMPARE(w_->Results()->Grid()->width(), gridWidth);
      QCOMPARE(w_->Results()->Grid()->ColumnWidth(13), lastColumn);
      if (how == "在线余票") Click(w_->Results()->OfflineFaresButton());
      if (how == "train records") Click(w_->Results()->History(), QPoint(5, w_->Results()->History()->height() - 5));
    }
    // The tests' service is a closed port: the first online query of the run
    // explains why it sees no tickets, and nothing else speaks up.
    if (how == "在线余票" && messages_.size() == 1 && messages_.first().contains(QStringLiteral("网络故障")))
      messages_.clear();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  // Offline, the pane shows the program's page: it speaks of ticket agents
  // and error reports, and of nothing the pane does not do.
  void sidePanesOfflinePageSpeaksOfItsOwnWork() {
    const std::string_view page = tt::EmbeddedResource("TXT", "HTML2");
    const QString text = FromGbk(page);
    QVERIFY(text.contains(QStringLiteral("订票点")));
    QVERIFY(text.contains(QStringLiteral("纠错")));
    QVERIFY(text.contains(QStringLiteral("Esc")));
    QVERIFY(!text.contains(QStringLiteral("余票")));
    QVERIFY(!text.contains(QStringLiteral("余额")));
  }

  // --- the count, the sort marks and the filters follow the grid

  void recordQueryShowsItsOwnCountAndNoSortMark() {
    for (int round = 0; round < 2; ++round) {
      AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：3"));
      ClickHeader(8);  // 里程
      QCOMPARE(SortMarks().size(), 1);
      QVERIFY(SortMarks().first().startsWith(QStringLiteral("里程")));
      Click(Filter("动车"));  // a filter chosen before the record
      ClickMenu(w_->MenuActions().records);
      Click(w_->Results()->History()->Labels()[0]);  // the longest run: T5
      QCOMPARE(RowsWithData(), 1);
      QCOMPARE(Cell(0, 0), QStringLiteral("T5"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：1"));
      QCOMPARE(SortMarks(), QStringList());
      QVERIFY(w_->Filters()->FilterButton(0)->isChecked());
      // The filters start from the record's train, not from the query before.
      Click(Filter("始发"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：%1").arg(RowsWithData()));
      Click(Filter("全部"));
      QCOMPARE(Cell(0, 0), QStringLiteral("T5"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：1"));
      Click(w_->Results()->History(), QPoint(5, w_->Results()->History()->height() - 5));
      QTRY_VERIFY(!w_->Results()->History()->isVisible());
    }
  }

  void transferWindowShowsTheEmptyGridsCount() {
    for (int round = 0; round < 2; ++round) {
      AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      ClickHeader(8);
      QString countBehind;
      QStringList marksBehind;
      int rowsBehind = -1;
      w_->Workflow()->transferWindowHookForTest = [&](TransferWindow& list) {
        countBehind = ResultText();
        marksBehind = SortMarks();
        rowsBehind = RowsWithData();
        QTimer::singleShot(0, &list, [this, &list] {
          list.reject();
          ActivateMainWindow();
        });
      };
      AskJourney(QStringLiteral("北京"), QStringLiteral("拉萨"));
      QCOMPARE(rowsBehind, 0);
      QCOMPARE(countBehind, QStringLiteral("查询结果：0"));
      QCOMPARE(marksBehind, QStringList());
    }
  }

  void displayFilterTakesTheSortMarkWithTheOrder() {
    for (int round = 0; round < 2; ++round) {
      AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      QCOMPARE(ColumnTexts(0), (QStringList{"D2", "K3", "G1"}));
      ClickHeader(0);  // 车次, in either direction another order than by departure
      QVERIFY(ColumnTexts(0) != (QStringList{"D2", "K3", "G1"}));
      QCOMPARE(SortMarks().size(), 1);
      for (const char* filter : {"全部", "动车"}) {
        Click(Filter(filter));
        // Back in the answer's order, and the headers say so.
        const QStringList departures = ColumnTexts(5);
        QStringList sorted = departures;
        sorted.sort();
        QCOMPARE(departures, sorted);
        QCOMPARE(SortMarks(), QStringList{QStringLiteral("发时↓")});
        QCOMPARE(ResultText(), QStringLiteral("查询结果：%1").arg(RowsWithData()));
      }
      // The running-day filter of the date strip likewise.
      ClickHeader(0);
      Click(w_->Results()->AllDaysCheck());
      QCOMPARE(SortMarks(), QStringList{QStringLiteral("发时↓")});
      Click(w_->Results()->AllDaysCheck());
      Click(Filter("全部"));
    }
  }

  // Every seat column sorts by its amounts, one way, then the other on a second click.
  void everySeatColumnSorts_data() {
    QTest::addColumn<int>("column");
    const char* const captions[] = {"硬座", "软座", "硬卧中", "软卧下"};
    for (int c = 10; c <= 13; ++c) QTest::newRow(captions[c - 10]) << c;
  }
  void everySeatColumnSorts() {
    QFETCH(int, column);
    AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
    for (int round = 0; round < 2; ++round) {
      QList<double> first, second;
      ClickHeader(column);
      for (const QString& t : ColumnTexts(column)) first << t.toDouble();
      QVERIFY(w_->Results()->OfflineFaresButton()->text().startsWith(QStringLiteral("参考票价")));
      ClickHeader(column);
      for (const QString& t : ColumnTexts(column)) second << t.toDouble();
      QCOMPARE(first.size(), 3);
      // The amounts differ from train to train: each order is a real one.
      QVERIFY2(std::is_sorted(first.rbegin(), first.rend()) && first.first() > first.last(),
               qPrintable(ColumnTexts(column).join(',')));
      QVERIFY(std::is_sorted(second.begin(), second.end()) && second.first() < second.last());
    }
  }

  // --- an empty grid says why

  void unknownTrainNumberSaysSoInTheStatusBar() {
    for (int round = 0; round < 2; ++round) {
      Key(Qt::Key_F3);
      Type(QStringLiteral("g9999"));
      Key(Qt::Key_Return);
      QCOMPARE(ResultText(), QStringLiteral("查询结果：0"));
      QVERIFY2(w_->Status()->text().contains(QStringLiteral("G9999")), qPrintable(w_->Status()->text()));
      QVERIFY(w_->Status()->ShownText().contains(QStringLiteral("G9999")));  // not cut off
      // A train that exists: rows, and the standing notice again.
      Key(Qt::Key_F3);
      Type(QStringLiteral("k3"));
      Key(Qt::Key_Return);
      QCOMPARE(ResultText(), QStringLiteral("查询结果：1"));
      QVERIFY(!w_->Status()->text().contains(QStringLiteral("G9999")));
    }
    QVERIFY(messages_.isEmpty());
  }

  // --- export failures

  void failedExportSaysWhyInChinese_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing/结果.txt" << "文件夹不存在";
    QTest::newRow("folder is a file") << "plain.txt/结果.txt" << "文件夹不存在";
    QTest::newRow("name of a folder") << "folder" << "已是一个文件夹";
  }
  void failedExportSaysWhyInChinese() {
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
    ui_->saveAs = dir.filePath(where);
    for (int round = 0; round < 2; ++round) {
      messages_.clear();
      captions_.clear();
      ClickMenu(w_->MenuActions().exportTxt, w_->MenuActions().exportInfo);
      QTRY_COMPARE(messages_.size(), 1);
      const QString m = messages_.first();
      QVERIFY2(m.startsWith(QStringLiteral("无法导出查询结果")), qPrintable(m));
      QVERIFY2(m.contains(reason), qPrintable(m));
      QVERIFY(m.contains(QDir::toNativeSeparators(ui_->saveAs)));
      // No English of the system in it, under the program's title.
      QVERIFY2(!m.contains(QStringLiteral("Cannot")) && !m.contains(QStringLiteral("No such")), qPrintable(m));
      QCOMPARE(captions_.first(), QApplication::applicationDisplayName());
    }
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("folder/结果.txt"))));
  }

  // The save dialog speaks Chinese whatever the system's language: its
  // buttons, and the type, size and date of the files it lists.
  void saveDialogIsChineseWhateverTheLocale() {
    SpeakChinese(*QCoreApplication::instance());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("旅行")));
    QFile file(dir.filePath(QStringLiteral("车次.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();
    QtUiServices real;
    for (int round = 0; round < 2; ++round) {
      QMap<QString, QStringList> rows;  // name -> size, type, date
      QString saveButton;
      QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
        for (int r = 0; r < 2; ++r) {
          QStringList cells;
          for (int c = 0; c < 4; ++c) cells << view->model()->index(r, c, view->rootIndex()).data().toString();
          rows[cells.takeFirst()] = cells;
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
          if (b->isDefault()) saveButton = b->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
      });
      QCOMPARE(real.SaveFileName(w_.get(), QStringLiteral("文本文件 (*.txt)"), QStringLiteral("结果"), QStringLiteral("txt")),
               QString());
      QCOMPARE(rows.value(QStringLiteral("旅行")).mid(0, 2), (QStringList{QString(), QStringLiteral("文件夹")}));
      QCOMPARE(rows.value(QStringLiteral("车次.txt")).mid(0, 2), (QStringList{QStringLiteral("3 KB"), QStringLiteral("TXT 文件")}));
      const QString date = rows.value(QStringLiteral("车次.txt")).value(2);
      QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{2}$")).match(date).hasMatch(),
               qPrintable(date));
      QVERIFY2(saveButton.startsWith(QStringLiteral("保存")), qPrintable(saveButton));
    }
  }
};

QTEST_MAIN(ResultFlowsTest)
#include "result_flows_test.moc"
