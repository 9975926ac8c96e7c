// The main window: a borderless window with its own title bar, the channel
// buttons, the result view, the query panel with the filter row and the
// buttons under it, the lower browser strip and the bottom bar. It builds
// its parts, places them and wires them together; the parts do the work
// (the query panel reads queries, the workflow runs them, the result view
// shows and sorts the rows, the online modes ask the ticketing service, the
// web channels show the vendor's pages) and the core does the rest.
#pragma once

#include <QWidget>
#include <string>

#include "platform/settings.h"
#include "platform/window_drag.h"
#include "windows/app_context.h"
#include "windows/main_menu.h"

class QGroupBox;
class QLabel;
class QPushButton;
class OnScreenKeyboard;
class OnlineModes;
class QueryPanel;
class QueryWorkflow;
class ResponsiveFetch;
class ResultFilterBar;
class ResultView;
class StatusLabel;
class TrainDetail;
class WebChannels;
class WebPane;

class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
  ~MainWindow() override;

  // --- the parts
  QueryPanel* Panel() const { return queryPanel_; }
  ResultView* Results() const { return resultView_; }
  ResultFilterBar* Filters() const { return filterBar_; }
  OnScreenKeyboard* Keyboard() const { return keyboard_; }
  QueryWorkflow* Workflow() const { return workflow_; }
  OnlineModes* Online() const { return online_; }
  TrainDetail* Detail() const { return detail_; }
  WebChannels* Web() const { return web_; }
  ResponsiveFetch* OnlineFetch() const { return fetch_; }
  QPushButton* QueryButton() const { return queryButton_; }
  QGroupBox* BrowserStrip() const { return browserStrip_; }
  // The bottom bar: the number of rows, the timetable's version, the status.
  QLabel* ResultCountLabel() const { return resultCountLabel_; }
  QLabel* VersionLabel() const { return versionLabel_; }
  StatusLabel* Status() const { return status_; }

  const MainSettings& Settings() const { return settings_; }
  bool Maximised() const { return maximised_; }

  // --- shell
  void CloseProgram();
  void Minimise();
  void ToggleMaximised();
  // Places every part for the window's size (and the channel shown); runs
  // on every resize, whoever made it.
  void LayoutMainWindow();
  // The designed size, or as much of it as the work area holds, centred in
  // it; the window system learns the smallest size the layout holds.
  void FitToScreen();
  // The smallest size at which no two controls overlap.
  QSize MinimumLayoutSize() const;
  // Screen geometry used for the size rules; tests set their own (and the
  // window fits itself to it, as when it opens).
  void SetScreenForTest(const QRect& screen, const QRect& workArea);

  // --- the "高 级.." menu
  QMenu* AdvancedMenu() const { return advancedMenu_; }
  const MainMenuActions& MenuActions() const { return menu_; }
  void ShowAdvancedMenu();
  // "0": a single click on a row opens the train's stops, "1": a double click.
  void SetClickMode(const std::string& mode);
  void SetSoftKeyboard(bool on);
  void ShowRecords();
  void ShowHistory();
  void ClearHistory();
  void ExportResults(int kind);  // tt::ExportKind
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
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildTitleBar();
  void BuildQueryArea();
  void BuildBottomBar();
  void BuildParts();
  void Wire();
  void BuildMenu();
  void UpdateMenuChecks();
  void OnFirstShow();
  void HideTypingLists();
  // The query view (result view, query panel, filter row, buttons) shows,
  // or gives its place to the enlarged lower pane.
  void ShowQueryView();
  void ShowPageView();
  void SetQueryViewVisible(bool visible);
  void SetQueryControlsBusy(bool busy);
  QRect ScreenRect() const;
  QRect WorkArea() const;
  void ScreenChanged();
  void LayoutBottomBar();
  void LayoutIfResized();
  void ShowMaximiseGlyph();

  AppContext& ctx_;
  MainSettings settings_;
  bool maximised_ = false;
  bool shown_ = false;
  bool layingOut_ = false;
  // Where the window was before it was maximised.
  QRect restoredGeometry_;
  QSize laidOutSize_;
  // The separators of the bottom bar.
  int split1_ = 0, split2_ = 0;
  QRect testScreen_, testWorkArea_;

  // title bar
  QLabel* titleLabel_ = nullptr;
  QLabel* minimiseButton_ = nullptr;
  QLabel* maximiseButton_ = nullptr;
  QLabel* closeButton_ = nullptr;
  QWidget* channelBar_ = nullptr;
  // the query view
  ResultView* resultView_ = nullptr;
  QueryPanel* queryPanel_ = nullptr;
  QPushButton* queryButton_ = nullptr;
  QPushButton* advancedButton_ = nullptr;
  QPushButton* aboutButton_ = nullptr;
  ResultFilterBar* filterBar_ = nullptr;
  QGroupBox* browserStrip_ = nullptr;
  WebPane* lowerPane_ = nullptr;
  OnScreenKeyboard* keyboard_ = nullptr;
  // bottom bar
  QLabel* resultCountLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  StatusLabel* status_ = nullptr;
  QLabel* iphoneLink_ = nullptr;
  QLabel* androidLink_ = nullptr;
  // the parts that work
  ResponsiveFetch* fetch_ = nullptr;
  TrainDetail* detail_ = nullptr;
  OnlineModes* online_ = nullptr;
  WebChannels* web_ = nullptr;
  QueryWorkflow* workflow_ = nullptr;
  // the "高 级.." menu
  QMenu* advancedMenu_ = nullptr;
  MainMenuActions menu_;
  QString desktopFolder_, startMenuFolder_;
  QString lastExportName_;
  WindowDrag drag_;
};
