// The notice window: a small borderless window at the bottom right of the
// screen that shows one vendor notice; a click on its text follows the
// notice's link.
#pragma once

#include <QString>
#include <functional>

#include "widgets/skinned_dialog.h"

class QLabel;

class NoticeWindow final : public SkinnedDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 180;

  explicit NoticeWindow(QWidget* parent = nullptr);

  void SetNotice(const QString& text, const QString& link);
  const QString& Link() const { return link_; }
  // Bottom right of `workArea`, 2 px from its edges.
  void PlaceBottomRight(const QRect& workArea);

  QLabel* TitleLabel() const { return titleLabel_; }
  QLabel* TextLabel() const { return textLabel_; }
  QLabel* CloseButton() const { return closeButton_; }

  // A click on the text: the window hides first, then this
  // runs with the link, then the window closes.
  std::function<void(const QString& link)> onLinkClicked;
  // The window closes; runs once.
  std::function<void()> onClosed;

  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* titleLabel_;
  QLabel* textLabel_;
  QLabel* closeButton_;
  QString link_;
  bool closed_ = false;
};
