#include "StationBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "TextCodec.h"
#include "timetable/station_match.h"

namespace {

constexpr int kMinEntries = 10;
const QString kBlankEntry = QStringLiteral("\n");

bool RematchKey(int key) {
  return key == Qt::Key_Backspace || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
         (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_F1 && key <= Qt::Key_F11);
}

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
    : QComboBox(parent), db_(db), model_(new QStringListModel(this)), completer_(new QCompleter(this)) {
  setObjectName(objectName);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(9);
  setModel(model_);
  // Typing shows the matches in a completer popup, which leaves the keyboard
  // with the edit box; the combo's own drop-down shows the same list.
  completer_->setModel(model_);
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  completer_->setMaxVisibleItems(9);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  setCompleter(completer_);
  lineEdit()->installEventFilter(this);
  MatchStations(QString());
  setEditText(QString());
}

void StationBox::MatchStations(const QString& letters) {
  QStringList list;
  if (!letters.trimmed().isEmpty()) {
    for (const std::string* name : tt::MatchStationCodes(db_, ToGbk(letters))) list << FromGbk(*name);
  }
  while (list.size() < kMinEntries) list << kBlankEntry;
  const QString text = currentText();
  const int caret = lineEdit()->cursorPosition();
  model_->setStringList(list);
  // Changing the list must not change what the user typed.
  setEditText(text);
  lineEdit()->setCursorPosition(caret);
}

QStringList StationBox::Entries() const { return model_->stringList(); }

void StationBox::SelectAllText() { lineEdit()->selectAll(); }

void StationBox::keyPressEvent(QKeyEvent* e) {
  // Enter is handled on release, as the rest of the keys.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void StationBox::keyReleaseEvent(QKeyEvent* e) {
  const int key = e->key();
  const int caret = lineEdit()->cursorPosition();
  bool restore = !KeepsCaretWhereItIs(key);
  if (RematchKey(key) && !lineEdit()->hasSelectedText()) {
    MatchStations(currentText().toUpper());
    bool any = !Entries().isEmpty() && Entries().first() != kBlankEntry;
    if (any && hasFocus()) completer_->complete();
    else completer_->popup()->hide();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !TrimmedText().isEmpty()) {
    completer_->popup()->hide();
    if (!restoreCaretOnEnter) restore = false;
    if (onEnter) onEnter();
  }
  if (restore && lineEdit()->cursorPosition() != caret && caret <= lineEdit()->text().size())
    lineEdit()->setCursorPosition(caret);
  QComboBox::keyReleaseEvent(e);
}

void StationBox::inputMethodEvent(QInputMethodEvent* e) {
  // A name typed through an input method leaves the list as it was.
  QComboBox::inputMethodEvent(e);
  completer_->popup()->hide();
  hidePopup();
}

bool StationBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lineEdit()) {
    if (e->type() == QEvent::MouseButtonDblClick) {
      lineEdit()->selectAll();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

void StationBox::focusInEvent(QFocusEvent* e) {
  QComboBox::focusInEvent(e);
  if (onFocus) onFocus();
}

void StationBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QComboBox::mouseDoubleClickEvent(e);
  lineEdit()->selectAll();
}
