#include "ZZZList.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "TextCodec.h"
#include "timetable/stations.h"

namespace {

const QColor kBackground(254, 249, 233);

struct Column {
  const char16_t* caption;
  int width;
};
constexpr Column kColumns[tt::kTransferFields] = {
    {u"中转站", 80},     {u"中转前里程", 78}, {u"中转后里程", 78}, {u"总里程", 52},  {u"中转前历时", 78},
    {u"中转后历时", 78}, {u"总历时", 60},     {u"发站车数", 68},   {u"到站车数", 68},
};

}  // namespace

TFrm_ZZZList::TFrm_ZZZList(QWidget* parent)
    : SkinnedDialog(parent, Qt::Dialog, 24),
      list_(new QTreeWidget(this)),
      title_(new QLabel(this)),
      lblResult_(new QLabel(this)),
      btnOK_(new QPushButton(QStringLiteral("确 定"), this)),
      btnCancel_(new QPushButton(QStringLiteral("取 消"), this)) {
  setObjectName(QStringLiteral("Frm_ZZZList"));
  setWindowTitle(QStringLiteral("中转站"));
  setModal(true);
  resize(697, 396);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);

  title_->setObjectName(QStringLiteral("Label2"));
  title_->setText(QStringLiteral("请选择中转站：       ↓↓↓ 点击标题栏,可以根据各种条件进行排序. ↓↓↓"));
  QFont tf = font();
  tf.setPixelSize(14);
  tf.setBold(true);
  title_->setFont(tf);
  title_->setStyleSheet(QStringLiteral("color: rgb(252,250,234);"));
  title_->setGeometry(10, 0, 640, kTitleHeight);

  auto* close = new QPushButton(QStringLiteral("×"), this);
  close->setObjectName(QStringLiteral("Img_Close"));
  close->setFlat(true);
  close->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border: none;"));
  close->setGeometry(697 - 26, 0, 26, kTitleHeight);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  list_->setObjectName(QStringLiteral("LstV_ZZZ"));
  list_->setGeometry(16, 40, 665, 287);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSortingEnabled(false);
  list_->setColumnCount(static_cast<int>(tt::kTransferFields));
  QStringList captions;
  for (const Column& c : kColumns) captions << QString::fromUtf16(c.caption);
  list_->setHeaderLabels(captions);
  for (int i = 0; i < static_cast<int>(tt::kTransferFields); ++i) list_->setColumnWidth(i, kColumns[i].width);
  list_->header()->setSectionsClickable(true);
  list_->header()->setSectionsMovable(false);
  list_->setStyleSheet(QStringLiteral("QTreeWidget { background: rgb(254,249,233); color: rgb(40,40,40); }"
                                      "QTreeView::item { border-right: 1px solid #d8d4c8; border-bottom: 1px solid #d8d4c8; }"
                                      "QTreeView::item:selected { background: rgb(58,110,165); color: white; }"));
  QFont lf = font();
  lf.setPixelSize(13);
  list_->setFont(lf);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { LstV_ZZZColumnClick(c); });
  connect(list_, &QTreeWidget::itemClicked, this, [this] { LstV_ZZZClick(); });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { reject(); });

  btnOK_->setObjectName(QStringLiteral("Btn_OK"));
  btnCancel_->setObjectName(QStringLiteral("Btn_Cancel"));
  btnOK_->setGeometry(697 - 16 - 2 * 80 - 10, 334, 80, 25);
  btnCancel_->setGeometry(697 - 16 - 80, 334, 80, 25);
  btnOK_->setAutoDefault(false);
  btnCancel_->setAutoDefault(false);
  connect(btnOK_, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  lblResult_->setObjectName(QStringLiteral("Lbl_Result"));
  lblResult_->setGeometry(16, 396 - 22, 150, 20);
  lblResult_->setStyleSheet(QStringLiteral("color: white;"));
  auto* notice = new QLabel(QStringLiteral("中转换乘牵涉因素众多,不能简单的通过计算解决.请考虑各种因素,做出综合判断."), this);
  notice->setObjectName(QStringLiteral("Label1"));
  notice->setGeometry(170, 396 - 22, 520, 20);
  notice->setStyleSheet(QStringLiteral("color: white;"));
}

void TFrm_ZZZList::SetCandidates(std::vector<tt::TransferCandidate> candidates) {
  candidates_ = std::move(candidates);
  lblResult_->setText(QStringLiteral("共找到") + QString::number(candidates_.size()) + QStringLiteral("个中转站"));
  // The list opens sorted by the total time; the remembered column stays.
  tt::SortTransferCandidates(candidates_, tt::kTransferTimeTotal, false);
  Fill();
}

void TFrm_ZZZList::Fill() {
  list_->clear();
  for (const auto& c : candidates_) {
    QStringList texts;
    for (const std::string& t : c.texts) texts << FromGbk(tt::DisplayStationName(t));
    auto* item = new QTreeWidgetItem(list_, texts);
    for (int i = 1; i < static_cast<int>(tt::kTransferFields); ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TFrm_ZZZList::LstV_ZZZColumnClick(int column) {
  if (column < 0 || column >= static_cast<int>(tt::kTransferFields)) return;
  const bool descending = column == lastSorted_;
  tt::SortTransferCandidates(candidates_, column, descending);
  lastSorted_ = descending ? -1 : column;
  Fill();
}

void TFrm_ZZZList::LstV_ZZZClick() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected()) return;
  // The caption as shown; the legs map a display name to its internal form.
  const std::string station = ToGbk(item->text(0).trimmed());
  if (station.empty()) return;
  if (onChoose) onChoose(station);
}

void TFrm_ZZZList::Btn_OKClick() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item || !item->isSelected()) return;
  LstV_ZZZClick();
  accept();
}

