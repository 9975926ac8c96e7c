// A station entry box: its drop-down list offers every station whose pinyin
// initials begin with the letters typed so far, rebuilt on every key.
#pragma once

#include <QComboBox>
#include <QSet>
#include <functional>

#include "timetable/model.h"

class QListView;
class QStringListModel;

class StationBox final : public QComboBox {
  Q_OBJECT
 public:
  StationBox(const tt::TimetableDb& db, const QString& objectName, QWidget* parent = nullptr);
  ~StationBox() override;

  // Rebuilds the list for `letters` (upper case, untrimmed): the matching
  // names in table order, padded with blank entries to at least ten.
  void MatchStations(const QString& letters);
  QStringList Entries() const;

  QString TrimmedText() const { return currentText().trimmed(); }

  // The list shown while typing: it never takes the keyboard from the box.
  QListView* TypingList() const { return typingList_; }
  bool TypingListVisible() const;
  void ShowTypingList();
  void HideTypingList();
  // The ▼ drop-down: rows as high as the typing list's.
  void showPopup() override;
  void SelectAllText();
  // Focus given by the program (after a query, a message, Enter in the
  // previous box, F1-F4): the whole text is selected so that typing replaces it.
  void FocusAndSelectAll();

  // Enter with a non-empty text.
  std::function<void()> onEnter;
  // The box received the focus.
  std::function<void()> onFocus;
  // Whether Enter should leave the caret where the key found it.
  bool restoreCaretOnEnter = true;

 protected:
  void keyReleaseEvent(QKeyEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  const tt::TimetableDb& db_;
  void TakeTypingListEntry(const QModelIndex& index);

  QStringListModel* model_;
  QListView* typingList_;
  class ListRowDelegate* rowDelegate_ = nullptr;
  class ListRowDelegate* dropDownDelegate_ = nullptr;
  // Keys pressed while this box had the focus; a release of any other key
  // (the Enter that closed a message box, say) is not this box's.
  QSet<int> keysDown_;
};
