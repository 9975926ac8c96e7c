/*
 * Fills a white frame with clickable labels under a fixed header: either seven record captions or
 * three headed groups of recent queries. AddLabel and AddHeading create each label and gather
 * labels that share a designed top into lines_. FitLines then places those lines within the
 * panel's height, and runs again whenever the height changes. A click converts the label's own
 * text to GBK and hands it to the callback for its kind. Each rebuild clears the old labels and
 * lines_ first.
 */
#include "widgets/history_panel.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSet>
#include <algorithm>
#include <QThread>

#include "platform/settings.h"
#include "platform/text_codec.h"

namespace {

// Set as the "tag" property on every label and heading made here, so ClearLabels removes those and
// never header_.
constexpr int kLabelTag = 77;
const QColor kLink(58, 110, 165);
const QColor kLinkHover(128, 64, 64);
const char16_t* const kRecordCaptions[7] = {u"1.里程最长的列车",     u"2.里程最短的列车",     u"3.运行时间最长的列车",
                                            u"4.运行时间最短的列车", u"5.平均速度最快的列车", u"6.平均速度最慢的列车",
                                            u"7.停靠站最多的列车"};

// A label that changes colour under the mouse and reports clicks.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    SetInk(kLink);
    adjustSize();
  }
  void Click() {
    if (onClick_) onClick_();
  }

 protected:
  // The press is the label's: it must not reach the panel, which shuts on a press.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void enterEvent(QEnterEvent*) override { SetInk(kLinkHover); }
  void leaveEvent(QEvent*) override { SetInk(kLink); }
  // The click fires only if the release is still inside the label, so dragging off cancels it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
  }

 private:
  void SetInk(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
  }
  std::function<void()> onClick_;
};

}  // namespace

HistoryPanel::HistoryPanel(QWidget* parent) : QFrame(parent), header_(new QLabel(this)) {
  setObjectName(QStringLiteral("historyPanel"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFrameShape(QFrame::Box);
  header_->setObjectName(QStringLiteral("header"));
  header_->setAutoFillBackground(true);
  QPalette hp = header_->palette();
  hp.setColor(QPalette::Window, QColor(222, 239, 255));
  header_->setPalette(hp);
  header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // 2000 pixels wide so the header covers any panel width without resizing; passing mouse events
  // through lets a press on it reach the panel.
  header_->setGeometry(0, 0, 2000, 35);
  header_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

// Only LinkLabel children count, so headings and header_ are left out.
QList<QLabel*> HistoryPanel::Labels() const {
  QList<QLabel*> out;
  for (QObject* o : children())
    if (auto* l = dynamic_cast<LinkLabel*>(o)) out << l;
  return out;
}

void HistoryPanel::ClickLabel(QLabel* label) {
  if (auto* l = dynamic_cast<LinkLabel*>(label)) l->Click();
}

namespace {

// The closest the lines come: a label's height and a little.
constexpr int kLinePitch = 20;
constexpr int kHeadingPitch = 19;
// The first line's top under the header, and the room kept under the last.
constexpr int kFirstLineTop = 40;
constexpr int kBottomRoom = 4;

}  // namespace

void HistoryPanel::FitLines() {
  if (lines_.isEmpty()) return;
  // Top to bottom as designed (the headings were made first).
  std::stable_sort(lines_.begin(), lines_.end(), [](const Line& a, const Line& b) { return a.designedTop < b.designedTop; });
  const int h = height();
  int bottom = 0;
  for (const Line& l : lines_)
    for (QLabel* label : l.labels) bottom = std::max(bottom, l.designedTop + label->sizeHint().height());
  // Example: if the lowest label ends at 300 and the panel is 310 high, 300 + 4 <= 310, so every
  // label returns to its designed top and shows.
  if (bottom + kBottomRoom <= h) {
    for (const Line& l : lines_)
      for (QLabel* label : l.labels) {
        label->move(label->x(), l.designedTop);
        label->show();
      }
    return;
  }
  // Too low for the design: the lines close up, evenly where the records
  // leave room, and the oldest station pairs go when even that is too tall.
  const bool records = std::none_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.heading; });
  const int first = records ? lines_.first().designedTop : kFirstLineTop;
  int pitch = kLinePitch;
  if (records && lines_.size() > 1)
    pitch = std::max(kLinePitch, (h - kBottomRoom - kLinePitch - first) / static_cast<int>(lines_.size() - 1));
  // The height the lines need: the first top, the bottom room, then one pitch per line, 19 for a
  // heading.
  int needed = first + kBottomRoom;
  for (const Line& l : lines_) needed += l.heading ? kHeadingPitch : pitch;
  QSet<int> dropped;
  // Walks up from the last line, dropping pair lines until the rest fit; each drop saves one
  // pitch, so the lowest pairs go first.
  for (int i = static_cast<int>(lines_.size()) - 1; i >= 0 && needed > h; --i) {
    if (!lines_[i].pair) continue;
    // One journey stays.
    const bool another = std::any_of(lines_.begin(), lines_.begin() + i, [](const Line& l) { return l.pair; });
    if (!another) break;
    dropped.insert(i);
    needed -= pitch;
  }
  int y = first;
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    const Line& l = lines_[i];
    for (QLabel* label : l.labels) {
      label->setVisible(!dropped.contains(i));
      // Dropped lines are hidden but still moved; y does not advance for them, so the next line
      // takes their place. Headings sit two pixels lower in their slot.
      label->move(label->x(), y + (l.heading ? 2 : 0));
    }
    if (!dropped.contains(i)) y += l.heading ? kHeadingPitch : pitch;
  }
}

void HistoryPanel::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // Only a height change refits; a width-only resize, as in the slide steps, leaves the lines
  // alone.
  if (e->oldSize().height() != height()) FitLines();
}

void HistoryPanel::ClearLabels() {
  // Collected first: deleting a child changes the list being walked. A label
  // may be the one whose click is being handled, so it goes later.
  QList<QLabel*> old;
  for (QObject* o : children())
    if (auto* l = qobject_cast<QLabel*>(o); l && l->property("tag").toInt() == kLabelTag) old << l;
  for (QLabel* l : old) {
    l->hide();
    // Unparenting takes the label out of children() at once, so Labels() and the new labels never
    // meet it before deleteLater frees it.
    l->setParent(nullptr);
    l->deleteLater();
  }
  // lines_ points at the removed labels, so it is cleared with them.
  lines_.clear();
}

QLabel* HistoryPanel::AddLabel(const QString& text, int left, int top, Kind kind) {
  auto* label = new LinkLabel(text, this, [this, text, kind] {
    const std::string gbk = ToGbk(text);
    switch (kind) {
      case Kind::kRecord:
        // A record passes the first GBK byte of its caption, the digit before the dot: "3.运行…"
        // gives '3'.
        if (onRecord && !gbk.empty()) onRecord(gbk[0]);
        break;
      case Kind::kPair: {
        const auto dash = gbk.find('-');
        // "A-B" splits at the first '-' into from A and to B; the mirrored label is built as
        // "B-A", so it queries the other way.
        if (onStationPair && dash != std::string::npos) onStationPair(gbk.substr(0, dash), gbk.substr(dash + 1));
        break;
      }
      case Kind::kNumber:
        if (onTrainNumber) onTrainNumber(gbk);
        break;
      case Kind::kStation:
        if (onStation) onStation(gbk);
        break;
    }
  });
  label->setProperty("tag", kLabelTag);
  label->move(left, top);
  label->show();
  // A new line starts when the top differs or the last line is a heading. Both labels of a pair
  // row share a top and form one pair line, and each row of numbers or stations forms one line.
  if (lines_.isEmpty() || lines_.last().designedTop != top || lines_.last().heading) lines_.append(Line{{}, top, false, kind == Kind::kPair});
  lines_.last().labels << label;
  return label;
}

void HistoryPanel::AddHeading(const QString& text, int left, int top) {
  auto* h = new QLabel(text, this);
  h->setProperty("tag", kLabelTag);
  QFont f = h->font();
  f.setPixelSize(12);
  f.setBold(true);
  h->setFont(f);
  h->adjustSize();
  h->move(left, top);
  h->show();
  // A heading is a line of its own, never joined by later labels.
  lines_.append(Line{{h}, top, true, false});
}

void HistoryPanel::BuildRecords() {
  hide();
  ClearLabels();
  header_->setText(QStringLiteral("　趣味列车之最"));
  // Designed tops 56, 95, 134 up to 290, 39 pixels apart.
  for (int i = 0; i < 7; ++i) AddLabel(QString::fromUtf16(kRecordCaptions[i]), 15, 56 + 39 * i, Kind::kRecord);
  FitLines();
}

void HistoryPanel::BuildHistory(const std::string& stationPairs, const std::string& trainNumbers,
                                const std::string& stations, int offlineWidth, int ticketsWidth, int faresWidth) {
  hide();
  ClearLabels();
  header_->setText(QStringLiteral("　最近查询记录"));
  // Centres a heading taken as 40 pixels wide over the offline-fares header.
  const int headingLeft = (offlineWidth - 40) / 2;
  AddHeading(QStringLiteral("站站"), headingLeft, 48);
  AddHeading(QStringLiteral("车次"), headingLeft, 224);
  AddHeading(QStringLiteral("车站"), headingLeft, 288);

  const std::vector<std::string_view> pairs = HistoryWords(stationPairs);
  // The words alternate from and to; an odd last word is ignored and at most five pairs show, at
  // tops 68, 100 up to 196.
  const std::size_t shown = std::min<std::size_t>(pairs.size() / 2, 5);
  for (std::size_t k = 0; k < shown; ++k) {
    const QString f = FromGbk(pairs[2 * k]);
    const QString t = FromGbk(pairs[2 * k + 1]);
    const int top = 68 + 32 * static_cast<int>(k);
    AddLabel(f + QLatin1Char('-') + t, 15, top, Kind::kPair);
    // The mirrored pair starts 10 pixels right of half the three headers' total width.
    AddLabel(t + QLatin1Char('-') + f, (offlineWidth + ticketsWidth + faresWidth) / 2 + 10, top, Kind::kPair);
  }
  auto row = [this](const std::string& history, int top, Kind kind) {
    const std::vector<std::string_view> words = HistoryWords(history);
    int left = 15;
    for (std::size_t i = 0; i < words.size() && i < 6; ++i) {
      AddLabel(FromGbk(words[i]), left, top, kind);
      // Each word moves the next one right by 7 pixels per GBK byte plus 10: a 4-byte word moves
      // it 38. At most six words per row.
      left += 7 * static_cast<int>(words[i].size()) + 10;
    }
  };
  row(trainNumbers, 244, Kind::kNumber);
  row(stations, 308, Kind::kStation);
  FitLines();
}

void HistoryPanel::SlideOpen(int target) {
  show();
  raise();
  if (animate) {
    // Twelve steps of target / 12, events processed between them so each step repaints. The final
    // resize lands exactly on target: 250 from 0 reaches 240 in steps, then 250.
    for (int i = 0; i < 12; ++i) {
      QApplication::processEvents();
      resize(width() + target / 12, height());
      QThread::msleep(12);
    }
  }
  resize(target, height());
}

void HistoryPanel::SlideShut(int headerWidths) {
  if (animate) {
    // The step is negative: headerWidths 300 gives (3 - 300) / 12 = -24, integer division
    // truncating toward zero. The width never goes below 0.
    const int step = (3 - headerWidths) / 12;
    for (int i = 0; i < 12; ++i) {
      QApplication::processEvents();
      resize(std::max(0, width() + step), height());
      QThread::msleep(12);
    }
  }
  hide();
}

// A press on the panel body, or on the header, which passes presses through, reports onPanelClick.
// LinkLabel accepts its own presses, so they do not come here.
void HistoryPanel::mousePressEvent(QMouseEvent* e) {
  QFrame::mousePressEvent(e);
  if (onPanelClick) onPanelClick();
}
