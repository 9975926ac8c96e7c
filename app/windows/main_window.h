// The main window: a borderless window with its own title bar, the result
// panel with the travel-date strip and the grid, the query panel, the lower
// browser strip and the bottom bar. It coordinates; the grid, the date strip,
// the keyboard panel and the station boxes are widgets of their own, and all
// query, filter and sort logic lives in the core.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "platform/app_context.h"
#include "windows/main_menu.h"
#include "widgets/price_mode.h"
#include "widgets/result_grid_model.h"
#include "platform/settings.h"
#include "windows/train_stops_window.h"
#include "platform/window_drag.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTimer;
class FlatButton;
class StationBox;
class OnScreenKeyboard;
class ResultGrid;
class TravelDateStrip;

class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- controls, for the handlers and for tests
  QLabel* VersionLabel() const { return versionLabel_; }
  QLabel* ResultCountLabel() const { return resultCountLabel_; }
  StationBox* FromStationBox() const { return fromStationBox_; }
  StationBox* ToStationBox() const { return toStationBox_; }
  StationBox* StationQueryBox() const { return stationQueryBox_; }
  QLineEdit* TrainNumberBox() const { return trainNumberBox_; }
  QPushButton* DirectionButton() const { return directionButton_; }
  QPushButton* QueryButton() const { return queryButton_; }
  QRadioButton* BetweenStationsRadio() const { return betweenStationsRadio_; }
  QRadioButton* TrainNumberRadio() const { return trainNumberRadio_; }
  QRadioButton* StationRadio() const { return stationRadio_; }
  QCheckBox* ForceTransferCheck() const { return forceTransferCheck_; }
  QCheckBox* ExactMatchCheck() const { return exactMatchCheck_; }
  QCheckBox* AllDaysCheck() const { return allDaysCheck_; }
  QRadioButton* FilterButton(int i) const { return filters_[static_cast<std::size_t>(i)]; }
  // The header over a grid column (0 .. 13), the two headers over the train
  // and the journey columns, and the three price-mode buttons over the seats.
  FlatButton* ColumnHeader(int column) const { return columnHeaders_[static_cast<std::size_t>(column)]; }
  FlatButton* TrainGroupHeader() const { return trainGroupHeader_; }
  FlatButton* JourneyGroupHeader() const { return journeyGroupHeader_; }
  FlatButton* OfflineFaresButton() const { return offlineFaresButton_; }
  FlatButton* OnlineTicketsButton() const { return onlineTicketsButton_; }
  FlatButton* OnlineFaresButton() const { return onlineFaresButton_; }
  ResultGrid* Grid() const { return grid_; }
  TravelDateStrip* DateStrip() const { return dateStrip_; }
  OnScreenKeyboard* Keyboard() const { return keyboard_; }
  QWidget* ResultPanel() const { return resultPanel_; }
  QGroupBox* BetweenStationsGroup() const { return betweenStationsGroup_; }
  QGroupBox* BrowserStrip() const { return browserStrip_; }
  class WebChannels* Web() const { return web_; }
  const ResultGridModel& GridModel() const { return gridModel_; }

  int MinGridRows() const { return minGridRows_; }
  bool Maximised() const { return maximised_; }
  PriceMode CurrentPriceMode() const { return priceMode_; }
  const MainSettings& Settings() const { return settings_; }
  const std::string& QueryFromStation() const { return queryFrom_; }
  const std::string& QueryToStation() const { return queryTo_; }
  const std::string& ResultFilter() const { return resultFilter_; }

  // --- shell
  void CloseProgram();
  void Minimise();
  void ToggleMaximised();
  void LayoutMainWindow();
  void HighlightChannel(int k);
  // Screen geometry used for the size rules; tests set their own.
  void SetScreenForTest(const QRect& screen, const QRect& workArea);

  // --- query panel
  void RunQuery();
  void ReverseDirection();
  void ApplyResultFilter(bool inverted);
  // Runs the transfer search for a journey and lets the user pick the change
  // station; returns when the list window closes (at once without candidates).
  void ShowTransferChoice(const std::string& from, const std::string& to);
  // Test hook: called with the transfer window just before it runs modally.
  std::function<void(class TransferWindow&)> transferWindowHookForTest;
  void SetFilter(const std::string& code);

  // --- grid headers
  void ResetSortHeaders();
  // A click on a column header (0 .. 12): sorts by it, the other way on the next click.
  void SortByColumn(int column);
  void SetPriceMode(PriceMode mode);
  void ShowOfflineFares();
  void ShowOnlineTickets();
  void ShowOnlineFares();
  void RunOnlineTicketQuery();
  // The text in the middle of the bottom bar; empty for the standing notice.
  void ShowStatus(const QString& text);
  QLabel* StatusLabel() const { return statusLabel_; }
  class ResponsiveFetch* OnlineFetch() const { return onlineFetch_; }
  // One step of the start-up animation of the price-mode buttons.
  void AnimatePriceModes();
  int PriceModeAnimationSteps() const { return priceModeAnimationSteps_; }

  // --- entry
  void EnterBox(QWidget* box);
  // Focus given by the program: the box's whole text is selected.
  void FocusBox(QWidget* box);
  void HideTypingLists();
  QWidget* EntryTarget() const { return entryTarget_; }
  void SetSoftKeyboard(bool on);

  // --- train detail
  void GridClicked(int row, const QPoint& pos, Qt::MouseButton button);
  void GridDoubleClicked(int row);
  void ShowTrainDetail();
  void OpenBookingPage();
  TrainStopsWindow* StopsWindow() const { return stopsWindow_; }
  void CloseStopsWindow();

  // --- popup menu
  QMenu* AdvancedMenu() const { return advancedMenu_; }
  const MainMenuActions& MenuActions() const { return menu_; }
  void ShowAdvancedMenu();
  void SetClickMode(const std::string& mode);
  void ClearHistory();
  void ExportResults(int kind);  // tt::ExportKind
  void ShowRecords();
  void ShowHistory();
  class HistoryPanel* History() const { return historyPanel_; }
  void PrintResults();
  void CreateShortcut(bool desktop);
  // Folders for the shortcuts; tests set their own.
  void SetShortcutFoldersForTest(const QString& desktop, const QString& startMenu);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildTitleBar();
  void BuildResultPanel();
  void BuildQueryPanel();
  void BuildBottomBar();
  void WireEntry();
  void OnFirstShow();
  void BuildMenu();
  void UpdateMenuChecks();
  void ApplyOutline();
  void FinishQuery(int mode);
  void ShowResultCount();
  void SetGridRowsAfterChange();
  QRect ScreenRect() const;
  QRect WorkArea() const;

  AppContext& ctx_;
  ResultGridModel gridModel_;
  MainSettings settings_;
  PriceMode priceMode_ = PriceMode::OfflineFares;
  std::string queryFrom_, queryTo_;
  std::string resultFilter_ = "All";
  int minGridRows_ = 17;
  int priceModeAnimationSteps_ = 0;
  bool firstOnlineQueryDone_ = false;
  bool lastQueryRejected_ = false;  // the last query stopped at an input message
  QTimer* priceModeAnimation_ = nullptr;
  bool maximised_ = false;
  bool shown_ = false;
  bool priceFlag_ = false;  // the shared direction flag of the fare headers
  std::array<bool, 20> sortFlags_{};
  QRect testScreen_, testWorkArea_;
  QWidget* entryTarget_ = nullptr;

  // title bar
  QLabel* titleLabel_ = nullptr;
  QLabel* minimiseButton_ = nullptr;
  QLabel* maximiseButton_ = nullptr;
  QLabel* closeButton_ = nullptr;
  QWidget* channelBar_ = nullptr;
  std::array<FlatButton*, 6> channelButtons_{};
  // result panel
  QWidget* resultPanel_ = nullptr;
  QCheckBox* allDaysCheck_ = nullptr;
  TravelDateStrip* dateStrip_ = nullptr;
  QPushButton* earlierDaysButton_ = nullptr;
  QPushButton* laterDaysButton_ = nullptr;
  std::array<FlatButton*, ResultGridModel::kColumns> columnHeaders_{};
  FlatButton* trainGroupHeader_ = nullptr;
  FlatButton* journeyGroupHeader_ = nullptr;
  FlatButton* offlineFaresButton_ = nullptr;
  FlatButton* onlineTicketsButton_ = nullptr;
  FlatButton* onlineFaresButton_ = nullptr;
  std::array<FlatButton*, 4> SeatHeaders() const {
    return {columnHeaders_[10], columnHeaders_[11], columnHeaders_[12], columnHeaders_[13]};
  }
  ResultGrid* grid_ = nullptr;
  // query panel
  QRadioButton* betweenStationsRadio_ = nullptr;
  QRadioButton* trainNumberRadio_ = nullptr;
  QRadioButton* stationRadio_ = nullptr;
  QGroupBox* betweenStationsGroup_ = nullptr;
  QGroupBox* trainNumberGroup_ = nullptr;
  QGroupBox* stationGroup_ = nullptr;
  StationBox* fromStationBox_ = nullptr;
  StationBox* toStationBox_ = nullptr;
  StationBox* stationQueryBox_ = nullptr;
  QPushButton* directionButton_ = nullptr;
  QLabel* keyboardToggle_ = nullptr;
  QLineEdit* trainNumberBox_ = nullptr;
  QCheckBox* forceTransferCheck_ = nullptr;
  QPushButton* queryButton_ = nullptr;
  QPushButton* advancedButton_ = nullptr;
  QPushButton* aboutButton_ = nullptr;
  QWidget* filterBar_ = nullptr;
  std::array<QRadioButton*, 10> filters_{};
  QCheckBox* exactMatchCheck_ = nullptr;
  QGroupBox* browserStrip_ = nullptr;
  class WebPane* lowerPane_ = nullptr;
  OnScreenKeyboard* keyboard_ = nullptr;
  // bottom bar
  QLabel* resultCountLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* iphoneLink_ = nullptr;
  QLabel* androidLink_ = nullptr;
  // popup menu
  QMenu* advancedMenu_ = nullptr;
  MainMenuActions menu_;
  QString desktopFolder_, startMenuFolder_;
  QPointer<TrainStopsWindow> stopsWindow_;
  QString lastExportName_;
  class HistoryPanel* historyPanel_ = nullptr;
  void OpenSidePanel();
  void ShutSidePanel();
  void SetQueryControlsBusy(bool busy);
  class ResponsiveFetch* onlineFetch_ = nullptr;
  WindowDrag drag_;
  // The browser panes, channels, notices and the update work on the controls.
  friend class WebChannels;
  class WebChannels* web_ = nullptr;
};
