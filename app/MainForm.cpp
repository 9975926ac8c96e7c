#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

constexpr int kTopBarHeight = 25;
constexpr int kBottomBarHeight = 22;
const QColor kWindowColour(0xFF, 0xFB, 0xEA);
const QColor kBarColour(0x4A, 0x6E, 0xA8);
const QColor kBarColourLight(0x7C, 0x9C, 0xCE);

// A label that reports clicks; stands in for the skinned frame images.
class ClickImage final : public QLabel {
 public:
  ClickImage(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

TFrm_Main::TFrm_Main(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("Frm_Main"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("最好的时刻表软件!"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kWindowColour);
  setPalette(pal);
  setAutoFillBackground(true);

  imgTitle_ = new QLabel(QStringLiteral("Velto时刻表"), this);
  imgTitle_->setObjectName(QStringLiteral("Img_Title"));
  imgTitle_->setAlignment(Qt::AlignCenter);
  imgTitle_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  imgTitle_->resize(201, kTopBarHeight);
  imgTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto makeButton = [this](const char* name, const QString& glyph, std::function<void()> f) {
    auto* b = new ClickImage(glyph, this, std::move(f));
    b->setObjectName(QString::fromLatin1(name));
    b->resize(26, kTopBarHeight);
    b->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return b;
  };
  imgMin_ = makeButton("Img_Min", QStringLiteral("—"), [this] { Img_MinClick(); });
  imgMax_ = makeButton("Img_Max", QStringLiteral("□"), [] {});
  imgClose_ = makeButton("Img_Close", QStringLiteral("×"), [this] { Img_CloseClick(); });

  lblResult_ = new QLabel(QStringLiteral("查询结果：0"), this);
  lblResult_->setObjectName(QStringLiteral("Lbl_Result"));
  lblVer_ = new QLabel(QStringLiteral("版本"), this);
  lblVer_->setObjectName(QStringLiteral("Lbl_Ver"));
  lblInfo_ = new QLabel(QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快."), this);
  lblInfo_->setObjectName(QStringLiteral("Lbl_Info"));
  for (QLabel* l : {lblResult_, lblVer_, lblInfo_}) {
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->adjustSize();
  }

  resize(1018, 756);
  LayoutMainWindow();
}

void TFrm_Main::Img_CloseClick() {
  if (ctx_.db.Ready()) QApplication::quit();
}

void TFrm_Main::Img_MinClick() { showMinimized(); }

void TFrm_Main::LayoutMainWindow() {
  const int w = width();
  const int h = height();
  imgTitle_->move((w - imgTitle_->width()) / 2 - 10, 0);
  imgClose_->move(w - imgClose_->width(), 0);
  imgMax_->move(imgClose_->x() - imgMax_->width(), 0);
  imgMin_->move(imgMax_->x() - imgMin_->width() - 1, 0);

  const int bottomTop = h - kBottomBarHeight;
  lblResult_->move(10, h - lblResult_->height() - 4);
  const int split1 = lblResult_->x() + 200;
  lblVer_->move(split1 + 20, lblResult_->y());
  const int split2 = lblVer_->x() + 130;
  lblInfo_->move(split2 + 20, lblResult_->y());
  (void)bottomTop;
}

void TFrm_Main::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutMainWindow();
}

void TFrm_Main::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  QLinearGradient top(0, 0, 0, kTopBarHeight);
  top.setColorAt(0, kBarColourLight);
  top.setColorAt(1, kBarColour);
  p.fillRect(0, 0, w, kTopBarHeight, top);
  QLinearGradient bottom(0, h - kBottomBarHeight, 0, h);
  bottom.setColorAt(0, kBarColourLight);
  bottom.setColorAt(1, kBarColour);
  p.fillRect(0, h - kBottomBarHeight, w, kBottomBarHeight, bottom);
  p.fillRect(0, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.fillRect(w - 3, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.setPen(kBarColourLight);
  const int split1 = lblResult_->x() + 200;
  const int split2 = lblVer_->x() + 130;
  p.drawLine(split1, h - kBottomBarHeight + 3, split1, h - 3);
  p.drawLine(split2, h - kBottomBarHeight + 3, split2, h - 3);
}

void TFrm_Main::mousePressEvent(QMouseEvent* e) {
  // Dragging the title bar moves the window.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight && windowHandle()) {
    windowHandle()->startSystemMove();
    return;
  }
  QWidget::mousePressEvent(e);
}

void TFrm_Main::closeEvent(QCloseEvent* e) {
  // The loader thread writes the timetable until it is ready; the program
  // cannot end before that.
  if (ctx_.db.Ready()) e->accept();
  else e->ignore();
}
