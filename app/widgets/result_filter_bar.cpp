#include "widgets/result_filter_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

#include "query/filter.h"

namespace {

const char16_t* const kCaptions[ResultFilterBar::kFilters] = {u"全部", u"始发",   u"终到", u"始发终到", u"过路车",
                                                              u"动车", u"高铁",   u"DG车", u"Z车",      u"TK.其余车"};
const char* const kNames[ResultFilterBar::kFilters] = {
    "allTrainsFilter", "startsHereFilter", "endsHereFilter", "startsAndEndsFilter", "passingFilter",
    "multipleUnitFilter", "highSpeedFilter", "gAndDFilter", "zFilter", "otherTrainsFilter"};

}  // namespace

ResultFilterBar::ResultFilterBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("filterBar"));
  int x = 0;
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < kFilters; ++i) {
    auto* r = new QRadioButton(QString::fromUtf16(kCaptions[i]), this);
    group->addButton(r);
    r->setObjectName(QString::fromLatin1(kNames[i]));
    r->adjustSize();
    r->move(x, 2);
    x += r->width() + 4;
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
  exactMatch_->move(x + 8, 2);
  resize(exactMatch_->x() + exactMatch_->width() + 2, 22);
  // A Qt check box reports its new state on click, so the filter reads it as it is.
  connect(exactMatch_, &QCheckBox::clicked, this, &ResultFilterBar::Changed);
}

bool ResultFilterBar::ExactMatch() const { return exactMatch_->isChecked(); }

void ResultFilterBar::Reset() {
  buttons_[0]->setChecked(true);
  exactMatch_->setChecked(false);
  code_ = "All";
}
