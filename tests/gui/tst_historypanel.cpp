/*
 * Tests TPnl_CC as TFrm_Main shows it: a list of recent station pairs and train numbers taken from
 * the "ZZ" and "CC" settings, a list of seven record labels, what clicking a label does, and
 * clearing. Each slot gets a fresh TestContext and form from init, with both settings written
 * before the form is built. cleanup destroys the form before the context it was built from.
 * Animation is switched off once for the whole run. The transfer window hook rejects any transfer
 * window at once, so no slot waits on it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "FlatButton.h"
#include "HistoryPanel.h"
#include "MainForm.h"
#include "ResultGrid.h"
#include "StationBox.h"
#include "ZZZList.h"
#include "gui_test_util.h"

using testutil::G;

namespace {

const char kTimetable[] = R"(t
#
2019-10-17
#
北京 BJ
上海 SH
广州 GZ
深圳 SZ
#
K1|快速|Q|北京 08:00 08:00 0 上海 20:00 20:00 1463|00000
K2|快速|Q|上海 08:00 08:00 0 北京 20:00 20:00 1463|00000
T3|特快|Q|北京 08:00 08:00 0 广州 08:00 08:00 2294|00000
#
1|2|||
)";

QStringList Texts(const QList<QLabel*>& labels) {
  QStringList out;
  for (QLabel* l : labels) out << l->text();
  return out;
}

}  // namespace

class HistoryPanelTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<TFrm_Main> w_;

 private slots:
  void initTestCase() { TPnl_CC::animate = false; }

  void init() {
    QStandardPaths::setTestModeEnabled(true);
    tc_ = std::make_unique<TestContext>(kTimetable);
    tc_->settings->values["ZZ"] = G("北京 上海 广州 深圳");
    // Seven train numbers are stored, but the panel shows only the first six, G1 to G6.
    tc_->settings->values["CC"] = "G1 G2 G3 G4 G5 G6 G7";
    w_ = std::make_unique<TFrm_Main>(tc_->ctx);
    // Rejection is posted with singleShot, so it runs from the window's event loop after the hook
    // returns.
    w_->transferWindowHookForTest = [](TFrm_ZZZList& list) { QTimer::singleShot(0, &list, &QDialog::reject); };
    w_->show();
  }

  void cleanup() {
    w_.reset();
    tc_.reset();
  }

  void historyLabels() {
    w_->N15Click();
    TPnl_CC* p = w_->HistoryPanel();
    QVERIFY(p->isVisible());
    QCOMPARE(p->Pnl_Show()->text(), QStringLiteral("　最近查询记录"));
    const QList<QLabel*> labels = p->Labels();
    // The four names are read as two pairs, and each pair is shown both ways. The train numbers
    // follow.
    QCOMPARE(Texts(labels), (QStringList{"北京-上海", "上海-北京", "广州-深圳", "深圳-广州", "G1", "G2", "G3", "G4", "G5", "G6"}));
    QCOMPARE(labels[0]->y(), 68);
    QCOMPARE(labels[2]->y(), 100);
    QCOMPARE(labels[4]->pos(), QPoint(15, 244));
    // The second train label starts after the first: 7 pixels for each of the 2 bytes of "G1",
    // plus a 10-pixel gap.
    QCOMPARE(labels[5]->x(), 15 + 7 * 2 + 10);
    // The panel spans the three buttons Fb(17) to Fb(19), less 3 pixels.
    QCOMPARE(p->width(), w_->Fb(17)->width() + w_->Fb(18)->width() + w_->Fb(19)->width() - 3);
  }

  void onlyTheNewestFivePairs() {
    tc_->settings->values["ZZ"] = G("a b c d e f g h i j k l");
    TFrm_Main w(tc_->ctx);
    w.show();
    w.N15Click();
    // Twelve names make six pairs, but only five are kept. Shown both ways, they give 10 labels,
    // plus the six train numbers.
    QCOMPARE(w.HistoryPanel()->Labels().size(), 2 * 5 + 6);
  }

  void pairLabelRunsTheQueryInTheButtonsDirection() {
    w_->N15Click();
    // "←": the query runs from the to-box to the from-box.
    w_->Btn_FC()->setText("←");
    w_->HistoryPanel()->ClickLabel(w_->HistoryPanel()->Labels()[1]);  // 上海-北京
    QCOMPARE(w_->Cb_FZ()->currentText(), QStringLiteral("上海"));
    QCOMPARE(w_->CB_DZ()->currentText(), QStringLiteral("北京"));
    QVERIFY(w_->RD_ZZCX()->isChecked());
    // With 上海 in the from-box and 北京 in the to-box, the reversed query finds K1, which runs from
    // 北京 at 08:00 to 上海, and not K2.
    QCOMPARE(w_->GridModel().CellText(0, 0), QStringLiteral("K1"));  // 北京 → 上海
    QVERIFY(!w_->HistoryPanel()->isVisible());
  }

  void recordLabelShowsOneTrain() {
    w_->N14Click();
    TPnl_CC* p = w_->HistoryPanel();
    QCOMPARE(p->Pnl_Show()->text(), QStringLiteral("　趣味列车之最"));
    QCOMPARE(p->Labels().size(), 7);
    QCOMPARE(p->Labels()[0]->text(), QStringLiteral("1.里程最长的列车"));
    // Record labels are 39 pixels apart starting at y 56, so the seventh sits at 56 + 39 * 6 =
    // 290.
    QCOMPARE(p->Labels()[6]->pos(), QPoint(15, 56 + 39 * 6));
    // T3 runs farthest (2294 km).
    p->ClickLabel(p->Labels()[0]);
    QCOMPARE(tc_->ctx.results.resultCount, 1);
    QCOMPARE(w_->GridModel().CellText(0, 0), QStringLiteral("T3"));
    QVERIFY(p->isVisible());  // the panel stays open
    QCOMPARE(w_->Lbl_Result()->text(), QStringLiteral("查询结果：0"));  // not updated
  }

  void clearingLeavesOnlyHeadings() {
    w_->N16Click();
    w_->N15Click();
    QVERIFY(w_->HistoryPanel()->Labels().isEmpty());
    // Headings are not in Labels(), so they are counted among all QLabel children by their texts.
    int headings = 0;
    for (QLabel* l : w_->HistoryPanel()->findChildren<QLabel*>())
      if (l->text() == "站站" || l->text() == "车次" || l->text() == "车站") ++headings;
    QCOMPARE(headings, 3);
  }
};

QTEST_MAIN(HistoryPanelTest)
#include "tst_historypanel.moc"
