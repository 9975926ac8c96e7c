// The query panel of the main window: the query button and its three modes,
// the direction button, the display filters, the sort headers, the price
// modes and the entry boxes with the on-screen keyboard.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "Clock.h"
#include "DateStrip.h"
#include "FlatButton.h"
#include "HistoryPanel.h"
#include "MainForm.h"
#include "ResponsiveFetch.h"
#include "ResultGrid.h"
#include "SoftKeyboard.h"
#include "StationBox.h"
#include "TextCodec.h"
#include "StnForm.h"
#include "WebChannels.h"
#include "ZZZList.h"
#include "query/dispatch.h"
#include "query/filter.h"
#include "query/sort.h"
#include "query/transfer.h"
#include "query/detail.h"
#include "online/workflow.h"

namespace {


// Index 0 is blank so that header number n reads entry n directly. The headers numbered 1 to 10
// take their captions from here, and a sort arrow is appended to the caption when that column is
// sorted.
const char16_t* const kSortCaptions[11] = {u"", u"车次", u"始发站", u"终点站", u"列车类型", u"发站",
                                           u"发时", u"到站", u"到时", u"里程", u"历时"};

// Callers pass 1 to 10; any value outside 0 to 10 would read past the table.
QString Caption(int n) { return QString::fromUtf16(kSortCaptions[n]); }

// The train-number and station radios are checked in that order. When neither is checked, the
// panel counts as a between-stations query, so the between-stations radio itself is never read.
tt::PanelMode ModeOf(const TFrm_Main& w) {
  if (w.RD_CCCX()->isChecked()) return tt::PanelMode::kTrainNumber;
  if (w.Rd_SYCX()->isChecked()) return tt::PanelMode::kStation;
  return tt::PanelMode::kBetweenStations;
}

// Accepts what a train number can hold: letters, digits and "."; shown in upper case.
class TrainNumberValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Rebuilds the text from scratch instead of rejecting input: non-ASCII characters, spaces and
  // punctuation other than "." are dropped, and letters are upper-cased. For example, "g1 2a"
  // becomes "G12A". The result is always Acceptable, so the box never refuses a keystroke.
  State validate(QString& input, int&) const override {
    QString out;
    for (QChar c : input) {
      if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.'))) out += c.toUpper();
    }
    input = out;
    return Acceptable;
  }
};

}  // namespace

// ---------------------------------------------------------------- start-up

void TFrm_Main::FormShow() {
  // If the settings cannot be loaded, the error is reported and start-up continues with the values
  // settings_ already held.
  try {
    settings_ = LoadMainSettings(*ctx_.settings);
  } catch (const std::exception& e) {
    ctx_.ui->Fail(this, QString::fromLocal8Bit(e.what()));
  }
  UpdateMenuChecks();
  // The on-screen keyboard stays visible only when the stored setting is exactly "1"; every other
  // value hides it.
  if (settings_.softKeyboard != "1") pnlInput_->hide();
  grid_->ScrollToTop();
  sgDay_->SelectColumn(1);
  sgDay_->ScrollToStart();
  sgDay_->SetSelectedDateText(MonthDayText(Clock::Today()));
  cbFZ_->setFocus();
}

void TFrm_Main::WireEntry() {
  edtCC_->setValidator(new TrainNumberValidator(edtCC_));
  // Focus entering any of the three station boxes records it as the keyboard target and moves the
  // keyboard beside its group.
  cbFZ_->onFocus = [this] { EnterBox(cbFZ_); };
  cbDZ_->onFocus = [this] { EnterBox(cbDZ_); };
  cbCZ_->onFocus = [this] { EnterBox(cbCZ_); };
  edtCC_->installEventFilter(this);
  cbFZ_->onEnter = [this] { FocusBox(cbDZ_); };
  // Enter in the to-station box runs the query. lastQueryRejected_ is read after Btn_FindClick,
  // which resets it on entry and sets it only when the input check fails.
  cbDZ_->onEnter = [this] {
    cbDZ_->SelectAllText();
    cbDZ_->hidePopup();
    Btn_FindClick();
    // After an input message the focus stays where the message put it.
    if (!lastQueryRejected_) FocusBox(cbFZ_);
    pnlInput_->hide();
  };
  cbCZ_->restoreCaretOnEnter = false;
  // The station box also re-queries on Enter, and keeps its own focus unless the query was
  // rejected.
  cbCZ_->onEnter = [this] {
    Btn_FindClick();
    if (!lastQueryRejected_) FocusBox(cbCZ_);
  };
  connect(edtCC_, &QLineEdit::returnPressed, this, [this] { Btn_FindClick(); });

  // Choosing a query mode moves the focus to that mode's entry box, which in turn calls EnterBox
  // through the focus hooks.
  connect(rdZZCX_, &QRadioButton::clicked, this, [this] { FocusBox(cbFZ_); });
  connect(rdCCCX_, &QRadioButton::clicked, this, [this] { FocusBox(edtCC_); });
  connect(rdSYCX_, &QRadioButton::clicked, this, [this] { FocusBox(cbCZ_); });

  // A column of -1 or less skips the show-all reset. Offline results are only refiltered for the
  // new day. Online modes must ask the service again, but only when both station boxes hold text.
  // Online fares go through Fb_18Click, which first switches back to online tickets.
  connect(sgDay_, &TSg_Day::DayPressed, this, [this](int col) {
    grid_->Refresh();
    CloseStationWindow();
    if (col >= 0 && chkShowAll_->isChecked()) {
      chkShowAll_->setChecked(false);
      ApplyResultFilter(false);
    }
    if (priceMode_ == PriceMode::OfflineFares) {
      ApplyResultFilter(false);
      grid_->Refresh();
    } else if (!cbFZ_->TrimmedText().isEmpty() && !cbDZ_->TrimmedText().isEmpty()) {
      // A new travel date asks the ticketing service again.
      if (priceMode_ == PriceMode::OnlineTickets) Btn_FindClick();
      else Fb_18Click();
    }
  });

  grid_->onMouseUp = [this](int row, const QPoint& pos, Qt::MouseButton b) { SG_TrnMouseUp(row, pos, b); };
  grid_->onDoubleClick = [this](int row) { SG_TrnDblClick(row); };

  // The on-screen keyboard writes into the box that last had the focus.
  pnlInput_->onType = [this](const QString& key) {
    // Train-number keys go straight into the train-number box. Station keys go into the keyboard's
    // own search field, and a station reaches a box only through onPickStation.
    if (entryTarget_ == edtCC_) {
      // Trimming before appending means a trailing space never sits between typed keys; end(false)
      // then puts the caret after the new key.
      edtCC_->setText(edtCC_->text().trimmed() + key);
      edtCC_->end(false);
    } else {
      QLineEdit* e = pnlInput_->Edt_Stn();
      e->setText(e->text().trimmed() + key);
      e->end(false);
    }
  };
  // Backspace removes the last character of the same target that onType writes to; an empty text
  // is left unchanged.
  pnlInput_->onBackspace = [this] {
    QLineEdit* e = entryTarget_ == edtCC_ ? edtCC_ : pnlInput_->Edt_Stn();
    QString t = e->text();
    if (!t.isEmpty()) e->setText(t.left(t.size() - 1));
  };
  pnlInput_->onClear = [this] { (entryTarget_ == edtCC_ ? edtCC_ : pnlInput_->Edt_Stn())->clear(); };
  pnlInput_->onFind = [this] { Btn_FindClick(); };
  pnlInput_->onDisable = [this] { SetSoftKeyboard(false); };
  // Only a StationBox target accepts a picked name. When the train-number box is the target, the
  // cast fails and the pick is ignored. The text colour is forced to black after the name is set.
  pnlInput_->onPickStation = [this](const QString& name) {
    if (auto* box = qobject_cast<StationBox*>(entryTarget_)) {
      box->setEditText(name);
      QPalette p = box->palette();
      p.setColor(QPalette::Text, Qt::black);
      box->setPalette(p);
    }
  };
}

void TFrm_Main::EnterBox(QWidget* box) {
  entryTarget_ = box;
  pnlInput_->ClearStationSearch();
  // Picks the group box the keyboard is placed against: the train-number box uses gb2_, the
  // station box uses gb3_, and both journey boxes use gb1_.
  QGroupBox* group = box == edtCC_ ? gb2_ : box == cbCZ_ ? gb3_ : gb1_;
  int left = group->x();
  if (box == cbFZ_ || box == cbDZ_) {
    rdZZCX_->setChecked(true);
    // Online tickets only apply to journeys between two stations, so that button is enabled only
    // for the from and to boxes.
    fb_[18]->setEnabled(true);
    if (box == cbFZ_) {
      // Reads the first result row directly, so the result table must already hold at least one
      // row. Online fares are offered only when that row has a train and a decodable online field.
      const auto& row0 = ctx_.results.rows[0];
      fb_[19]->setEnabled(!row0[tt::kFieldTrain].empty() &&
                          !tt::DecodeStoredText(row0[tt::kFieldOnline1]).empty());
    }
  } else if (box == edtCC_) {
    rdCCCX_->setChecked(true);
    // Fb_17Click switches back to offline fares. Because the train-number radio was just checked,
    // its between-stations requery condition fails and no query runs here.
    Fb_17Click();
    fb_[18]->setEnabled(false);
    fb_[19]->setEnabled(false);
  } else {
    rdSYCX_->setChecked(true);
    // For the station box, the keyboard is right-aligned to the window with a 10-pixel margin
    // instead of following the group's left edge.
    left = width() - TPnl_Input::kWidth - 10;
    fb_[18]->setEnabled(false);
    fb_[19]->setEnabled(false);
    Fb_17Click();
    // Fb_17Click disables only the online-fares button, so both online buttons are disabled again
    // after it returns.
    fb_[18]->setEnabled(false);
    fb_[19]->setEnabled(false);
  }
  // The keyboard sits just above its group: 5 pixels of gap plus the keyboard's own height.
  pnlInput_->move(left, group->y() - 5 - TPnl_Input::kHeight);
  if (settings_.softKeyboard == "1") {
    pnlInput_->show();
    pnlInput_->raise();
  }
}

void TFrm_Main::SetSoftKeyboard(bool on) {
  // The setting is stored as "1" or "0", the same strings FormShow and EnterBox compare against,
  // and is written out at once.
  settings_.softKeyboard = on ? "1" : "0";
  if (on) {
    pnlInput_->show();
    pnlInput_->raise();
  } else {
    pnlInput_->hide();
  }
  UpdateMenuChecks();
  WriteSetting(*ctx_.settings, "SoftKeyboard", settings_.softKeyboard);
}

// ---------------------------------------------------------------- queries

void TFrm_Main::Btn_FindClick() {
  // Reset before anything else, so the onEnter hooks see only the outcome of this call.
  lastQueryRejected_ = false;
  HideTypingLists();
  ShowStatus(QString());
  // Common start.
  sgDay_->ClearMarkedDays();
  CloseStationWindow();
  grid_->SetRowSelect(true);

  const tt::PanelMode mode = ModeOf(*this);
  tt::PanelQuery q;
  q.mode = mode;
  // The direction button's arrow is the only record of direction. A left arrow means the journey
  // runs from the to box to the from box.
  const bool reversed = btnFC_->text() == QStringLiteral("←");
  if (mode == tt::PanelMode::kBetweenStations) {
    q.from = ToGbk(cbFZ_->currentText());
    q.to = ToGbk(cbDZ_->currentText());
  } else if (mode == tt::PanelMode::kTrainNumber) {
    // Fares can only be fetched online for a journey, so train-number and station queries force
    // offline fares.
    SetPriceMode(PriceMode::OfflineFares);
    q.number = ToGbk(edtCC_->text());
  } else {
    SetPriceMode(PriceMode::OfflineFares);
    q.station = ToGbk(cbCZ_->currentText());
  }

  // The input is checked in the order the boxes show. The journey is swapped only afterwards, so
  // each error names and focuses the box the user actually typed in.
  const tt::PanelInputCheck check = tt::CheckPanelInput(ctx_.db, q);
  if (check.error != tt::PanelInputError::kNone) {
    lastQueryRejected_ = true;
    // The message is shown first; then the focus goes to the box the error concerns. Errors not
    // listed leave the focus where it is.
    ctx_.ui->Warn(this, FromGbk(check.message));
    switch (check.error) {
      case tt::PanelInputError::kFromEmpty:
      case tt::PanelInputError::kFromUnknown: FocusBox(cbFZ_); break;
      case tt::PanelInputError::kToEmpty:
      case tt::PanelInputError::kToUnknown:
      case tt::PanelInputError::kSameStations: FocusBox(cbDZ_); break;
      case tt::PanelInputError::kStationEmpty: FocusBox(cbCZ_); break;
      default: break;
    }
    return;
  }

  int found = 0;
  if (mode == tt::PanelMode::kBetweenStations) {
    // From here on, q.from and q.to hold the real travel direction.
    if (reversed) std::swap(q.from, q.to);
    // Either online price mode hands the whole journey to the ticketing service; the offline
    // tables are not queried at all.
    if (priceMode_ != PriceMode::OfflineFares) {
      RunOnlineTicketQuery();
      CommonEnd(static_cast<int>(mode));
      return;
    }
    if (chkQZZZ_->isChecked()) {
      ShowTransferChoice(q.from, q.to);
      CommonEnd(static_cast<int>(mode));
      return;
    }
    web_->ShowJourneyAdvert(q.from, q.to);
    // The stored ends feed the result filter. Station mode stores the same station at both ends.
    queryFrom_ = q.from;
    queryTo_ = q.to;
    found = tt::QueryBetweenStations(ctx_.db, ctx_.results, ctx_.stops, q.from, q.to);
    ctx_.results.resultCount = found;
    if (found > 0) {
      // A query is added to the history only when it found something, so misspelt or empty
      // journeys never enter the list.
      settings_.zz = PrependHistory(q.from + " " + q.to, settings_.zz);
      WriteSetting(*ctx_.settings, "ZZ", settings_.zz);
    }
  } else if (mode == tt::PanelMode::kTrainNumber) {
    found = tt::QueryTrainNumber(ctx_.db, ctx_.results, ctx_.stops, q.number);
    ctx_.results.resultCount = found;
    if (found > 0) {
      settings_.cc = PrependHistory(q.number, settings_.cc);
      WriteSetting(*ctx_.settings, "CC", settings_.cc);
    }
  } else {
    web_->ShowStationAdvert(q.station);
    queryFrom_ = q.station;
    queryTo_ = q.station;
    found = tt::QueryStation(ctx_.db, ctx_.results, ctx_.stops, q.station);
    ctx_.results.resultCount = found;
    if (found > 0) {
      settings_.cz = PrependHistory(q.station, settings_.cz);
      WriteSetting(*ctx_.settings, "CZ", settings_.cz);
    }
  }
  // Every offline result is first ordered by departure time ascending, which matches the "↓" mark
  // that CommonEnd puts on header 6.
  tt::SortResults(ctx_.results, tt::kFieldDeparture, "UP", "Str");
  if (mode == tt::PanelMode::kTrainNumber) web_->ShowTrainNumberAdvert();
  // When no through train exists between the stations, the transfer choice is offered instead of
  // an empty grid.
  if (mode == tt::PanelMode::kBetweenStations && found == 0) ShowTransferChoice(q.from, q.to);
  CommonEnd(static_cast<int>(mode));
}

void TFrm_Main::ShowTransferChoice(const std::string& from, const std::string& to) {
  // The transfer search runs before the window opens, so an empty result can close the window
  // without it ever being shown.
  tt::TransferStations found = tt::FindTransferStations(ctx_.db, from, to);
  auto* w = new TFrm_ZZZList(this);
  // Shared by the journey planner and by station choice: it records the new count and sizes the
  // grid. For example, 3 legs with minGridRows_ 17 still give 17 grid rows.
  auto showRows = [this](int count) {
    ctx_.results.resultCount = count;
    lblResult_->setText(QStringLiteral("查询结果：") + QString::number(count));
    lblResult_->adjustSize();
    grid_->SetRowCount(std::max(count, minGridRows_));
    grid_->Refresh();
  };
  // The planned journeys of the day chosen in the date strip, a second view.
  ConnectJourneyPlanner(*w, ctx_, from, to, ToGbk(sgDay_->SelectedDateText()), showRows);
  // The window is discarded only when it has neither candidate stations nor planned journeys to
  // show.
  if (found.candidates.empty() && !w->HasJourneys()) {
    delete w;
    ctx_.ui->Inform(this, QStringLiteral("信息提示"), QStringLiteral("两地间没有可以直接中转的车站。"));
    grid_->Refresh();
    fb_[6]->setText(QStringLiteral("发时"));
    return;
  }
  grid_->Refresh();
  w->SetCandidates(std::move(found.candidates));
  // The journey view opens first only when there are no candidate stations.
  w->ShowJourneys(!w->HasCandidates());
  // The boxes and the arrow are read again when a station is chosen, and the legs are built in the
  // travel direction the arrow gives.
  w->onChoose = [this, showRows](const std::string& station) {
    const bool reversed = btnFC_->text() == QStringLiteral("←");
    const std::string boxFrom = tt::TrimPanelText(ToGbk(cbFZ_->currentText()));
    const std::string boxTo = tt::TrimPanelText(ToGbk(cbDZ_->currentText()));
    showRows(reversed ? tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxTo, boxFrom, station)
                      : tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxFrom, boxTo, station));
  };
  // Centred on the main window.
  w->move(geometry().center() - QPoint(w->width() / 2, w->height() / 2));
  // The hook runs before exec because exec does not return until the window closes.
  if (transferWindowHookForTest) transferWindowHookForTest(*w);
  w->exec();
}

void TFrm_Main::CommonEnd(int mode) {
  // The count is the raw query result, taken before any filter applies.
  const int count = ctx_.results.resultCount;
  if (count < 1) {
    fb_[6]->setText(QStringLiteral("发时"));
  } else {
    // A non-empty result is saved and the stop table is cleared. The headers are reset to show the
    // departure sort that Btn_FindClick applied.
    tt::CopyToSavedResults(ctx_.results);
    tt::ClearStopTable(ctx_.stops);
    ResetSortHeaders();
    fb_[6]->setText(QStringLiteral("发时↓"));
    fb_[6]->SetColour(kHeaderSortedColour);
  }
  // Every new query starts unfiltered: the first filter radio, loose matching, and the filter code
  // "All".
  filters_[0]->setChecked(true);
  chkZMPP_->setChecked(false);
  // ApplyResultFilter replaces this label with the filtered count straight away.
  lblResult_->setText(QStringLiteral("查询结果：") + QString::number(count));
  lblResult_->adjustSize();
  grid_->SetRowCount(std::max(count, minGridRows_));
  resultFilter_ = "All";
  ApplyResultFilter(false);
  grid_->ScrollToTop();
  grid_->Refresh();
  const auto m = static_cast<tt::PanelMode>(mode);
  // Between-stations queries leave the focus to the onEnter hooks; only the other two modes move
  // it here.
  if (m == tt::PanelMode::kTrainNumber) FocusBox(edtCC_);
  else if (m == tt::PanelMode::kStation) FocusBox(cbCZ_);
  pnlInput_->hide();
  pnlCC_->hide();
}

void TFrm_Main::Btn_FCClick() {
  // Toggles the arrow between "→" and "←". Btn_FindClick reads the same text to decide whether to
  // swap the journey.
  btnFC_->setText(btnFC_->text() == QStringLiteral("→") ? QStringLiteral("←") : QStringLiteral("→"));
  // Re-queries only when both boxes name known stations; otherwise the focus goes to the first box
  // that does not.
  if (!tt::StationExists(ctx_.db, tt::TrimPanelText(ToGbk(cbFZ_->currentText())))) {
    FocusBox(cbFZ_);
  } else if (tt::StationExists(ctx_.db, tt::TrimPanelText(ToGbk(cbDZ_->currentText())))) {
    Btn_FindClick();
  } else {
    FocusBox(cbDZ_);
  }
}

void TFrm_Main::SetFilter(const std::string& code) {
  resultFilter_ = code;
  ApplyResultFilter(false);
}

void TFrm_Main::ApplyResultFilter(bool inverted) {
  tt::ResultFilterOptions o;
  o.code = resultFilter_;
  // The inverted flag flips the exact-match checkbox. For example, checked with inverted true
  // gives loose matching.
  o.exact = chkZMPP_->isChecked() != inverted;
  o.mode = ModeOf(*this);
  o.fromStation = queryFrom_;
  o.toStation = queryTo_;
  // A running day is passed only for offline fares with "show all" unchecked; otherwise the day is
  // left empty.
  std::string day;
  if (!chkShowAll_->isChecked() && priceMode_ == PriceMode::OfflineFares)
    day = ToGbk(sgDay_->SelectedDateText());
  o.runningDay = day;
  const int count = tt::ApplyResultFilter(ctx_.db, ctx_.results, o);
  lblResult_->setText(QStringLiteral("查询结果：") + QString::number(count));
  lblResult_->adjustSize();
  // Whatever the count, the grid keeps at least minGridRows_ rows.
  grid_->SetRowCount(std::max(count, minGridRows_));
  grid_->ScrollToTop();
  grid_->Refresh();
}

// ---------------------------------------------------------------- headers and price modes

void TFrm_Main::ResetSortHeaders() {
  // Only the captions and colours of headers 1 to 10 are reset. sortFlags_ is untouched, so each
  // column's next direction carries over between sorts.
  for (int n = 1; n <= 10; ++n) {
    FlatButton* b = fb_[static_cast<std::size_t>(n)];
    b->setText(Caption(n));
    b->SetColour(kHeaderRestColour);
    b->SetPixelFont(12, false);
  }
  // A fare sort's arrow goes with the other sort marks.
  fb_[17]->setText(QStringLiteral("离线票价"));
}

void TFrm_Main::SortButtonClick(int n) {
  // Header numbers outside 1 to 13 are ignored.
  if (n < 1 || n > 13) return;
  // Headers 11 and 12 cannot be sorted while online tickets are shown.
  if ((n == 11 || n == 12) && priceMode_ == PriceMode::OnlineTickets) return;
  ResetSortHeaders();
  if (n <= 10) {
    FlatButton* b = fb_[static_cast<std::size_t>(n)];
    b->SetColour(kHeaderSortedColour);
    // Column 9 sorts as a number and every other column as text.
    const char* kind = n == 9 ? "Float" : "Str";
    bool& flag = sortFlags_[static_cast<std::size_t>(n)];
    // The first click on a column sorts "DOWN" and shows "↑", and the next click sorts "UP" and
    // shows "↓". For example, header 6 clicked twice ends sorted up with a "↓" caption.
    if (!flag) {
      tt::SortResults(ctx_.results, n, "DOWN", kind);
      b->setText(Caption(n) + QStringLiteral("↑"));
    } else {
      tt::SortResults(ctx_.results, n, "UP", kind);
      b->setText(Caption(n) + QStringLiteral("↓"));
    }
    flag = !flag;
  } else {
    // Headers 11 to 13 share one direction flag, and the arrow always appears on the mode button
    // fb_[17], not on the header that was clicked.
    if (!priceFlag_) {
      tt::SortResults(ctx_.results, n, "DOWN", "Float");
      fb_[17]->setText(QStringLiteral("参考票价↑"));
    } else {
      tt::SortResults(ctx_.results, n, "UP", "Float");
      fb_[17]->setText(QStringLiteral("参考票价↓"));
    }
    priceFlag_ = !priceFlag_;
  }
  grid_->Refresh();
}

void TFrm_Main::SetPriceMode(PriceMode mode) {
  priceMode_ = mode;
  const int colour = PriceModeColour(mode);
  // Headers 11 to 14 take the colour of the current mode, while the three mode buttons keep their
  // own fixed colours.
  for (int n = 11; n <= 14; ++n) fb_[static_cast<std::size_t>(n)]->SetColour(FromBgr(colour));
  fb_[17]->SetColour(FromBgr(kOfflineFaresColour));
  fb_[18]->SetColour(FromBgr(kOnlineTicketsColour));
  fb_[19]->SetColour(FromBgr(kOnlineFaresColour));
  // Only offline fares and online tickets rename headers 13 and 14; online fares keeps whatever
  // captions were there before.
  if (mode == PriceMode::OfflineFares) {
    fb_[13]->setText(QStringLiteral("硬卧中"));
    fb_[14]->setText(QStringLiteral("软卧下"));
  } else if (mode == PriceMode::OnlineTickets) {
    fb_[13]->setText(QStringLiteral("硬卧"));
    fb_[14]->setText(QStringLiteral("软卧"));
  }
  grid_->Refresh();
}

void TFrm_Main::Fb_17Click() {
  // Transfer search and show-all apply only to offline results, so they are enabled again here.
  chkQZZZ_->setEnabled(true);
  chkShowAll_->setEnabled(true);
  fb_[19]->setEnabled(false);
  SetPriceMode(PriceMode::OfflineFares);
  // Re-queries only for a between-stations query with both boxes filled.
  if (rdZZCX_->isChecked() && !cbFZ_->TrimmedText().isEmpty() && !cbDZ_->TrimmedText().isEmpty())
    Btn_FindClick();
}

void TFrm_Main::Fb_18Click() {
  // Online results support neither transfers nor show-all, so both are disabled.
  chkQZZZ_->setEnabled(false);
  chkShowAll_->setEnabled(false);
  fb_[19]->setEnabled(true);
  SetPriceMode(PriceMode::OnlineTickets);
  // The condition does not look at the query-mode radio. Btn_FindClick then takes its mode from
  // whichever radio is checked.
  if (!cbFZ_->TrimmedText().isEmpty() && !cbDZ_->TrimmedText().isEmpty()) {
    CloseStationWindow();
    Btn_FindClick();
  }
}

void TFrm_Main::RunOnlineTicketQuery() {
  // Online fares are fetched for rows that already hold tickets, so a new ticket query falls back
  // to the online-tickets mode.
  if (priceMode_ == PriceMode::OnlineFares) SetPriceMode(PriceMode::OnlineTickets);
  const bool reversed = btnFC_->text() == QStringLiteral("←");
  std::string d = tt::TrimPanelText(ToGbk(cbFZ_->currentText()));
  std::string a = tt::TrimPanelText(ToGbk(cbDZ_->currentText()));
  if (reversed) std::swap(d, a);
  web_->ShowJourneyAdvert(d, a);
  // The current local time goes to the service as an ISO-style timestamp with no zone.
  const std::string timeText = Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
  net_->Begin();
  const tt::OnlineTicketOutcome out = tt::QueryRemainingTicketsBetween(
      net_->AsFetcher(), ctx_.hosts, d, a, sgDay_->TravelDateRequestText().toStdString(), timeText, ctx_.results);
  // Cancellation is read before End, which closes the fetch.
  const bool cancelled = net_->Cancelled();
  net_->End();
  // Without a usable answer the grid is empty; the status bar says why, every time.
  if (out.rows == 0) {
    ShowStatus(cancelled ? QStringLiteral("已取消联网查询。")
                         : QStringLiteral("售票网站没有应答，未能查到余票，请稍后再试。"));
  } else {
    ShowStatus(QString());
  }
  // The hint dialog appears only when the first query that actually reached the service returned
  // nothing and was not cancelled. Any asked query sets firstOnlineQueryDone_, so the dialog shows
  // at most once per window.
  if (out.asked && out.rows == 0 && !firstOnlineQueryDone_ && !cancelled)
    ctx_.ui->Inform(this, QStringLiteral("无法看到余票？"),
                    QStringLiteral("1、到12306首页下载安装《根证书》；\r\n2、查询日期所有列车已出发；\r\n3、网络故障；"));
  if (out.asked) firstOnlineQueryDone_ = true;
}

void TFrm_Main::ShowStatus(const QString& text) {
  // An empty text restores the standing notice, so callers clear the status by passing an empty
  // string.
  lblInfo_->setText(text.isEmpty() ? QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快.") : text);
  lblInfo_->adjustSize();
}

void TFrm_Main::SetQueryControlsBusy(bool busy) {
  // busy true disables the listed panels, buttons and radios, and false enables them all again.
  for (QWidget* w : {pnl_, static_cast<QWidget*>(gb1_), static_cast<QWidget*>(gb2_), static_cast<QWidget*>(gb3_),
                     pnlChoose_, static_cast<QWidget*>(btnFind_), static_cast<QWidget*>(btnExport_),
                     static_cast<QWidget*>(rdZZCX_), static_cast<QWidget*>(rdCCCX_), static_cast<QWidget*>(rdSYCX_),
                     static_cast<QWidget*>(pnlInput_)})
    w->setEnabled(!busy);
}

void TFrm_Main::Fb_19Click() {
  chkQZZZ_->setEnabled(false);
  CloseStationWindow();
  // Fares can only be added to rows that came from the ticket service. Otherwise the ticket query
  // runs first, through Fb_18Click, and only when both boxes are filled.
  if (tt::RowsAreOnline(ctx_.results)) {
    net_->Begin();
    tt::QueryOnlineFares(net_->AsFetcher(), ctx_.hosts, sgDay_->TravelDateRequestText().toStdString(), ctx_.results);
    net_->End();
  } else {
    Fb_18Click();
  }
  grid_->Refresh();
  // The mode switches to online fares even when Fb_18Click made no query.
  SetPriceMode(PriceMode::OnlineFares);
}

void TFrm_Main::Timer3Timer() {
  const QColor idle = FromBgr(12576511);
  FlatButton* modes[3] = {fb_[17], fb_[18], fb_[19]};
  const int own[3] = {kOfflineFaresColour, kOnlineTicketsColour, kOnlineFaresColour};
  // Ticks 0 to 7 light one button each, in turn (tick mod 3: 0,1,2,0,1,2,0,1). Tick 8 shows all
  // three buttons in their own colours and stops the timer.
  if (timer3Ticks_ <= 7) {
    const int lit = timer3Ticks_ % 3;
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(i == lit ? FromBgr(own[i]) : idle);
      modes[i]->SetTextColour(i == lit ? QColor(Qt::white) : QColor(Qt::black));
    }
    // Headers 11 and 12 switch captions with the lit button: one pair while fb_[17] is lit,
    // another while either online button is lit.
    fb_[11]->setText(lit == 0 ? QStringLiteral("二等") : QStringLiteral("硬座"));
    fb_[12]->setText(lit == 0 ? QStringLiteral("一等") : QStringLiteral("软座"));
  } else {
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(FromBgr(own[i]));
      modes[i]->SetTextColour(Qt::white);
    }
    if (timer3_) timer3_->stop();
  }
  ++timer3Ticks_;
}

// ---------------------------------------------------------------- train detail

void TFrm_Main::SG_TrnMouseUp(int, const QPoint&, Qt::MouseButton button) {
  // Single-click handling needs a left click on an existing row with a train or online entry, and
  // the click setting "0".
  if (button != Qt::LeftButton) return;
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (r[tt::kFieldTrain].empty() && r[tt::kFieldOnline3].empty()) return;
  if (settings_.click != "0") return;
  // The grid shows the hand pointer while the mouse is over a buy icon.
  if (grid_->viewport()->cursor().shape() == Qt::PointingHandCursor) OpenBookingPage();
  else ShowTrainDetail();
}

void TFrm_Main::SG_TrnDblClick(int) {
  // Marked days are cleared on every double click, even when double-click mode is off.
  sgDay_->ClearMarkedDays();
  // Double click opens detail only under click setting "1", the counterpart of the single-click
  // mode.
  if (settings_.click != "1") return;
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (!r[tt::kFieldOnline3].empty() || !r[tt::kFieldTrain].empty()) ShowTrainDetail();
}

void TFrm_Main::CloseStationWindow() {
  // stnWindow_ is a QPointer, so it reads null once the window has been destroyed.
  if (stnWindow_) stnWindow_->close();
}

void TFrm_Main::ShowTrainDetail() {
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  // Online rows fetch their stops from the service, and the day strip is only repainted. Offline
  // rows read the local tables and mark the running days.
  if (tt::IsOnlineRow(r)) {
    net_->Begin();
    const tt::OnlineDetail od = tt::FillOnlineDetail(net_->AsFetcher(), ctx_.hosts, r,
                                                     sgDay_->TravelDateRequestText().toStdString(), ctx_.stops);
    net_->End();
    // The station window is created on first use and then reused; this form is its parent.
    if (!stnWindow_) stnWindow_ = new TFrm_Stn(ctx_.stops, *ctx_.settings, *ctx_.ui, this);
    stnWindow_->Lbl_CC()->setText(FromGbk(od.trainLine));
    // The window is aligned with header 3 and shows at least 18 rows.
    stnWindow_->ShowBeside(*this, pnl_->x() + fb_[3]->x(), std::max(od.stops, 18));
    sgDay_->viewport()->update();
    return;
  }
  if (r[tt::kFieldTrain].empty()) return;
  const tt::TrainDetail d = tt::FillOfflineDetail(ctx_.db, ctx_.stops, r);
  // A negative train index means the detail found no train, so nothing changes.
  if (d.train < 0) return;
  sgDay_->SetMarkedDays(FromGbk(tt::ExpandRunningDays(ctx_.db, ctx_.db.trains[static_cast<std::size_t>(d.train)].days)));
  if (!stnWindow_) stnWindow_ = new TFrm_Stn(ctx_.stops, *ctx_.settings, *ctx_.ui, this);
  // The labels always describe this train: what the detail could compute,
  // blank where it stopped on data it could not read.
  stnWindow_->Lbl_QCYX()->setText(FromGbk(d.whole));
  stnWindow_->Lbl_QJYX()->setText(FromGbk(d.section));
  stnWindow_->Lbl_CC()->setText(d.complete ? FromGbk(d.trainLine)
                                           : QStringLiteral("车次：") + FromGbk(tt::DecodeStoredText(r[tt::kFieldNumber])));
  // lastStop is a zero-based index, so one more gives the stop count. For example, a lastStop of
  // 25 gives 26 rows, and a lastStop of 5 gives the minimum of 18.
  stnWindow_->ShowBeside(*this, pnl_->x() + fb_[3]->x(), std::max(d.lastStop + 1, 18));
  stnWindow_->SG_Stn()->viewport()->update();
}

void TFrm_Main::OpenBookingPage() {
  std::string from, to, code;
  const int row = grid_->CurrentRow();
  // Without results or a valid row, the link still opens, with empty station and train fields.
  if (ctx_.results.resultCount > 0 && row >= 0 && row < static_cast<int>(ctx_.results.rows.size())) {
    const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
    from = tt::ReadableField(r, tt::kFieldFrom);
    to = tt::ReadableField(r, tt::kFieldTo);
    code = tt::DecodeStoredText(r[tt::kFieldNumber]);
    // A trailing "*" is stripped from the train number, so "K123*" becomes "K123".
    if (!code.empty() && code.back() == '*') code.pop_back();
  }
  const QDateTime now = Clock::Now();
  QUrl url;
  url = QUrl(QString::fromStdString(ctx_.hosts.partner) + QStringLiteral("/buy_now.php"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("from"), FromGbk(from));
  query.addQueryItem(QStringLiteral("to"), FromGbk(to));
  query.addQueryItem(QStringLiteral("checi"), FromGbk(code));
  query.addQueryItem(QStringLiteral("ymd"), sgDay_->TravelDateRequestText());
  // Only minutes and seconds of the current time are sent.
  query.addQueryItem(QStringLiteral("time"), now.toString(QStringLiteral("MMss")));
  query.addQueryItem(QStringLiteral("hezuo"), QStringLiteral("wexur"));
  url.setQuery(query);
  ctx_.ui->OpenUrl(url.toString(QUrl::FullyEncoded));
}
