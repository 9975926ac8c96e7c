/*
 * Shows one notice in a small, fixed-size tool window that stays on top and does not take the
 * focus when it appears. The labels are placed by hand, and the window's own eventFilter watches
 * the close label and the text label. A left-button release inside the close label closes the
 * window. A release inside the text label hides the window, hands the stored link to
 * onLinkClicked, then closes it. Closing goes through done, where closed_ lets onClosed run only
 * once.
 */
#include "windows/notice_window.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QColor kBackground(0xFE, 0xF9, 0xE9);
}  // namespace

NoticeWindow::NoticeWindow(QWidget* parent)
    : SkinnedDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint, 0),
      titleLabel_(new QLabel(QStringLiteral("Velto时刻表最新消息"), this)),
      textLabel_(new QLabel(this)),
      closeButton_(new QLabel(QStringLiteral("×"), this)) {
  setObjectName(QStringLiteral("noticeWindow"));
  setWindowTitle(QStringLiteral("Velto时刻表最新消息"));
  // Showing the notice leaves the keyboard focus in whatever window had it before.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  // The title is kWidth - 40 wide, so it ends before the close label, which starts at kWidth - 26
  // and is 26 px wide.
  titleLabel_->setGeometry(8, 0, kWidth - 40, kTitleHeight);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title bar moves the window

  closeButton_->setObjectName(QStringLiteral("closeButton"));
  closeButton_->setAlignment(Qt::AlignCenter);
  closeButton_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  closeButton_->setGeometry(kWidth - 26, 0, 26, kTitleHeight);
  closeButton_->setCursor(Qt::PointingHandCursor);
  // The close label is a plain QLabel, so its clicks are seen only through this window's
  // eventFilter.
  closeButton_->installEventFilter(this);

  textLabel_->setObjectName(QStringLiteral("textLabel"));
  textLabel_->setGeometry(16, 35, 225, 129);
  textLabel_->setWordWrap(true);
  textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The notice text is shown literally; any markup in it is not rendered.
  textLabel_->setTextFormat(Qt::PlainText);
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(14);
  textLabel_->setFont(f);
  textLabel_->setCursor(Qt::PointingHandCursor);
  textLabel_->installEventFilter(this);
}

void NoticeWindow::SetNotice(const QString& text, const QString& link) {
  textLabel_->setText(text);
  link_ = link;
  // The tooltip shows the link only when it starts with "http" in any letter case; link_ is stored
  // either way, so a click still passes a non-http link on.
  textLabel_->setToolTip(link.startsWith(QLatin1String("http"), Qt::CaseInsensitive) ? link : QString());
}

void NoticeWindow::PlaceBottomRight(const QRect& workArea) {
  // For example, a work area at (0,0) of 1920x1040 with this 256x180 window puts the window at
  // (1662, 858).
  move(workArea.x() + workArea.width() - width() - 2, workArea.y() + workArea.height() - height() - 2);
}

void NoticeWindow::done(int r) {
  // Even if done is reached more than once, onClosed runs only the first time.
  if (!closed_) {
    closed_ = true;
    if (onClosed) onClosed();
  }
  SkinnedDialog::done(r);
}

bool NoticeWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    auto* w = static_cast<QWidget*>(watched);
    // A release outside the label, after a press that was dragged out, does not count as a click
    // and is passed on unfiltered.
    if (!w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return false;
    if (watched == closeButton_) {
      reject();
      return true;
    }
    if (watched == textLabel_) {
      hide();
      // The link is copied into a local, so the value handed over stays the same whatever the
      // callback does to link_.
      const QString link = link_;
      if (onLinkClicked) onLinkClicked(link);
      reject();
      return true;
    }
  }
  return SkinnedDialog::eventFilter(watched, e);
}
