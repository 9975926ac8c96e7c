/*
 * Shows one notice in a small tool window that stays on top and does not take focus when shown.
 * SetNotice stores the text and link, and gives a tooltip only for http links. The event filter
 * watches the close label and the text label, and turns a left-button release inside either one
 * into an action. On the close label it just closes. On the text label it hides, passes the link
 * to onLinkClicked, then closes. done() runs onClosed only the first time the dialog finishes.
 */
#include "MsgForm.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QColor kBackground(0xFE, 0xF9, 0xE9);
}  // namespace

TFrm_Msg::TFrm_Msg(QWidget* parent)
    : SkinnedDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint, 0),
      lblVer_(new QLabel(QStringLiteral("Velto时刻表最新消息"), this)),
      lblInfo_(new QLabel(this)),
      image4_(new QLabel(QStringLiteral("×"), this)) {
  setObjectName(QStringLiteral("Frm_Msg"));
  setWindowTitle(QStringLiteral("Velto时刻表最新消息"));
  // Showing the notice must not pull keyboard focus from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  lblVer_->setObjectName(QStringLiteral("Lbl_Ver"));
  lblVer_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  // The width stops short of the right edge, leaving room for the × label placed at kWidth - 26.
  lblVer_->setGeometry(8, 0, kWidth - 40, kTitleHeight);
  lblVer_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title bar moves the window

  image4_->setObjectName(QStringLiteral("Image4"));
  image4_->setAlignment(Qt::AlignCenter);
  image4_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  image4_->setGeometry(kWidth - 26, 0, 26, kTitleHeight);
  image4_->setCursor(Qt::PointingHandCursor);
  image4_->installEventFilter(this);

  lblInfo_->setObjectName(QStringLiteral("Lbl_Info"));
  lblInfo_->setGeometry(16, 35, 225, 129);
  lblInfo_->setWordWrap(true);
  lblInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text, so markup inside a notice is shown as typed and never rendered.
  lblInfo_->setTextFormat(Qt::PlainText);
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(14);
  lblInfo_->setFont(f);
  lblInfo_->setCursor(Qt::PointingHandCursor);
  lblInfo_->installEventFilter(this);
}

void TFrm_Msg::SetNotice(const QString& text, const QString& link) {
  lblInfo_->setText(text);
  link_ = link;
  lblInfo_->setToolTip(link.startsWith(QLatin1String("http"), Qt::CaseInsensitive) ? link : QString());
}

void TFrm_Msg::PlaceBottomRight(const QRect& workArea) {
  // A 1920×1040 work area at 0,0 puts the 256×180 window at (1920-256-2, 1040-180-2) = (1662,
  // 858).
  move(workArea.x() + workArea.width() - width() - 2, workArea.y() + workArea.height() - height() - 2);
}

void TFrm_Msg::done(int r) {
  // The dialog can reach done() more than once, so closed_ makes onClosed run a single time.
  if (!closed_) {
    closed_ = true;
    if (onClosed) onClosed();
  }
  SkinnedDialog::done(r);
}

bool TFrm_Msg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    auto* w = static_cast<QWidget*>(watched);
    // A press that is dragged out of the label before release is not a click, so the event is
    // passed on unhandled.
    if (!w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) return false;
    if (watched == image4_) {
      reject();
      return true;
    }
    if (watched == lblInfo_) {
      hide();
      // The link is copied first, so the callback receives this value even if it changes link_
      // through SetNotice.
      const QString link = link_;
      if (onLinkClicked) onLinkClicked(link);
      // reject() goes through done(), which then runs onClosed.
      reject();
      return true;
    }
  }
  return SkinnedDialog::eventFilter(watched, e);
}
