// The notice window: a small borderless window at the bottom right of the
// screen that shows one vendor notice; a click on its text follows the
// notice's link.
#pragma once

#include <QString>
#include <functional>

#include "SkinnedDialog.h"

class QLabel;

class TFrm_Msg final : public SkinnedDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 180;

  explicit TFrm_Msg(QWidget* parent = nullptr);

  void SetNotice(const QString& text, const QString& link);
  const QString& Link() const { return link_; }
  // Bottom right of `workArea`, 2 px from its edges.
  void PlaceBottomRight(const QRect& workArea);

  QLabel* Lbl_Ver() const { return lblVer_; }
  QLabel* Lbl_Info() const { return lblInfo_; }
  QLabel* Image4() const { return image4_; }

  // A click on the text (Lbl_InfoClick): the window hides first, then this
  // runs with the link, then the window closes.
  std::function<void(const QString& link)> onLinkClicked;
  // The window closes (FormClose); runs once.
  std::function<void()> onClosed;

  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* lblVer_;
  QLabel* lblInfo_;
  QLabel* image4_;
  QString link_;
  bool closed_ = false;
};
