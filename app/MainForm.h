// The main window: a borderless window with its own title bar and bottom bar.
#pragma once

#include <QWidget>

#include "AppContext.h"

class QLabel;

class TFrm_Main final : public QWidget {
  Q_OBJECT
 public:
  explicit TFrm_Main(AppContext& ctx, QWidget* parent = nullptr);

  QLabel* Lbl_Ver() const { return lblVer_; }
  QLabel* Lbl_Result() const { return lblResult_; }

  // Ends the program once the timetable has finished loading; before that
  // the click does nothing.
  void Img_CloseClick();
  void Img_MinClick();

  // Places every control for the current client size.
  void LayoutMainWindow();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  AppContext& ctx_;
  QLabel* imgTitle_ = nullptr;
  QLabel* imgMin_ = nullptr;
  QLabel* imgMax_ = nullptr;
  QLabel* imgClose_ = nullptr;
  QLabel* lblResult_ = nullptr;
  QLabel* lblVer_ = nullptr;
  QLabel* lblInfo_ = nullptr;
};
