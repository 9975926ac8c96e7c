// The main window's shell on real screens: it opens within the work area
// with no two controls on top of each other, follows resizes and maximise by
// a window manager as it follows its own, and a short click on its title bar
// never hands the pointer to the window system.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <QtTest>

#include "gui_test_util.h"
#include "platform/clock.h"
#include "platform/window_drag.h"
#include "web/web_pane.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"

namespace {

const char kTimetable[] = R"(t1
#
2019-10-17
#
北京 BJ
北京西 BJX
上海 SH
#
K2|快速|Q|北京 08:00 08:10 0 上海 20:00 20:00 1463|000000000000002
#
100|200|||553|933|||300|450|500|800|
)";

// The controls a person sees: buttons, boxes, labels, grids, panes. Group
// boxes and panels only hold them and are looked into.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const WebPane*>(w);
}

void CollectControls(QWidget* parent, QWidget* window, QList<QWidget*>& out) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || !w->isVisibleTo(window)) continue;
    if (IsControl(w)) out << w;
    else CollectControls(w, window, out);
  }
}

QRect InWindow(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

QString Name(const QWidget* w) {
  QString n = w->objectName();
  if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += QLatin1Char('"') + b->text() + QLatin1Char('"');
  if (auto* l = qobject_cast<const QLabel*>(w)) n += QLatin1Char('"') + l->text().left(12) + QLatin1Char('"');
  return n;
}

// Every visible control lies within the window and on no other; neighbours
// may share the one-pixel border the flat headers are drawn with.
QStringList LayoutFaults(QWidget& window) {
  QStringList faults;
  QList<QWidget*> controls;
  CollectControls(&window, &window, controls);
  const QRect inside = window.rect();
  for (int i = 0; i < controls.size(); ++i) {
    const QRect a = InWindow(controls[i], &window);
    if (!inside.contains(a)) faults << Name(controls[i]) + QStringLiteral(" outside the window");
    for (int j = i + 1; j < controls.size(); ++j) {
      const QRect both = a.intersected(InWindow(controls[j], &window));
      if (both.width() > 1 && both.height() > 1) faults << Name(controls[i]) + QStringLiteral(" on ") + Name(controls[j]);
    }
  }
  return faults;
}

// The parts that must fill the window whatever its size: the grid reaches
// across it, the status bar runs along its bottom up to the app links, and
// the title bar's buttons sit at its right end.
QStringList FillFaults(MainWindow& w) {
  QStringList faults;
  const int W = w.width();
  const int H = w.height();
  const QRect grid = InWindow(w.Results()->Grid(), &w);
  if (grid.left() > W * 3 / 100 || grid.right() < W - W * 3 / 100 - 4)
    faults << QStringLiteral("grid %1..%2 in %3").arg(grid.left()).arg(grid.right()).arg(W);
  const QRect status = InWindow(w.Status(), &w);
  if (status.bottom() < H - 22 || status.bottom() >= H) faults << QStringLiteral("status at y %1").arg(status.top());
  if (status.right() < W / 2) faults << QStringLiteral("status ends at %1 of %2").arg(status.right()).arg(W);
  auto* close = w.findChild<QLabel*>(QStringLiteral("closeButton"));
  if (InWindow(close, &w).right() != W - 1) faults << QStringLiteral("close button at %1").arg(close->x());
  const QRect strip = InWindow(w.BrowserStrip(), &w);
  if (strip.bottom() < H - 22 - 10) faults << QStringLiteral("lower strip ends at %1 of %2").arg(strip.bottom()).arg(H);
  // The date strip shows whole days up to its page buttons at the grid's right end.
  const TravelDateStrip* days = w.Results()->DateStrip();
  const QRect later = InWindow(w.findChild<QPushButton*>(QStringLiteral("laterDaysButton")), &w);
  const QRect earlier = InWindow(w.findChild<QPushButton*>(QStringLiteral("earlierDaysButton")), &w);
  if (days->width() % (TravelDateStrip::kColWidth + 1) != 0) faults << QStringLiteral("a day cut: strip %1 wide").arg(days->width());
  if (InWindow(days, &w).right() >= earlier.left()) faults << QStringLiteral("days under the page buttons");
  if (later.right() < grid.right() - 4) faults << QStringLiteral("page buttons end at %1, grid at %2").arg(later.right()).arg(grid.right());
  return faults;
}

// What a window manager does when it takes the pointer for a move: until
// the button comes up (here: the next press), no key and no click reaches
// the program.
class GrabbingWindowSystem final : public QObject {
 public:
  int moves = 0;
  bool grabbing = false;
  GrabbingWindowSystem() {
    WindowDrag::startSystemMove = [this](QWidget&) {
      ++moves;
      grabbing = true;
      return true;
    };
    qApp->installEventFilter(this);
  }
  ~GrabbingWindowSystem() override {
    qApp->removeEventFilter(this);
    WindowDrag::startSystemMove = [](QWidget& w) { return w.windowHandle() && w.windowHandle()->startSystemMove(); };
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (!grabbing) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonRelease:
        return true;
      case QEvent::MouseButtonPress:
        grabbing = false;  // the move ends where this press drops the window
        return true;
      default:
        return false;
    }
  }
};

void SendMove(QWidget* w, const QPoint& at, Qt::MouseButtons buttons) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

}  // namespace

class WindowShellTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<MainWindow> w_;

  void Open(const QRect& screen, const QRect& workArea) {
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->SetScreenForTest(screen, workArea);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  QLineEdit* FromEdit() const { return w_->Panel()->FromStationBox()->lineEdit(); }

 private slots:
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(9, 0)); });
    tc_ = std::make_unique<TestContext>(kTimetable);
  }

  void cleanup() {
    w_.reset();
    tc_.reset();
  }

  void opensWithinTheScreenWithoutOverlaps_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("workArea");
    QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
    QTest::newRow("1024x600 with a panel") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 568);
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720);
    QTest::newRow("1280x720 panel on top") << QRect(0, 0, 1280, 720) << QRect(0, 30, 1280, 690);
    QTest::newRow("1366x768 with a taskbar") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040);
    QTest::newRow("second screen right") << QRect(1920, 0, 1280, 720) << QRect(1920, 0, 1280, 720);
  }

  void opensWithinTheScreenWithoutOverlaps() {
    QFETCH(QRect, screen);
    QFETCH(QRect, workArea);
    Open(screen, workArea);
    for (int round = 0; round < 2; ++round) {
      QVERIFY2(workArea.contains(w_->geometry()), qPrintable(QStringLiteral("window %1,%2 %3x%4")
                                                                  .arg(w_->x()).arg(w_->y()).arg(w_->width()).arg(w_->height())));
      QCOMPARE(LayoutFaults(*w_), QStringList());
      QCOMPARE(FillFaults(*w_), QStringList());
      // The window system is told the least size the layout holds, within the screen.
      QVERIFY(workArea.size().expandedTo(w_->minimumSize()) == workArea.size());

      w_->ToggleMaximised();
      QCOMPARE(w_->geometry(), workArea);
      QCOMPARE(LayoutFaults(*w_), QStringList());
      QCOMPARE(FillFaults(*w_), QStringList());
      w_->ToggleMaximised();
      QVERIFY(!w_->Maximised());
    }
  }

  void windowManagerResizesLayTheWindowOut_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("the least size") << QSize();
    QTest::newRow("low and wide") << QSize(1200, 560);
    QTest::newRow("narrow and tall") << QSize(990, 900);
    QTest::newRow("the whole screen") << QSize(1280, 994);
  }

  void windowManagerResizesLayTheWindowOut() {
    QFETCH(QSize, size);
    Open(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    if (!size.isValid()) size = w_->minimumSize();
    for (int round = 0; round < 2; ++round) {
      // The window manager sets a size; the program gets the resize event.
      w_->resize(size);
      QCOMPARE(w_->size(), size);
      QCOMPARE(LayoutFaults(*w_), QStringList());
      QCOMPARE(FillFaults(*w_), QStringList());
      w_->resize(1018, 756);
      QCOMPARE(LayoutFaults(*w_), QStringList());
    }
  }

  void windowManagerMaximiseIsTheWindowsOwn() {
    Open(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    auto* maximise = w_->findChild<QLabel*>(QStringLiteral("maximiseButton"));
    for (int round = 0; round < 2; ++round) {
      // The window manager maximises: the state changes and the size follows.
      const Qt::WindowStates before = w_->windowState();
      w_->setWindowState(before | Qt::WindowMaximized);
      w_->resize(1280, 994);
      QVERIFY(w_->Maximised());
      QCOMPARE(maximise->text(), QStringLiteral("❐"));
      QCOMPARE(LayoutFaults(*w_), QStringList());
      QCOMPARE(FillFaults(*w_), QStringList());
      // A maximised window does not move by its title bar.
      const QPoint at = w_->pos();
      QTest::mousePress(w_.get(), Qt::LeftButton, {}, QPoint(300, 10));
      SendMove(w_.get(), QPoint(400, 60), Qt::LeftButton);
      QTest::mouseRelease(w_.get(), Qt::LeftButton, {}, QPoint(400, 60));
      QCOMPARE(w_->pos(), at);
      // The window's own button restores it, and the window manager learns it.
      QTest::mouseClick(maximise, Qt::LeftButton);
      QVERIFY(!w_->Maximised());
      QVERIFY(!(w_->windowState() & Qt::WindowMaximized));
      QCOMPARE(maximise->text(), QStringLiteral("□"));
      QCOMPARE(w_->size(), QSize(1018, 756));
      QCOMPARE(LayoutFaults(*w_), QStringList());
    }
  }

  void shortTitleBarClickLeavesTheKeyboardToTheFromBox_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("empty title bar") << "bar";
    QTest::newRow("window caption") << "caption";
    QTest::newRow("maximise button") << "maximiseButton";
  }

  void shortTitleBarClickLeavesTheKeyboardToTheFromBox() {
    QFETCH(QString, where);
    Open(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    GrabbingWindowSystem windowSystem;
    for (int round = 0; round < 2; ++round) {
      QWidget* target = w_.get();
      QPoint at(150, 12);
      if (where == QLatin1String("caption")) {
        at = w_->findChild<QLabel*>(QStringLiteral("titleLabel"))->geometry().center();
      } else if (where != QLatin1String("bar")) {
        target = w_->findChild<QLabel*>(where);
        at = target->rect().center();
      }
      QTest::mouseMove(target, at);
      QTest::mousePress(target, Qt::LeftButton, {}, at);
      QTest::qWait(10);
      QTest::mouseRelease(target, Qt::LeftButton, {}, at);
      QCOMPARE(windowSystem.moves, 0);
      // Typing goes where the cursor was.
      w_->Panel()->FromStationBox()->FocusAndSelectAll();
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("BJ"));
      QCOMPARE(FromEdit()->text(), QStringLiteral("BJ"));
      FromEdit()->clear();
    }
    // The maximise button did its job each time: twice toggled, back to normal.
    QVERIFY(!w_->Maximised());
  }

  void dragPastTheDragDistanceMovesTheWindow_data() {
    QTest::addColumn<int>("beyond");  // pixels past the drag distance
    QTest::addColumn<bool>("systemMoves");
    QTest::newRow("one short, window system") << -1 << true;
    QTest::newRow("at the distance, window system") << 0 << true;
    QTest::newRow("one short, no window system move") << -1 << false;
    QTest::newRow("well past, no window system move") << 40 << false;
  }

  void dragPastTheDragDistanceMovesTheWindow() {
    QFETCH(int, beyond);
    QFETCH(bool, systemMoves);
    Open(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    int moves = 0;
    WindowDrag::startSystemMove = [&moves, systemMoves](QWidget&) {
      ++moves;
      return systemMoves;
    };
    const int step = QApplication::startDragDistance() + beyond;
    const bool past = beyond >= 0;
    for (int round = 0; round < 2; ++round) {
      const QPoint origin = w_->pos();
      const QPoint at(150, 12);
      moves = 0;
      QTest::mousePress(w_.get(), Qt::LeftButton, {}, at);
      SendMove(w_.get(), at + QPoint(step, 0), Qt::LeftButton);
      QCOMPARE(moves, past ? 1 : 0);
      // Without a move of the window system's, the window follows the pointer.
      QCOMPARE(w_->pos(), past && !systemMoves ? origin + QPoint(step, 0) : origin);
      QTest::mouseRelease(w_.get(), Qt::LeftButton, {}, at + QPoint(step, 0));
      // A move without the button is no drag.
      SendMove(w_.get(), at + QPoint(2 * step + 5, 0), Qt::NoButton);
      QCOMPARE(moves, past ? 1 : 0);
      w_->move(origin);
    }
    WindowDrag::startSystemMove = [](QWidget& w) { return w.windowHandle() && w.windowHandle()->startSystemMove(); };
  }

  // Without the test seam: the screen the offscreen platform was started
  // with (the tests run it at several sizes).
  void fitsTheRealScreen() {
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    const QRect area = w_->screen()->availableGeometry();
    QVERIFY(area.contains(w_->geometry()));
    QCOMPARE(LayoutFaults(*w_), QStringList());
    QCOMPARE(FillFaults(*w_), QStringList());
    w_->ToggleMaximised();
    QCOMPARE(w_->geometry(), area);
    QCOMPARE(LayoutFaults(*w_), QStringList());
    QCOMPARE(FillFaults(*w_), QStringList());
  }
};

QTEST_MAIN(WindowShellTest)
#include "window_shell_test.moc"
