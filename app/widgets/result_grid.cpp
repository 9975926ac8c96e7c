/*
 * Draws a scrolling grid of fixed-height rows itself, reading every cell from a ResultGridModel
 * held by reference. The grid keeps only the row count, column widths, current row and scroll
 * position. The vertical scroll bar's value is the top row's index, so a y position maps to a row
 * through Pitch(). Mouse and key events move the current row or go out through callbacks with the
 * row under the pointer, -1 when there is none.
 */
#include "widgets/result_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/text_codec.h"

namespace {
const QColor kBackground(255, 251, 234);
const QColor kSelectedBack(58, 110, 165);
const QColor kGridLine(0xC8, 0xC4, 0xB4);
}  // namespace

ResultGrid::ResultGrid(const ResultGridModel& model, QWidget* parent) : QAbstractScrollArea(parent), model_(model) {
  setObjectName(QStringLiteral("resultGrid"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::Box);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setTracking(true);
  // Repaints on every scroll value, so dragging the bar redraws at once.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void ResultGrid::SetColumnWidths(const std::array<int, ResultGridModel::kColumns>& widths) {
  widths_ = widths;
  viewport()->update();
}

void ResultGrid::SetRowCount(int rows) {
  rowCount_ = std::max(0, rows);
  // The current row is pulled back into range; with no rows it becomes 0.
  if (current_ >= rowCount_) current_ = std::max(0, rowCount_ - 1);
  UpdateScrollBar();
  viewport()->update();
}

void ResultGrid::SetRowSelect(bool on) {
  if (rowSelect_ == on) return;
  rowSelect_ = on;
  viewport()->update();
}

void ResultGrid::SetCurrentRow(int row) {
  if (row < 0 || row >= rowCount_) return;
  current_ = row;
  const int top = verticalScrollBar()->value();
  // At least 1, so a viewport lower than one row still scrolls to the row.
  const int visible = std::max(1, viewport()->height() / Pitch());
  if (row < top) verticalScrollBar()->setValue(row);
  else if (row >= top + visible) verticalScrollBar()->setValue(row - visible + 1);
  viewport()->update();
}

void ResultGrid::ScrollToTop() {
  current_ = 0;
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

int ResultGrid::TopRow() const { return verticalScrollBar()->value(); }

void ResultGrid::Refresh() { viewport()->update(); }

int ResultGrid::RowAt(int y) const {
  if (y < 0) return -1;
  const int row = TopRow() + y / Pitch();
  // Rows past the end give -1, as does a point above the viewport.
  return row < rowCount_ ? row : -1;
}

bool ResultGrid::OverBuyIcon(const QPoint& p) const {
  const int row = RowAt(p.y());
  if (row < 0 || !model_.RowInUse(row)) return false;
  // The header of column 0 is two pixels wider than the column.
  const int headerWidth = widths_[0] + 2;
  // Example: column 0 is 80 wide, its header 82, so x from 59 to 78 counts as the icon.
  return p.x() > headerWidth - 24 && p.x() < headerWidth - 3;
}

void ResultGrid::UpdateScrollBar() {
  const int visible = std::max(1, viewport()->height() / Pitch());
  // The top value stops where the last row sits at the bottom: 25 rows with 10 visible give 0 to
  // 15.
  verticalScrollBar()->setRange(0, std::max(0, rowCount_ - visible));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
}

void ResultGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBar();
}

QPixmap ResultGrid::BuyIcon() {
  // Painted on the first call and kept in a static for the rest.
  static const QPixmap icon = [] {
    QPixmap pm(17, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(QColor(226, 226, 226));
    p.drawRoundedRect(QRectF(0.5, 0.5, 16, 16), 3, 3);
    QFont f;
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 220));
    p.drawText(QRect(0, 0, 17, 17), Qt::AlignCenter, QStringLiteral("买"));
    return pm;
  }();
  return icon;
}

void ResultGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), kBackground);
  const int top = TopRow();
  const int pitch = Pitch();
  // One extra row covers a partly visible one at the bottom, and the loop's <= allows one more.
  const int visible = viewport()->height() / pitch + 1;
  QFont big = font();
  big.setPixelSize(14);
  QFont small = font();
  small.setPixelSize(12);
  const QFontMetrics bigMetrics(big, viewport()), smallMetrics(small, viewport());
  const QPixmap buy = BuyIcon();

  int rowsDrawn = 0;
  for (int i = 0; i <= visible; ++i) {
    const int row = top + i;
    if (row >= rowCount_) break;
    ++rowsDrawn;
    const int y = i * pitch;
    // The highlight shows only in row-select mode.
    const bool selected = rowSelect_ && row == current_;
    QColor ink = model_.RowColour(row);
    if (selected) {
      p.fillRect(0, y, viewport()->width(), ResultGridModel::kRowHeight, kSelectedBack);
      ink = Qt::white;
    }
    if (model_.RowHasData(row)) {
      p.setPen(ink);
      int left = 0;
      for (int c = 0; c < ResultGridModel::kColumns; ++c) {
        const int w = widths_[static_cast<std::size_t>(c)];
        const QRect cell(left, y, w, ResultGridModel::kRowHeight);
        // One pixel between columns for the column line.
        left += w + 1;
        // Every row with data gets the buy icon at the right end of column 0, even when its number
        // is empty.
        if (c == 0) p.drawPixmap(w - 16, y + 1, buy);
        const std::string gbk = model_.CellTextGbk(row, c);
        if (gbk.empty()) continue;
        const int px = ResultGridModel::FontPixels(c);
        p.setFont(px == 14 ? big : small);
        const QFontMetrics& fm = px == 14 ? bigMetrics : smallMetrics;
        // TextLeft takes the GBK byte length, not the drawn width.
        int x = ResultGridModel::TextLeft(cell.left(), w, px, gbk.size());
        const int ty = y + (ResultGridModel::kRowHeight - fm.height()) / 2 + fm.ascent();
        const QString text = FromGbk(gbk);
        if (c == 0) {
          // The train number stays left of the buy icon: a long one (two
          // numbers) is drawn narrower rather than hidden under the icon.
          const int room = w - 16 - 2;
          const int drawn = fm.horizontalAdvance(text);
          if (x + drawn > cell.left() + room) {
            x = cell.left() + 1;
            if (drawn > room - 1) {
              QFont narrow = p.font();
              // The stretch percentage that fits the text into room - 1, never under 50: room 62
              // and text 90 give 100 * 61 / 90 = 67.
              narrow.setStretch(std::max(50, 100 * (room - 1) / std::max(1, drawn)));
              p.setFont(narrow);
            }
          }
        }
        // Column 0's text is clipped short of the icon.
        p.setClipRect(c == 0 ? QRect(cell.left(), y, w - 16, ResultGridModel::kRowHeight) : cell);
        p.drawText(x, ty, text);
        p.setClipping(false);
      }
    }
    p.setPen(kGridLine);
    // Each row's line is the last pixel of its pitch.
    p.drawLine(0, y + pitch - 1, viewport()->width(), y + pitch - 1);
  }
  // The column lines, once each over all rows drawn: each lies between
  // cells, where no text or fill of a row reaches after it.
  if (rowsDrawn > 0) {
    p.setPen(kGridLine);
    int left = 0;
    for (int c = 0; c < ResultGridModel::kColumns; ++c) {
      left += widths_[static_cast<std::size_t>(c)] + 1;
      // Column lines stop at the bottom of the last row drawn.
      p.drawLine(left - 1, 0, left - 1, rowsDrawn * pitch - 1);
    }
  }
}

void ResultGrid::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove();
  // The pointing cursor shows only over the buy icon of a row in use.
  viewport()->setCursor(OverBuyIcon(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ResultGrid::mousePressEvent(QMouseEvent* e) {
  setFocus();
  const int row = RowAt(e->position().toPoint().y());
  if (row >= 0) SetCurrentRow(row);
}

void ResultGrid::mouseReleaseEvent(QMouseEvent* e) {
  const int row = RowAt(e->position().toPoint().y());
  if (onMouseUp) onMouseUp(row, e->position().toPoint(), e->button());
}

void ResultGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = RowAt(e->position().toPoint().y());
  if (onDoubleClick) onDoubleClick(row);
}

void ResultGrid::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    // SetCurrentRow ignores rows out of range, so Up on row 0 and Down on the last row do nothing.
    case Qt::Key_Up: SetCurrentRow(current_ - 1); break;
    case Qt::Key_Down: SetCurrentRow(current_ + 1); break;
    // Page keys move by the page step, the number of rows that fit.
    case Qt::Key_PageUp: SetCurrentRow(std::max(0, current_ - verticalScrollBar()->pageStep())); break;
    case Qt::Key_PageDown:
      SetCurrentRow(std::min(rowCount_ - 1, current_ + verticalScrollBar()->pageStep()));
      break;
    case Qt::Key_Home: SetCurrentRow(0); break;
    case Qt::Key_End: SetCurrentRow(rowCount_ - 1); break;
    // Only unhandled keys reach the base class.
    default: QAbstractScrollArea::keyPressEvent(e); return;
  }
}

void ResultGrid::keyReleaseEvent(QKeyEvent* e) {
  // Space opens the train detail of the current row, as a click at (0, 0).
  if (e->key() == Qt::Key_Space && model_.RowInUse(current_)) {
    // Sent even though (0, 0) lies outside the area OverBuyIcon checks.
    if (onMouseUp) onMouseUp(current_, QPoint(0, 0), Qt::LeftButton);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(e);
}
