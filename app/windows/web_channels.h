// The main window's web side: the channel buttons and their views, the
// hover bar, the lower browser pane with the vendor's pages and the notice
// check, the side pane over the seat columns with the ticket agents and the
// error report, the timer that shows the local pages after start, the about
// box and the online update. Notices are read only from the vendor's own
// pages; every address that leaves for the user's browser is an http or
// https address in encoded form. The window around it swaps the query view for
// a page view when it is asked to.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <string>

#include "online/notice.h"
#include "windows/notice_window.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class FlatButton;
class QueryPanel;
class ResultView;
class UpdateWindow;
class WebPane;
struct AppContext;
struct MainSettings;

// What the main window shows: the query view, or one of the vendor's pages
// in the enlarged lower pane.
enum class Channel { kTrains, kFlights, kHotels, kMaps, kUpdate };

class WebChannels final : public QObject {
  Q_OBJECT
 public:
  // Puts the six channel buttons into `channelBar`, builds the side pane over
  // the seat columns of `view`, the hover bar, the badge and the local-pages
  // timer, and wires "关 于". `lowerPane` is the window's lower pane; the
  // journey is read from `panel`; the notices are remembered in `settings`.
  WebChannels(AppContext& ctx, MainSettings& settings, QueryPanel& panel, ResultView& view, WebPane& lowerPane,
              QWidget& channelBar, QPushButton& aboutButton, QWidget& window);
  ~WebChannels() override;

  // --- controls, for tests
  WebPane* LowerPane() const { return lowerPane_; }
  WebPane* SidePane() const { return sidePane_; }
  QWidget* SidePaneFrame() const { return sidePaneFrame_; }
  QWidget* HoverBar() const { return hoverBar_; }
  QLabel* NewBadge() const { return newBadge_; }
  QTimer* LocalPagesTimer() const { return localPagesTimer_; }
  NoticeWindow* ShownNotice() const { return noticeWindow_; }
  Channel CurrentChannel() const { return channel_; }
  FlatButton* ChannelButton(int k) const { return channelButtons_[static_cast<std::size_t>(k)]; }
  bool UpdateMode() const { return updateMode_; }
  const tt::NoticeState& Notices() const { return noticeState_; }

  // The window shows the query view again, or hides it for the page in the
  // enlarged lower pane.
  std::function<void()> onQueryView;
  std::function<void()> onPageView;
  // Colours the channel button k (1 .. 6) as the current one.
  void HighlightChannel(int k);

  // --- the channel buttons (k = 0 .. 5: trains, flights, hotels, online
  // booking, maps, online update)
  void ShowTrains();
  void ShowFlights();
  void ShowHotels();
  void ShowMaps();
  void ShowUpdate();
  void OpenOnlineBooking();
  void ChannelMouseEnter(int k);
  void ChannelMouseLeave(int k);

  // --- "关 于", the about box and the update window
  void ShowAbout();
  // Opens the update window modally in the current mode.
  void ShowUpdateWindow();
  // Test hook: called with the update window just before it runs modally.
  std::function<void(UpdateWindow&)> updateWindowHookForTest;
  // Ends the program once a new program waits for the exit; tests replace it.
  std::function<void()> endProgram;
  // Shows a message in the status bar (an empty text clears it).
  std::function<void(const QString& text)> showStatus;

  // --- the side pane
  void ShowTicketAgents();  // "订票点"
  void ShowErrorReport();   // "纠错"
  // Its close button, Escape, a new result, a price mode or another
  // channel close it; the grid gets its seat columns back.
  void CloseSidePane();
  bool SidePaneOpen() const;
  QLabel* SidePaneCloseButton() const { return sidePaneCloseButton_; }
  // Part of the window layout: keeps the open side pane over the seat
  // columns and the grid narrowed beside it.
  void LayoutSidePane();

  // --- the advertisements shown by the queries (names as GBK bytes)
  void ShowJourneyAdvert(const std::string& from, const std::string& to);
  // For the station query: the station's shown name.
  void ShowStationAdvert(const std::string& station);
  // After a train-number query: the terminus of the first row, 北京 without one.
  void ShowTrainNumberAdvert();

  // --- start-up and load events
  void ShowLocalPages();
  void LowerPaneLoaded(bool topLevel);
  void SidePaneLoaded(bool topLevel);
  void SidePaneFailed();
  // Notices: the window closed (writes "Msg" and "Ver").
  void NoticeClosed();
  // The folder of the two local pages (this run's own, with a trailing
  // separator); without one the panes show no local page.
  void SetLocalPagesFolder(const QString& folder) { pagesFolder_ = folder; }
  QString LocalStartPage() const;
  QString LocalTicketPage() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShowChannelView(Channel channel, int highlight);
  void OpenWebAddress(const QUrl& url);
  // The lower pane's page did not load or is no page of the vendor's: the
  // local start page instead, and in a channel a word on why.
  void FallBackToStartPage();
  void ShowNotice(const tt::Notice& notice);
  void NoticeLinkClicked(const std::string& link);
  void PlaceSidePane(int topOffset);
  void PlaceSidePaneCloseButton();
  bool LocalPagesReady() const;
  std::string StationInDirection(bool departure) const;
  // The "time" value of the channel addresses: month and second, "MMss".
  QString MonthSecondText() const;

  AppContext& ctx_;
  MainSettings& settings_;
  QueryPanel& panel_;
  ResultView& view_;
  QPushButton& aboutButton_;
  QWidget& window_;
  WebPane* lowerPane_;
  std::array<FlatButton*, 6> channelButtons_{};
  QWidget* sidePaneFrame_ = nullptr;
  WebPane* sidePane_ = nullptr;
  QLabel* sidePaneCloseButton_ = nullptr;
  QWidget* hoverBar_ = nullptr;
  QLabel* newBadge_ = nullptr;
  QTimer* localPagesTimer_ = nullptr;
  int localPagesWaits_ = 0;
  QString pagesFolder_;
  tt::NoticeState noticeState_;
  QPointer<NoticeWindow> noticeWindow_;
  Channel channel_ = Channel::kTrains;
  bool updateMode_ = false;
  bool updateWindowOpen_ = false;
  bool channelMessageShown_ = false;
};
