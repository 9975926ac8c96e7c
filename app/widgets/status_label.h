// The text in the middle of the bottom bar: a message of the program, or
// the standing notice when there is none. A text longer than the room the
// bar gives it ends in "…", the whole of it in the tooltip.
#pragma once

#include <QLabel>
#include <QPainter>

class StatusLabel final : public QLabel {
 public:
  explicit StatusLabel(QWidget* parent) : QLabel(StandingNotice(), parent) {}

  // Shows `text`; an empty text brings the standing notice back.
  void Show(const QString& text) {
    setText(text.isEmpty() ? StandingNotice() : text);
    UpdateToolTip();
    update();
  }
  // The text as drawn in the label's width.
  QString ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
  }
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    UpdateToolTip();
  }

 private:
  void UpdateToolTip() { setToolTip(ShownText() == text() ? QString() : text()); }
  static QString StandingNotice() {
    return QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快.");
  }
};
