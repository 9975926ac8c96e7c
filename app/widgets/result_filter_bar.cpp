/*
 * Builds ten exclusive radio buttons and an exact-match check in one row, each filter tied by
 * index to its code in tt::kFilterCodes. Clicking a filter stores its code in code_ and emits
 * Changed. Reset sets the same state without emitting. LayOut narrows the gaps to fit a width,
 * with RowWidth giving the row's width for a gap.
 */
#include "widgets/result_filter_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

#include "query/filter.h"

namespace {

const char16_t* const kCaptions[ResultFilterBar::kFilters] = {u"全部", u"始发",   u"终到", u"始发终到", u"过路车",
                                                              u"动车", u"高铁",   u"DG车", u"Z车",      u"TK.其余车"};
// The gap between two filters: as designed, and the narrowest.
constexpr int kGap = 4;
constexpr int kNarrowestGap = 0;
// The exact-match check stands apart from the filters by this much more.
constexpr int kCheckApart = 4;

const char* const kNames[ResultFilterBar::kFilters] = {
    "allTrainsFilter", "startsHereFilter", "endsHereFilter", "startsAndEndsFilter", "passingFilter",
    "multipleUnitFilter", "highSpeedFilter", "gAndDFilter", "zFilter", "otherTrainsFilter"};

}  // namespace

ResultFilterBar::ResultFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("filterBar"));
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < kFilters; ++i) {
    auto* r = new QRadioButton(QString::fromUtf16(kCaptions[i]), this);
    group->addButton(r);
    r->setObjectName(QString::fromLatin1(kNames[i]));
    r->adjustSize();
    // buttons_ keeps caption order, so index i pairs caption, object name and filter code.
    buttons_[static_cast<std::size_t>(i)] = r;
    const std::string code(tt::kFilterCodes[static_cast<std::size_t>(i)]);
    connect(r, &QRadioButton::clicked, this, [this, code] {
      code_ = code;
      emit Changed();
    });
  }
  buttons_[0]->setChecked(true);
  exactMatch_ = new QCheckBox(QStringLiteral("站名精确匹配"), this);
  exactMatch_->setObjectName(QStringLiteral("exactMatchCheck"));
  exactMatch_->adjustSize();
  LayOut(RowWidth(kGap));
  // A Qt check box reports its new state on click, so the filter reads it as it is.
  connect(exactMatch_, &QCheckBox::clicked, this, &ResultFilterBar::Changed);
}

bool ResultFilterBar::ExactMatch() const { return exactMatch_->isChecked(); }

void ResultFilterBar::Reset() {
  buttons_[0]->setChecked(true);
  exactMatch_->setChecked(false);
  // setChecked does not emit clicked, so Reset never emits Changed.
  code_ = "All";
}

int ResultFilterBar::RowWidth(int gap) const {
  int x = 0;
  for (const QRadioButton* r : buttons_) x += r->width() + gap;
  // Example: ten buttons 40 wide with gap 4 give 440, plus 4 + 4 + the check's width + 2.
  return x + gap + kCheckApart + exactMatch_->width() + 2;
}

int ResultFilterBar::MinimumWidth() const { return RowWidth(kNarrowestGap); }

void ResultFilterBar::LayOut(int maxWidth) {
  int gap = kGap;
  while (gap > kNarrowestGap && RowWidth(gap) > maxWidth) --gap;
  int x = 0;
  for (QRadioButton* r : buttons_) {
    r->move(x, 2);
    x += r->width() + gap;
  }
  exactMatch_->move(x + gap + kCheckApart, 2);
  resize(RowWidth(gap), 22);
}
