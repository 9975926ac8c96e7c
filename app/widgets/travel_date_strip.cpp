/*
 * Paints a one-row strip of kDays date cells counted from today, a month-day line over a weekday
 * line, and turns clicks and arrow keys into a selected day offset. Column c means today plus c
 * days, so selection, hover and marks are plain column numbers read against Clock::Today() on each
 * use. The hidden horizontal scroll bar holds the pixel offset of the first visible cell.
 */
#include "widgets/travel_date_strip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/clock.h"

namespace {

const QColor kSelectedBack(0x00, 0x5E, 0xAC);
const QColor kHoverBack(0x8D, 0xC6, 0xFE);
const QColor kPlainBack(0xFE, 0xFE, 0xFE);
const QColor kSaturday(0x05, 0x8E, 0x3B);
const QColor kSunday(0xFF, 0x00, 0x00);
const QColor kWeekday(0x88, 0x88, 0x88);
const QColor kGridLine(0xC0, 0xC0, 0xC0);

const char16_t* const kWeekdayNames[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

int GbkLength(const QString& s) {
  int n = 0;
  for (QChar c : s) n += c.unicode() < 0x80 ? 1 : 2;
  return n;
}

}  // namespace

TravelDateStrip::TravelDateStrip(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("travelDateStrip"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // One cell row plus the one-pixel grid line beneath it.
  setFixedHeight(kRowHeight + 1);
  selectedDateText_ = MonthDayText(Clock::Today());
  UpdateScrollRange();
}

void TravelDateStrip::SelectColumn(int col) {
  if (col < 0 || col >= kDays) return;
  selected_ = col;
  viewport()->update();
}

QDate TravelDateStrip::TravelDate() const { return Clock::Today().addDays(selected_); }

void TravelDateStrip::SetMarkedDays(const QString& expansion) {
  // Padding with spaces lets IsMarked match only a whole space-separated entry, not part of a
  // longer one; an empty list stays empty and marks nothing.
  marked_ = expansion.isEmpty() ? QString() : QLatin1Char(' ') + expansion + QLatin1Char(' ');
  viewport()->update();
}

QString TravelDateStrip::UpperText(const QDate& today, int column) { return MonthDayText(today.addDays(column)); }

QString TravelDateStrip::LowerText(const QDate& today, int column) {
  // dayOfWeek() runs 1 (Monday) to 7 (Sunday); % 7 turns Sunday into 0, the table's first entry.
  return QString::fromUtf16(kWeekdayNames[today.addDays(column).dayOfWeek() % 7]);
}

// Assumes 7 pixels per GBK byte: a one-character weekday (2 bytes) starts (kColWidth - 14) / 2 + 1
// pixels into its cell.
int TravelDateStrip::TextLeft(int cellLeft, int bytes) { return cellLeft + 1 + (kColWidth - 7 * bytes) / 2; }

bool TravelDateStrip::IsMarked(int column) const {
  return !marked_.isEmpty() &&
         marked_.contains(QLatin1Char(' ') + UpperText(Clock::Today(), column) + QLatin1Char(' '));
}

void TravelDateStrip::ClearHover() {
  if (hover_ < 0) return;
  hover_ = -1;
  viewport()->update();
}

void TravelDateStrip::ScrollToStart() { horizontalScrollBar()->setValue(0); }

void TravelDateStrip::PageLeft() {
  horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  // Paging takes the focus so the arrow keys act on the strip next.
  setFocus();
}

void TravelDateStrip::PageRight() {
  horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  setFocus();
}

int TravelDateStrip::FirstVisibleColumnOffset() const { return horizontalScrollBar()->value(); }

int TravelDateStrip::ColumnAt(const QPoint& p) const {
  if (p.y() < 0 || p.y() > kRowHeight) return -1;
  int x = p.x() + FirstVisibleColumnOffset();
  if (x < 0) return -1;
  // Each column takes kColWidth + 1 pixels, its cell and the grid line on its right, so a point on
  // that line counts as the left column.
  int col = x / (kColWidth + 1);
  return col < kDays ? col : -1;
}

void TravelDateStrip::UpdateScrollRange() {
  const int total = kDays * (kColWidth + 1);
  auto* sb = horizontalScrollBar();
  sb->setRange(0, std::max(0, total - viewport()->width()));
  // A page is the visible width, rounded to whole days.
  sb->setPageStep(std::max(kColWidth + 1, viewport()->width() / (kColWidth + 1) * (kColWidth + 1)));
  sb->setSingleStep(kColWidth + 1);
}

void TravelDateStrip::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollRange();
}

void TravelDateStrip::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QDate today = Clock::Today();
  const int offset = FirstVisibleColumnOffset();
  QFont bold = font();
  bold.setPixelSize(12);
  bold.setBold(true);
  QFont regular = bold;
  regular.setBold(false);
  // The cells leave one-pixel gaps, so this fill shows through as the grid lines.
  p.fillRect(viewport()->rect(), kGridLine);
  for (int c = 0; c < kDays; ++c) {
    const int left = c * (kColWidth + 1) - offset;
    if (left + kColWidth < 0 || left > viewport()->width()) continue;
    const QString upper = UpperText(today, c);
    const QString lower = LowerText(today, c);
    const int dow = today.addDays(c).dayOfWeek() % 7;  // 0 = Sunday
    const bool marked = IsMarked(c);
    QColor back, text;
    // The selection overrides hover and marks; a marked day shares the hover background.
    if (c == selected_) {
      back = kSelectedBack;
      text = Qt::white;
    } else {
      text = dow == 6 ? kSaturday : dow == 0 ? kSunday : kWeekday;
      back = (c == hover_ || marked) ? kHoverBack : kPlainBack;
    }
    const QRect cell(left, 0, kColWidth, kRowHeight);
    p.fillRect(cell, back);
    p.setPen(text);
    p.setFont(bold);
    const int ascent = p.fontMetrics().ascent();
    p.drawText(TextLeft(left, GbkLength(upper)), 2 + ascent, upper);
    p.setFont(dow == 0 || dow == 6 ? bold : regular);
    p.drawText(TextLeft(left, GbkLength(lower)), 16 + ascent, lower);
  }
}

void TravelDateStrip::mouseMoveEvent(QMouseEvent* e) {
  int col = ColumnAt(e->position().toPoint());
  // Repaints only when the hovered column changes; -1 off the cells clears the highlight.
  if (col != hover_) {
    hover_ = col;
    viewport()->update();
  }
}

void TravelDateStrip::mousePressEvent(QMouseEvent* e) {
  const int col = ColumnAt(e->position().toPoint());
  if (col >= 0) SelectColumn(col);
  // Every press clears the marks, even off the days, where DayPressed gets -1.
  ClearMarkedDays();
  if (col >= 0) selectedDateText_ = MonthDayText(Clock::Today().addDays(col));
  emit DayPressed(col);
}

void TravelDateStrip::keyPressEvent(QKeyEvent* e) {
  // The arrow keys move the selection; the date text of the offline filter
  // changes only with a click.
  if (e->key() == Qt::Key_Left && selected_ > 0) {
    SelectColumn(selected_ - 1);
  } else if (e->key() == Qt::Key_Right && selected_ < kDays - 1) {
    SelectColumn(selected_ + 1);
  } else {
    // At either end the arrow goes to the base handling instead.
    QAbstractScrollArea::keyPressEvent(e);
    return;
  }
  // Scrolls just far enough to bring the newly selected cell wholly into view.
  const int left = selected_ * (kColWidth + 1);
  auto* sb = horizontalScrollBar();
  if (left < sb->value()) sb->setValue(left);
  else if (left + kColWidth > sb->value() + viewport()->width())
    sb->setValue(left + kColWidth - viewport()->width());
}
