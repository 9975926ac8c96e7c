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

#include "AppContext.h"
#include "MainMenu.h"
#include "PriceMode.h"
#include "ResultGridModel.h"
#include "Settings.h"
#include "StnForm.h"
#include "WindowDrag.h"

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
class TPnl_Input;
class TSG_Trn;
class TSg_Day;

class TFrm_Main final : public QWidget {
  Q_OBJECT
 public:
  explicit TFrm_Main(AppContext& ctx, QWidget* parent = nullptr);
  ~TFrm_Main() override;

  // --- controls, for the handlers and for tests
  QLabel* Lbl_Ver() const { return lblVer_; }
  QLabel* Lbl_Result() const { return lblResult_; }
  StationBox* Cb_FZ() const { return cbFZ_; }
  StationBox* CB_DZ() const { return cbDZ_; }
  StationBox* Cb_CZ() const { return cbCZ_; }
  QLineEdit* Edt_CC() const { return edtCC_; }
  QPushButton* Btn_FC() const { return btnFC_; }
  QPushButton* Btn_Find() const { return btnFind_; }
  QRadioButton* RD_ZZCX() const { return rdZZCX_; }
  QRadioButton* RD_CCCX() const { return rdCCCX_; }
  QRadioButton* Rd_SYCX() const { return rdSYCX_; }
  QCheckBox* Chk_QZZZ() const { return chkQZZZ_; }
  QCheckBox* Chk_ZMPP() const { return chkZMPP_; }
  QCheckBox* Chk_ShowAll() const { return chkShowAll_; }
  QRadioButton* FilterButton(int i) const { return filters_[static_cast<std::size_t>(i)]; }
  FlatButton* Fb(int n) const { return fb_[static_cast<std::size_t>(n)]; }  // Fb_1 .. Fb_19
  TSG_Trn* SG_Trn() const { return grid_; }
  TSg_Day* Sg_Day() const { return sgDay_; }
  TPnl_Input* Pnl_Input() const { return pnlInput_; }
  QWidget* Pnl() const { return pnl_; }
  QGroupBox* Gb1() const { return gb1_; }
  QGroupBox* Gb_IE() const { return gbIE_; }
  class TWebChannels* Web() const { return web_; }
  const ResultGridModel& GridModel() const { return gridModel_; }

  int MinGridRows() const { return minGridRows_; }
  bool Maximised() const { return maximised_; }
  PriceMode Mode() const { return priceMode_; }
  const MainSettings& Settings() const { return settings_; }
  const std::string& QueryFromStation() const { return queryFrom_; }
  const std::string& QueryToStation() const { return queryTo_; }
  const std::string& ResultFilter() const { return resultFilter_; }

  // --- shell
  void Img_CloseClick();
  void Img_MinClick();
  void Img_MaxClick();
  void LayoutMainWindow();
  void HighlightChannel(int k);
  // Screen geometry used for the size rules; tests set their own.
  void SetScreenForTest(const QRect& screen, const QRect& workArea);

  // --- query panel
  void Btn_FindClick();
  void Btn_FCClick();
  void ApplyResultFilter(bool inverted);
  // Runs the transfer search for a journey and lets the user pick the change
  // station; returns when the list window closes (at once without candidates).
  void ShowTransferChoice(const std::string& from, const std::string& to);
  // Test hook: called with the transfer window just before it runs modally.
  std::function<void(class TFrm_ZZZList&)> transferWindowHookForTest;
  void SetFilter(const std::string& code);

  // --- grid headers
  void ResetSortHeaders();
  void SortButtonClick(int n);  // n = 1 .. 13
  void SetPriceMode(PriceMode mode);
  void Fb_17Click();
  void Fb_18Click();
  void Fb_19Click();
  void RunOnlineTicketQuery();
  // The text in the middle of the bottom bar; empty for the standing notice.
  void ShowStatus(const QString& text);
  QLabel* Lbl_Info() const { return lblInfo_; }
  class ResponsiveFetch* Net() const { return net_; }
  // One step of the start-up animation of the price-mode buttons.
  void Timer3Timer();
  int Timer3Ticks() const { return timer3Ticks_; }

  // --- entry
  void EnterBox(QWidget* box);
  // Focus given by the program: the box's whole text is selected.
  void FocusBox(QWidget* box);
  void HideTypingLists();
  QWidget* EntryTarget() const { return entryTarget_; }
  void SetSoftKeyboard(bool on);

  // --- train detail
  void SG_TrnMouseUp(int row, const QPoint& pos, Qt::MouseButton button);
  void SG_TrnDblClick(int row);
  void ShowTrainDetail();
  void OpenBookingPage();
  TFrm_Stn* StationWindow() const { return stnWindow_; }
  void CloseStationWindow();

  // --- popup menu
  QMenu* PM() const { return pm_; }
  const MainMenuActions& MenuActions() const { return menu_; }
  void Btn_ExportClick();
  void SetClickMode(const std::string& mode);
  void N16Click();
  void ExportResults(int kind);  // tt::ExportKind
  void N14Click();
  void N15Click();
  class TPnl_CC* HistoryPanel() const { return pnlCC_; }
  void PrintClick();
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
  void FormShow();
  void BuildMenu();
  void UpdateMenuChecks();
  void ApplyOutline();
  void CommonEnd(int mode);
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
  std::string channel_ = "Train";
  int minGridRows_ = 17;
  int timer3Ticks_ = 0;
  bool firstOnlineQueryDone_ = false;
  bool lastQueryRejected_ = false;  // the last query stopped at an input message
  QTimer* timer3_ = nullptr;
  bool maximised_ = false;
  bool shown_ = false;
  bool priceFlag_ = false;  // the shared direction flag of the fare headers
  std::array<bool, 20> sortFlags_{};
  QRect testScreen_, testWorkArea_;
  QWidget* entryTarget_ = nullptr;

  // title bar
  QLabel* imgTitle_ = nullptr;
  QLabel* imgMin_ = nullptr;
  QLabel* imgMax_ = nullptr;
  QLabel* imgClose_ = nullptr;
  QWidget* pnlBtn_ = nullptr;
  std::array<FlatButton*, 6> channelButtons_{};
  // result panel
  QWidget* pnl_ = nullptr;
  QCheckBox* chkShowAll_ = nullptr;
  TSg_Day* sgDay_ = nullptr;
  QPushButton* btnLeft_ = nullptr;
  QPushButton* btnRight_ = nullptr;
  std::array<FlatButton*, 20> fb_{};
  TSG_Trn* grid_ = nullptr;
  // query panel
  QRadioButton* rdZZCX_ = nullptr;
  QRadioButton* rdCCCX_ = nullptr;
  QRadioButton* rdSYCX_ = nullptr;
  QGroupBox* gb1_ = nullptr;
  QGroupBox* gb2_ = nullptr;
  QGroupBox* gb3_ = nullptr;
  StationBox* cbFZ_ = nullptr;
  StationBox* cbDZ_ = nullptr;
  StationBox* cbCZ_ = nullptr;
  QPushButton* btnFC_ = nullptr;
  QLabel* imgKB_ = nullptr;
  QLineEdit* edtCC_ = nullptr;
  QCheckBox* chkQZZZ_ = nullptr;
  QPushButton* btnFind_ = nullptr;
  QPushButton* btnExport_ = nullptr;
  QPushButton* btnUpdate_ = nullptr;
  QWidget* pnlChoose_ = nullptr;
  std::array<QRadioButton*, 10> filters_{};
  QCheckBox* chkZMPP_ = nullptr;
  QGroupBox* gbIE_ = nullptr;
  class WebPane* wb_ = nullptr;
  TPnl_Input* pnlInput_ = nullptr;
  // bottom bar
  QLabel* lblResult_ = nullptr;
  QLabel* lblVer_ = nullptr;
  QLabel* lblInfo_ = nullptr;
  QLabel* imgIOS_ = nullptr;
  QLabel* imgAPK_ = nullptr;
  // popup menu
  QMenu* pm_ = nullptr;
  MainMenuActions menu_;
  QString desktopFolder_, startMenuFolder_;
  QPointer<TFrm_Stn> stnWindow_;
  QString lastExportName_;
  class TPnl_CC* pnlCC_ = nullptr;
  void OpenSidePanel();
  void ShutSidePanel();
  void SetQueryControlsBusy(bool busy);
  class ResponsiveFetch* net_ = nullptr;
  WindowDrag drag_;
  // The browser panes, channels, notices and the update work on the controls.
  friend class TWebChannels;
  class TWebChannels* web_ = nullptr;
};
