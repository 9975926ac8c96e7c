// The main window's web side: the channel buttons and their views, the
// hover bar, the lower browser pane `wb` with the vendor's pages and the
// notice check, the side pane `wb_piao` in `Pnl_Piao` with the ticket agents
// and the error report, the start-up timer `Timer2`, the about box and the
// online update. A helper of TFrm_Main that works on its controls.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <string>

#include "MsgForm.h"
#include "online/notice.h"

class QLabel;
class QTimer;
class QWidget;
class TFrm_Main;
class TFrm_Update;
class WebPane;
struct AppContext;

class TWebChannels final : public QObject {
  Q_OBJECT
 public:
  // Builds the side pane, the hover bar, the badge and Timer2 and wires the
  // channel buttons, "关 于", the app images and the menu items "订票点" and
  // "纠错". `wb` is the main window's lower pane.
  TWebChannels(TFrm_Main& form, AppContext& ctx, WebPane& wb);
  ~TWebChannels() override;

  // --- controls, for tests
  WebPane* wb() const { return wb_; }
  WebPane* wb_piao() const { return wbPiao_; }
  QWidget* Pnl_Piao() const { return pnlPiao_; }
  QWidget* Pnl_Sel() const { return pnlSel_; }
  QLabel* Img_up() const { return imgUp_; }
  QTimer* Timer2() const { return timer2_; }
  TFrm_Msg* MsgWindow() const { return msg_; }
  const std::string& Channel() const;
  bool UpdateMode() const { return updateMode_; }
  const tt::NoticeState& Notices() const { return notice_; }

  // --- the channel buttons (k = 0 .. 5: HCSK, HBCX, TJJD, ZXDP, Map, ZXSJ)
  void Btn_HCSKClick();
  void Btn_HBCXClick();
  void Btn_TJJDClick();
  void Btn_MapClick();
  void Btn_ZXSJClick();
  void Btn_ZXDPClick();
  void ChannelMouseEnter(int k);
  void ChannelMouseLeave(int k);

  // --- "关 于", the about box and the update window
  void Btn_UpdateClick();
  // Opens the update window modally in the current mode.
  void ShowUpdateWindow();
  // Test hook: called with the update window just before it runs modally.
  std::function<void(TFrm_Update&)> updateWindowHookForTest;
  // Ends the program once a new program waits for the exit; tests replace it.
  std::function<void()> endProgram;
  // Keeps or refuses a downloaded, verified timetable package (see
  // TFrm_Update::acceptTimetable); unset, offered timetables are not fetched.
  std::function<bool(const std::string& path)> acceptTimetable;

  // --- the side pane
  void N12Click();  // "订票点"
  void N13Click();  // "纠错"
  // Steps 14 and 17 of the window layout: keeps the open side pane over the
  // seat columns and the grid narrowed beside it.
  void LayoutSidePane();

  // --- the advertisements shown by the queries (names as GBK bytes)
  void ShowJourneyAdvert(const std::string& from, const std::string& to);
  // For the station query: the station's shown name.
  void ShowStationAdvert(const std::string& station);
  // After a train-number query: the terminus of the first row, 北京 without one.
  void ShowTrainNumberAdvert();

  // --- start-up and load events
  void Timer2Timer();
  void wbDocumentComplete(bool topLevel);
  void wb_piaoDocumentComplete(bool topLevel);
  void wb_piaoNavigateError();
  // Notices: the window closed (writes "Msg" and "Ver").
  void NoticeClosed();
  // The folder of the two local pages; tests use their own.
  void SetLocalPagesFolderForTest(const QString& folder) { pagesFolder_ = folder; }
  QString LocalStartPage() const;
  QString LocalTicketPage() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowChannelView(const char* channel, int highlight);
  void OpenWebAddress(const QUrl& url);
  void ShowNotice(const tt::Notice& notice);
  void NoticeLinkClicked(const std::string& link);
  void PlaceSidePane(int topOffset);
  void NarrowGridBesideSidePane();
  bool LocalPagesReady() const;
  std::string StationInDirection(bool departure) const;
  QString Mmss() const;

  TFrm_Main& f_;
  AppContext& ctx_;
  WebPane* wb_;
  QWidget* pnlPiao_ = nullptr;
  WebPane* wbPiao_ = nullptr;
  QWidget* pnlSel_ = nullptr;
  QLabel* imgUp_ = nullptr;
  QTimer* timer2_ = nullptr;
  int timer2Waits_ = 0;
  QString pagesFolder_;
  tt::NoticeState notice_;
  QPointer<TFrm_Msg> msg_;
  bool updateMode_ = false;
  bool updateWindowOpen_ = false;
};
