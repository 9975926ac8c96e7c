// A flat button with its own colour, caption and border: the grid headers,
// the price-mode buttons and the keyboard keys are made of it.
#pragma once

#include <QAbstractButton>
#include <QColor>

// A 24-bit colour stored with blue in the high byte, as the settings and
// colour constants of the program are written.
inline QColor FromBgr(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
inline int ToBgr(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// A sort header at rest, and the header of the column last sorted by.
inline const QColor kHeaderRestColour{242, 242, 249};
inline const QColor kHeaderSortedColour{141, 198, 254};

class FlatButton final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FlatButton(const QString& caption, QWidget* parent = nullptr);

  void SetColour(const QColor& c);
  const QColor& Colour() const { return colour_; }
  void SetTextColour(const QColor& c);
  const QColor& TextColour() const { return textColour_; }
  void SetPixelFont(int px, bool bold);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QColor colour_ = kHeaderRestColour;
  QColor textColour_{Qt::black};
  bool hover_ = false;
};
