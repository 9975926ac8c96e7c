// The text in the middle of the bottom bar: a message of the program, or
// the standing notice when there is none.
#pragma once

#include <QLabel>

class StatusLabel final : public QLabel {
 public:
  explicit StatusLabel(QWidget* parent) : QLabel(StandingNotice(), parent) {}

  // Shows `text`; an empty text brings the standing notice back.
  void Show(const QString& text) {
    setText(text.isEmpty() ? StandingNotice() : text);
    adjustSize();
  }

 private:
  static QString StandingNotice() {
    return QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快.");
  }
};
