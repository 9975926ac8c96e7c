/*
 * Builds a fixed 400 by 160 frame of push buttons, a filter box and a station list, all at
 * absolute positions, and starts hidden. The digit, letter and control keys other than close only
 * call their callback when one is set, so the owner decides what they do; the close key just hides
 * the frame. Typing in the filter box rebuilds the list from the timetable's station-code matches,
 * and a clicked entry is passed out by its text. hideEvent tells the owner when the keyboard
 * closed while holding the focus.
 */
#include "widgets/on_screen_keyboard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/text_codec.h"
#include "widgets/list_row_delegate.h"
#include "timetable/station_match.h"

namespace {

const char* const kRows[] = {"0123456789", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
const int kRowTops[] = {38, 68, 98, 129};
constexpr int kKeysLeft = 104;
constexpr int kKeyPitch = 29;

QPushButton* MakeKey(QWidget* parent, const QString& caption, const QColor& back, const QColor& text,
                     bool bold, const QRect& geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(geometry);
  b->setFocusPolicy(Qt::NoFocus);
  // %1 is the text colour, %2 the background rule, %3 the bold rule. An invalid back leaves out
  // the background, so the disable key keeps the default face.
  QString style = QStringLiteral("QPushButton { border: 1px solid #8c8c8c; padding: 0px; color: %1; %2 %3 }")
                      .arg(text.name(), back.isValid() ? QStringLiteral("background: %1;").arg(back.name()) : QString(),
                           bold ? QStringLiteral("font-weight: bold;") : QString());
  b->setStyleSheet(style);
  return b;
}

}  // namespace

OnScreenKeyboard::OnScreenKeyboard(const tt::TimetableDb& db, QWidget* parent)
    : QFrame(parent), db_(db), filterBox_(new QLineEdit(this)), stationList_(new QListWidget(this)) {
  setObjectName(QStringLiteral("onScreenKeyboard"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(238, 238, 238));
  setPalette(pal);
  resize(kWidth, kHeight);

  filterBox_->setObjectName(QStringLiteral("filterBox"));
  filterBox_->setGeometry(6, 6, 90, 22);
  stationList_->setObjectName(QStringLiteral("stationList"));
  stationList_->setGeometry(6, 36, 90, 116);
  stationList_->setUniformItemSizes(true);
  ListRowDelegate::Install(*stationList_);
  // Every text change rematches, including the one that clear() makes.
  connect(filterBox_, &QLineEdit::textChanged, this, [this] { MatchFilter(); });
  connect(stationList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item && onPickStation) onPickStation(item->text());
  });

  auto* caption = new QLabel(QStringLiteral("▲快捷软键盘"), this);
  caption->setObjectName(QStringLiteral("captionLabel"));
  caption->adjustSize();
  caption->move(kWidth - caption->width() - 6, kHeight - caption->height() - 4);

  const QColor controlBack(191, 130, 130);
  auto* back = MakeKey(this, QStringLiteral("<"), controlBack, Qt::white, true, QRect(kKeysLeft, 8, 24, 24));
  back->setObjectName(QStringLiteral("backspaceKey"));
  auto* clear = MakeKey(this, QStringLiteral("清 空"), controlBack, Qt::white, true, QRect(kKeysLeft + 29, 8, 50, 24));
  clear->setObjectName(QStringLiteral("clearKey"));
  auto* find = MakeKey(this, QStringLiteral("查 询"), controlBack, Qt::white, true, QRect(kKeysLeft + 83, 8, 50, 24));
  find->setObjectName(QStringLiteral("queryKey"));
  auto* disable = MakeKey(this, QStringLiteral("禁用软键盘"), QColor(), QColor(128, 64, 64), false,
                          QRect(kKeysLeft + 137, 8, 120, 24));
  disable->setObjectName(QStringLiteral("disableKey"));
  auto* close = MakeKey(this, QStringLiteral("×"), controlBack, Qt::white, true, QRect(kWidth - 30, 8, 24, 24));
  close->setObjectName(QStringLiteral("closeKey"));
  connect(back, &QPushButton::clicked, this, [this] { if (onBackspace) onBackspace(); });
  connect(clear, &QPushButton::clicked, this, [this] { if (onClear) onClear(); });
  connect(find, &QPushButton::clicked, this, [this] { if (onFind) onFind(); });
  connect(disable, &QPushButton::clicked, this, [this] { if (onDisable) onDisable(); });
  // Close only hides, so hideEvent still reports a focus held inside.
  connect(close, &QPushButton::clicked, this, &QWidget::hide);

  for (int r = 0; r < 4; ++r) {
    // The digit row has a lighter face than the three letter rows.
    const QColor keyBack = r == 0 ? QColor(247, 236, 204) : QColor(221, 208, 185);
    const char* keys = kRows[r];
    for (int i = 0; keys[i]; ++i) {
      const QString cap = QString(QLatin1Char(keys[i]));
      auto* k = MakeKey(this, cap, keyBack, Qt::black, false,
                        QRect(kKeysLeft + i * kKeyPitch + (i > 4 ? 1 : 0), kRowTops[r], 24, 24));
      k->setObjectName(QStringLiteral("key") + cap);
      if (cap == QLatin1String("F") || cap == QLatin1String("J")) {
        QFont f = k->font();
        f.setUnderline(true);
        k->setFont(f);
      }
      // cap is captured by value, so each key reports its own character.
      connect(k, &QPushButton::clicked, this, [this, cap] { if (onType) onType(cap); });
    }
  }
  hide();
}

// Returns the first child button with that caption, or nullptr when none has it.
QPushButton* OnScreenKeyboard::Key(const QString& caption) const {
  for (auto* b : findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

void OnScreenKeyboard::ClearStationSearch() {
  filterBox_->clear();
  stationList_->clear();
}

void OnScreenKeyboard::MatchFilter() {
  stationList_->clear();
  // Upper-casing lets lower-case typing match; text of spaces alone leaves the list empty.
  const QString letters = filterBox_->text().toUpper();
  if (letters.trimmed().isEmpty()) return;
  // Each match is a station name held as a GBK string and is converted for display.
  for (const std::string* name : tt::MatchStationCodes(db_, ToGbk(letters))) stationList_->addItem(FromGbk(*name));
}

void OnScreenKeyboard::hideEvent(QHideEvent* e) {
  // isAncestorOf is false for a null focus widget, so having no focus at all counts as not having
  // it.
  const bool hadFocus = isAncestorOf(QApplication::focusWidget());
  QFrame::hideEvent(e);
  if (hadFocus && onClosedWithFocus) onClosedWithFocus();
}
