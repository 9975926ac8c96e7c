#include "widgets/station_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStringListModel>
#include <QValidator>

#include "platform/text_codec.h"
#include "widgets/list_row_delegate.h"
#include "timetable/station_match.h"

namespace {

constexpr int kMinEntries = 10;
// Rows the typing list shows at once; PageUp and PageDown move by as many.
constexpr int kVisibleRows = 9;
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

// The list entries: station names, padded with line-feed entries that are
// drawn as blank lines one row high and give an empty text when the combo
// takes one as its current item.
class StationListModel final : public QStringListModel {
 public:
  using QStringListModel::QStringListModel;
  QVariant data(const QModelIndex& index, int role) const override {
    QVariant v = QStringListModel::data(index, role);
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && v.toString() == kBlankEntry) return QString();
    return v;
  }
};

// No control character (a line feed from a list entry or a paste, a tab)
// ever becomes part of a station name.
class NoControlCharsValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    QString out;
    out.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input.at(i);
      if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
        if (i < pos) --newPos;
        continue;
      }
      out += c;
    }
    if (out.size() != input.size()) {
      input = out;
      pos = std::max(0, newPos);
    }
    return Acceptable;
  }
};

// Keys that would walk the combo's own items or open its drop-down.
bool WalksTheComboItems(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_F4: case Qt::Key_Space:
      return e->key() != Qt::Key_Space || (e->modifiers() & Qt::ControlModifier);
    default:
      return false;
  }
}

bool IsFunctionJumpKey(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F4; }

bool IsListWalkKey(int key) {
  return key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp;
}

}  // namespace

StationBox::StationBox(const tt::TimetableDb& db, const QString& objectName, QWidget* parent)
    : QComboBox(parent), db_(db), model_(new StationListModel(this)), typingList_(new QListView(nullptr)) {
  setObjectName(objectName);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(9);
  setModel(model_);
  setCompleter(nullptr);
  setValidator(new NoControlCharsValidator(this));
  // Typing shows the matches in a list window of its own that never takes
  // the keyboard from the edit box; the combo's drop-down shows the same list.
  typingList_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  typingList_->setAttribute(Qt::WA_ShowWithoutActivating);
  typingList_->setFocusPolicy(Qt::NoFocus);
  typingList_->setModel(model_);
  typingList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  typingList_->setUniformItemSizes(true);
  rowDelegate_ = ListRowDelegate::Install(*typingList_);
  dropDownDelegate_ = ListRowDelegate::Install(*view());
  connect(typingList_, &QListView::clicked, this, [this](const QModelIndex& i) { TakeTypingListEntry(i); });
  typingList_->installEventFilter(this);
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

void StationBox::FocusAndSelectAll() {
  setFocus(Qt::OtherFocusReason);
  lineEdit()->selectAll();
}

StationBox::~StationBox() { delete typingList_; }

bool StationBox::TypingListVisible() const { return typingList_->isVisible(); }

void StationBox::ShowTypingList() {
  typingList_->setFont(font());
  // Every row one line high, blank padding rows included.
  rowDelegate_->FollowFont(font());
  const int rowHeight = rowDelegate_->Height();
  const int rows = std::min(kVisibleRows, model_->rowCount());
  const int listHeight = rows * rowHeight + 2 * typingList_->frameWidth();
  typingList_->resize(width(), listHeight);
  // Under the box, or above it where the screen ends below it.
  const QPoint below = mapToGlobal(QPoint(0, height()));
  const QPoint above = mapToGlobal(QPoint(0, -listHeight));
  const QScreen* s = screen();
  const QRect area = s ? s->availableGeometry() : QRect();
  const bool fitsBelow = !area.isValid() || below.y() + listHeight <= area.bottom() + 1;
  const bool fitsAbove = area.isValid() && above.y() >= area.top();
  typingList_->move(fitsBelow || !fitsAbove ? below : above);
  typingList_->setCurrentIndex(QModelIndex());
  typingList_->doItemsLayout();
  typingList_->scrollToTop();
  typingList_->show();
  typingList_->raise();
}

void StationBox::HideTypingList() { typingList_->hide(); }

void StationBox::showPopup() {
  HideTypingList();
  view()->setFont(font());
  dropDownDelegate_->FollowFont(font());
  QComboBox::showPopup();
}

void StationBox::hideEvent(QHideEvent* e) {
  HideTypingList();
  QComboBox::hideEvent(e);
}

void StationBox::TakeTypingListEntry(const QModelIndex& index) {
  const QString name = index.data().toString();
  HideTypingList();
  if (name.trimmed().isEmpty()) return;
  setEditText(name);
  lineEdit()->end(false);
  setFocus();
}

void StationBox::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (!e->isAutoRepeat()) keysDown_.insert(key);
  // F1 to F4 only move the focus (the window does that on release).
  if (IsFunctionJumpKey(key)) {
    e->accept();
    return;
  }
  if (TypingListVisible()) {
    // Up and Down walk the typing list, PageUp and PageDown a list's height
    // at a time; Enter takes its current entry.
    if (IsListWalkKey(key)) {
      const int rows = model_->rowCount();
      const int step = key == Qt::Key_PageDown || key == Qt::Key_PageUp ? kVisibleRows : 1;
      int r = typingList_->currentIndex().isValid() ? typingList_->currentIndex().row() : -1;
      r = key == Qt::Key_Down || key == Qt::Key_PageDown ? std::min(rows - 1, r + step) : std::max(0, r - step);
      // The padding entries at the end are not names.
      while (r > 0 && model_->stringList().value(r) == kBlankEntry) --r;
      typingList_->setCurrentIndex(model_->index(r, 0));
      typingList_->scrollTo(typingList_->currentIndex());
      e->accept();
      return;
    }
    if (key == Qt::Key_Escape) {
      HideTypingList();
      e->accept();
      return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typingList_->currentIndex().isValid())
      TakeTypingListEntry(typingList_->currentIndex());
  }
  // Enter is handled on release, as the rest of the keys.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    e->accept();
    return;
  }
  // Without a typing list the arrows do not walk the combo's items.
  if (WalksTheComboItems(e)) {
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

void StationBox::keyReleaseEvent(QKeyEvent* e) {
  const int key = e->key();
  // A release whose press went elsewhere (the Enter that closed a message
  // box, the key that moved the focus here) is not acted on.
  if (!keysDown_.contains(key)) {
    e->accept();
    return;
  }
  if (!e->isAutoRepeat()) keysDown_.remove(key);
  const int caret = lineEdit()->cursorPosition();
  bool restore = !KeepsCaretWhereItIs(key);
  if (RematchKey(key) && !lineEdit()->hasSelectedText()) {
    MatchStations(currentText().toUpper());
    const bool any = !Entries().isEmpty() && Entries().first() != kBlankEntry;
    if (any) ShowTypingList();
    else HideTypingList();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !TrimmedText().isEmpty()) {
    HideTypingList();
    if (!restoreCaretOnEnter) restore = false;
    if (onEnter) onEnter();
  }
  if (restore && lineEdit()->cursorPosition() != caret && caret <= lineEdit()->text().size())
    lineEdit()->setCursorPosition(caret);
  QComboBox::keyReleaseEvent(e);
}

bool StationBox::eventFilter(QObject* watched, QEvent* e) {
  // Where the window system gives the keyboard to the window under the
  // pointer, keys meant for the box can reach its list: they go on to the box.
  if (watched == typingList_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    QApplication::sendEvent(this, e);
    return true;
  }
  if (watched == lineEdit()) {
    // The edit box has the keyboard; its keys are handled here before it sees them.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const int key = k->key();
      if (!k->isAutoRepeat()) keysDown_.insert(key);
      if (IsFunctionJumpKey(key) || (!TypingListVisible() && WalksTheComboItems(k))) return true;
      const bool listKey = TypingListVisible() && (IsListWalkKey(key) || key == Qt::Key_Escape);
      if (listKey || key == Qt::Key_Return || key == Qt::Key_Enter) {
        keyPressEvent(k);
        return true;
      }
    }
    if (e->type() == QEvent::KeyRelease) {
      keyReleaseEvent(static_cast<QKeyEvent*>(e));
      return true;
    }
    if (e->type() == QEvent::FocusOut) HideTypingList();
    if (e->type() == QEvent::Wheel) return true;
    // A name typed through an input method leaves the list as it was.
    if (e->type() == QEvent::InputMethod) {
      HideTypingList();
      hidePopup();
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
      lineEdit()->selectAll();
      return true;
    }
  }
  return QComboBox::eventFilter(watched, e);
}

void StationBox::focusInEvent(QFocusEvent* e) {
  keysDown_.clear();
  QComboBox::focusInEvent(e);
  if (onFocus) onFocus();
}

void StationBox::focusOutEvent(QFocusEvent* e) {
  keysDown_.clear();
  HideTypingList();
  QComboBox::focusOutEvent(e);
}

// The wheel does not walk the items either.
void StationBox::wheelEvent(QWheelEvent* e) { e->ignore(); }

void StationBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QComboBox::mouseDoubleClickEvent(e);
  lineEdit()->selectAll();
}
