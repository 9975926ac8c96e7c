/*
 * Implements an editable station box that lists timetable stations matching the letters typed. Key
 * events of the edit box are routed by eventFilter into keyPressEvent and keyReleaseEvent. The
 * matching keys rerun MatchStations on release, which fills one shared string model padded with
 * blank entries. The model feeds both the combo's drop-down and typingList_, a separate frameless
 * window shown under the box that never takes focus. Up, Down, Enter and Escape steer that list
 * while it is visible. Enter with text fires onEnter, and focus fires onFocus.
 */
#include "StationBox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "TextCodec.h"
#include "timetable/station_match.h"

namespace {

// Because of this padding rowCount is always at least 10, so ShowTypingList always sizes the list
// for 9 rows.
constexpr int kMinEntries = 10;
// A blank entry trims to empty, so TakeTypingListEntry ignores it, and keyReleaseEvent treats a
// blank first entry as "no match".
const QString kBlankEntry = QStringLiteral("\n");

// Keys after whose release the station list is matched again: Backspace, Delete, digits, letters
// and F1 to F11.
bool RematchKey(int key) {
  return key == Qt::Key_Backspace || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
         (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_F1 && key <= Qt::Key_F11);
}

// For any key not listed, keyReleaseEvent puts the caret back where it was before the release was
// handled.
bool KeepsCaretWhereItIs(int key) {
  switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Shift: case Qt::Key_Control:
    case Qt::Key_Space: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_F1: case Qt::Key_F2: case Qt::Key_F3: case Qt::Key_F4:
      return true;
    default:
      return false;
  }
}

}  // namespace

StationBox::StationBox(const tt::TimetableDb& db, const QString& objectName, QWidget* parent)
    : QComboBox(parent), db_(db), model_(new QStringListModel(this)), typingList_(new QListView(nullptr)) {
  setObjectName(objectName);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(9);
  setModel(model_);
  // Without a completer the combo never fills in text by itself; MatchStations alone decides what
  // the list holds.
  setCompleter(nullptr);
  // Typing shows the matches in a list window of its own that never takes
  // the keyboard from the edit box; the combo's drop-down shows the same list.
  typingList_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  typingList_->setAttribute(Qt::WA_ShowWithoutActivating);
  typingList_->setFocusPolicy(Qt::NoFocus);
  typingList_->setModel(model_);
  typingList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  typingList_->setUniformItemSizes(true);
  connect(typingList_, &QListView::clicked, this, [this](const QModelIndex& i) { TakeTypingListEntry(i); });
  lineEdit()->installEventFilter(this);
  // Starts with ten blank entries and an empty edit box.
  MatchStations(QString());
  setEditText(QString());
}

void StationBox::MatchStations(const QString& letters) {
  QStringList list;
  if (!letters.trimmed().isEmpty()) {
    // The matcher works on GBK bytes, so the letters are converted in and each matched name is
    // converted back.
    for (const std::string* name : tt::MatchStationCodes(db_, ToGbk(letters))) list << FromGbk(*name);
  }
  while (list.size() < kMinEntries) list << kBlankEntry;
  const QString text = currentText();
  const int caret = lineEdit()->cursorPosition();
  model_->setStringList(list);
  // Changing the list must not change what the user typed.
  setEditText(text);
  // The caret is restored too, so typing in the middle of the text continues where it was.
  lineEdit()->setCursorPosition(caret);
}

QStringList StationBox::Entries() const { return model_->stringList(); }

void StationBox::SelectAllText() { lineEdit()->selectAll(); }

StationBox::~StationBox() { delete typingList_; }

bool StationBox::TypingListVisible() const { return typingList_->isVisible(); }

void StationBox::ShowTypingList() {
  typingList_->setFont(font());
  const int rows = std::min(9, model_->rowCount());
  // The row height is the larger of font height + 2 and the view's own hint. For example, a font
  // 16 px high and a hint of 17 give 18 px per row, so 9 rows take 162 px plus two frame widths.
  const int rowHeight = std::max(QFontMetrics(font()).height() + 2, typingList_->sizeHintForRow(0));
  typingList_->resize(width(), rows * rowHeight + 2 * typingList_->frameWidth());
  // The list is a top-level window, so the point just below the box is mapped to screen
  // coordinates.
  typingList_->move(mapToGlobal(QPoint(0, height())));
  // No entry is current, so Enter takes nothing until Up or Down picks a row.
  typingList_->setCurrentIndex(QModelIndex());
  typingList_->scrollToTop();
  typingList_->show();
  typingList_->raise();
}

void StationBox::HideTypingList() { typingList_->hide(); }

void StationBox::hideEvent(QHideEvent* e) {
  // The list is a window of its own and would stay on screen after the box is hidden.
  HideTypingList();
  QComboBox::hideEvent(e);
}

void StationBox::TakeTypingListEntry(const QModelIndex& index) {
  const QString name = index.data().toString();
  HideTypingList();
  // Clicking a blank padding row closes the list and leaves the text alone.
  if (name.trimmed().isEmpty()) return;
  setEditText(name);
  // Moves the caret to the end without selecting.
  lineEdit()->end(false);
  setFocus();
}

void StationBox::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (TypingListVisible()) {
    // Up and Down walk the typing list; Enter takes its current entry.
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      const int rows = model_->rowCount();
      int r = typingList_->currentIndex().isValid() ? typingList_->currentIndex().row() : -1;
      // With no current row both keys give row 0 (Down: -1+1; Up: max(0,-2)). With 10 rows, Down
      // at row 9 stays at 9, and blank rows can be reached.
      r = key == Qt::Key_Down ? std::min(rows - 1, r + 1) : std::max(0, r - 1);
      typingList_->setCurrentIndex(model_->index(r, 0));
      e->accept();
      return;
    }
    if (key == Qt::Key_Escape) {
      HideTypingList();
      e->accept();
      return;
    }
    // After the entry is taken, Enter still falls through to be accepted below; onEnter fires on
    // the release.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typingList_->currentIndex().isValid())
      TakeTypingListEntry(typingList_->currentIndex());
  }
  // Enter is handled on release, as the rest of the keys.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void StationBox::keyReleaseEvent(QKeyEvent* e) {
  const int key = e->key();
  const int caret = lineEdit()->cursorPosition();
  bool restore = !KeepsCaretWhereItIs(key);
  // While text is selected the list is not matched again.
  if (RematchKey(key) && !lineEdit()->hasSelectedText()) {
    MatchStations(currentText().toUpper());
    // Matches fill the list before the padding, so a non-blank first entry means at least one
    // station matched.
    const bool any = !Entries().isEmpty() && Entries().first() != kBlankEntry;
    if (any) ShowTypingList();
    else HideTypingList();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !TrimmedText().isEmpty()) {
    HideTypingList();
    // With restoreCaretOnEnter false, the caret stays wherever Enter and onEnter leave it.
    if (!restoreCaretOnEnter) restore = false;
    if (onEnter) onEnter();
  }
  // The range check is needed because the text may have become shorter since the caret was saved.
  if (restore && lineEdit()->cursorPosition() != caret && caret <= lineEdit()->text().size())
    lineEdit()->setCursorPosition(caret);
  QComboBox::keyReleaseEvent(e);
}

bool StationBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lineEdit()) {
    // The edit box has the keyboard; its keys are handled here before it sees them.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const int key = k->key();
      // Up, Down and Escape are taken from the edit box only while the typing list is shown;
      // Return and Enter are always taken.
      const bool listKey = TypingListVisible() && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Escape);
      if (listKey || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Handled here and consumed, so the edit box never acts on these keys itself.
        keyPressEvent(k);
        return true;
      }
    }
    if (e->type() == QEvent::KeyRelease) {
      // Every key release goes to keyReleaseEvent and stops there, so rematching happens once per
      // key.
      keyReleaseEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    if (e->type() == QEvent::FocusOut) HideTypingList();
    // A name typed through an input method leaves the list as it was.
    if (e->type() == QEvent::InputMethod) {
      HideTypingList();
      hidePopup();
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
      lineEdit()->selectAll();
      // Consumed, so the edit box does not do its own word selection.
      return true;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

void StationBox::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  // onFocus runs after the base class has handled the focus change.
  if (onFocus) onFocus();
}

void StationBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QComboBox::mouseDoubleClickEvent(e);
  lineEdit()->selectAll();
}
