// What the window tests that walk the program as a traveller share: a main
// window over a small timetable, real message boxes that a person reads and
// closes with Enter, keys that go to whatever has the focus, and clicks on
// the widget a person would touch.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui_test_util.h"
#include "platform/clock.h"
#include "query/queries.h"
#include "timetable/results.h"
#include "widgets/history_panel.h"
#include "windows/main_window.h"
#include "windows/query_workflow.h"
#include "windows/result_view.h"
#include "windows/transfer_window.h"

// Real message boxes; the rest of the platform dialogs are captured.
class RealMessagesUi final : public UiServices {
 public:
  void Warn(QWidget* parent, const QString& text) override { real_.Warn(parent, text); }
  void Inform(QWidget* parent, const QString& caption, const QString& text) override {
    real_.Inform(parent, caption, text);
  }
  void Fail(QWidget* parent, const QString& text) override { real_.Fail(parent, text); }
  void OpenUrl(const QString& url) override { urls << url; }
  std::unique_ptr<QPrinter> ChoosePrinter(QWidget*) override { return nullptr; }
  QStringList saveDialogs;
  // What the save dialog answers; empty: cancelled.
  QString saveAs;
  QString SaveFileName(QWidget*, const QString&, const QString& proposedName, const QString&) override {
    saveDialogs << proposedName;
    return saveAs;
  }
  QStringList urls;

 private:
  QtUiServices real_;
};

inline QWidget* Focus() { return QApplication::focusWidget(); }

// The entry box that holds the keyboard focus (a combo box's edit counts as the box).
inline QString FocusedBox() {
  for (QWidget* w = Focus(); w; w = w->parentWidget()) {
    const QString n = w->objectName();
    if (n == "fromStationBox" || n == "toStationBox" || n == "trainNumberBox" || n == "stationQueryBox") return n;
  }
  return QString();
}

inline bool HasControlCharacter(const QString& s) {
  for (QChar c : s)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

class FlowHarness : public QObject {
 protected:
  std::unique_ptr<AppContext> ctx_;
  RealMessagesUi* ui_ = nullptr;
  std::unique_ptr<MainWindow> w_;
  QStringList messages_;  // texts of the message boxes, in order
  // Captions of the message boxes, in the same order.
  QStringList captions_;
  QTimer answerer_;

  // The window over `timetable` (readable form), shown and active, the
  // cursor in the from-station box; message boxes answered with Enter. The
  // browser panes are the build's unless `makePane` makes them.
  void StartWindow(std::string_view timetable, std::function<WebPane*(QWidget*)> makePane = {}) {
    QStandardPaths::setTestModeEnabled(true);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2019, 10, 17), QTime(9, 0)); });
    HistoryPanel::animate = true;
    ctx_ = std::make_unique<AppContext>();
    ctx_->settings = std::make_unique<MemorySettings>();
    auto ui = std::make_unique<RealMessagesUi>();
    ui_ = ui.get();
    ctx_->ui = std::move(ui);
    if (makePane) ctx_->makeWebPane = std::move(makePane);
    testutil::LoadReadable(timetable, ctx_->db);
    w_ = std::make_unique<MainWindow>(*ctx_);
    w_->SetScreenForTest(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    w_->Workflow()->transferWindowHookForTest = [](TransferWindow& list) { QTimer::singleShot(0, &list, &QDialog::reject); };
    w_->show();
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    QTRY_COMPARE(FocusedBox(), QStringLiteral("fromStationBox"));

    // A person reads each message box and closes it with Enter: the press
    // reaches the box, the release whatever has the focus once it is gone.
    messages_.clear();
    captions_.clear();
    answerer_.setInterval(10);
    answerer_.disconnect();
    connect(&answerer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      messages_ << box->text();
      captions_ << box->windowTitle();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      QApplication::sendEvent(box, &press);
      QTimer::singleShot(0, this, [this] {
        ActivateMainWindow();
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        if (QWidget* f = QApplication::focusWidget()) QApplication::sendEvent(f, &release);
      });
    });
    answerer_.start();
  }

  // What the window system does when a window over the main window closes:
  // the main window has the keyboard again.
  void ActivateMainWindow() {
    w_->activateWindow();
    QApplication::setActiveWindow(w_.get());
  }

  void StopWindow() {
    answerer_.stop();
    w_.reset();
    ctx_.reset();
  }

  // Keys go to whatever has the focus, as on a keyboard; the queued release
  // of a key that closed a message box is delivered before the next step.
  QWidget* KeyTarget() {
    QTest::qWait(5);
    return Focus() ? Focus() : w_.get();
  }
  void Type(const QString& latin) {
    QTest::keyClicks(KeyTarget(), latin);
    QTest::qWait(5);
  }
  void Key(Qt::Key k) {
    QTest::keyClick(KeyTarget(), k);
    QTest::qWait(5);
  }
  // A name typed through an input method arrives as one committed string.
  void TypeChinese(const QString& s) {
    QInputMethodEvent e;
    e.setCommitString(s);
    QApplication::sendEvent(KeyTarget(), &e);
  }
  void Click(QWidget* w, QPoint at = QPoint()) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    QTest::qWait(5);
  }
  // 高 级.. then the item, or the submenu item under `sub`.
  void ClickMenu(QAction* a, QAction* sub = nullptr) {
    Click(w_->findChild<QPushButton*>("advancedButton"));
    QMenu* menu = w_->AdvancedMenu();
    QTRY_VERIFY(menu->isVisible());
    if (sub) {
      Click(menu, menu->actionGeometry(sub).center());
      QMenu* submenu = sub->menu();
      QTRY_VERIFY(submenu->isVisible());
      Click(submenu, submenu->actionGeometry(a).center());
    } else {
      Click(menu, menu->actionGeometry(a).center());
    }
    QTRY_VERIFY(!menu->isVisible());
  }
  QLabel* LabelWithText(const QString& text) {
    for (QLabel* l : w_->Results()->History()->Labels())
      if (l->text() == text) return l;
    return nullptr;
  }
  int CoreCount(const QString& from, const QString& to) {
    tt::ResultSet rs;
    tt::StopTable st;
    return tt::QueryBetweenStations(ctx_->db, rs, st, testutil::G(from.toStdString()), testutil::G(to.toStdString()));
  }
  QString ResultText() const { return w_->ResultCountLabel()->text(); }
  // The journey typed into both boxes with the keyboard; Enter runs it.
  void AskJourney(const QString& from, const QString& to) {
    Key(Qt::Key_F1);
    TypeChinese(from);
    Key(Qt::Key_Return);
    TypeChinese(to);
    Key(Qt::Key_Return);
  }
};
