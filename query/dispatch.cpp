#include "dispatch.h"

#include <algorithm>

#include "sort.h"
#include "timetable/places.h"

namespace tt {
namespace {

// The panel's message texts, GBK.
constexpr std::string_view kMsgFromEmpty =
    "\xA1\xBE\xB7\xA2\xD5\xBE\xA1\xBF\xC4\xDA\xC8\xDD\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5\xA1\xA3";  // 【发站】内容不能为空。
constexpr std::string_view kMsgToEmpty =
    "\xA1\xBE\xB5\xBD\xD5\xBE\xA1\xBF\xC4\xDA\xC8\xDD\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5\xA1\xA3";  // 【到站】内容不能为空。
constexpr std::string_view kMsgFromUnknown =
    "\xA1\xBE\xB7\xA2\xD5\xBE\xA1\xBF\xD5\xBE\xC3\xFB\xCA\xE4\xC8\xEB\xB4\xED\xCE\xF3\xA1\xA3";  // 【发站】站名输入错误。
constexpr std::string_view kMsgToUnknown =
    "\xA1\xBE\xB5\xBD\xD5\xBE\xA1\xBF\xD5\xBE\xC3\xFB\xCA\xE4\xC8\xEB\xB4\xED\xCE\xF3\xA1\xA3";  // 【到站】站名输入错误。
constexpr std::string_view kMsgSameStations =
    "\xA1\xBE\xB7\xA2\xD5\xBE\xA1\xBF\xA1\xA2\xA1\xBE\xB5\xBD\xD5\xBE\xA1\xBF\xD5\xBE\xC3\xFB\xD6\xD8\xB8\xB4\xA1\xA3";  // 【发站】、【到站】站名重复。
constexpr std::string_view kMsgNumberEmpty =
    "\xA1\xBE\xB3\xB5\xB4\xCE\xA1\xBF\xC4\xDA\xC8\xDD\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5\xA1\xA3";  // 【车次】内容不能为空。
constexpr std::string_view kMsgStationEmpty =
    "\xA1\xBE\xD5\xBE\xC3\xFB\xA1\xBF\xC4\xDA\xC8\xDD\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5\xA1\xA3";  // 【站名】内容不能为空。
constexpr std::string_view kMsgStationUnknown =
    "\xA1\xBE\xD5\xBE\xC3\xFB\xA1\xBF\xCA\xE4\xC8\xEB\xB4\xED\xCE\xF3\xA1\xA3";  // 【站名】输入错误。

PanelInputCheck Fail(PanelInputError e, std::string_view message) { return {e, std::string(message)}; }

// ASCII letters to upper case; the second byte of a double-byte GBK
// character is left alone.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x81) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// A typed station or place name as the queries take it (北京西站 is 北京西);
// false, leaving it alone, when the queries take no such name.
bool Normalise(const TimetableDb& db, std::string& name) {
  std::string taken = QueryNameOf(db, name);
  if (taken.empty()) return false;
  name = std::move(taken);
  return true;
}

}  // namespace

std::string TrimPanelText(std::string_view text) { return std::string(TrimBlanks(text)); }

PanelInputCheck CheckPanelInput(const TimetableDb& db, PanelQuery& query) {
  switch (query.mode) {
    case PanelMode::kBetweenStations:
      query.from = TrimPanelText(query.from);
      query.to = TrimPanelText(query.to);
      if (query.from.empty()) return Fail(PanelInputError::kFromEmpty, kMsgFromEmpty);
      if (query.to.empty()) return Fail(PanelInputError::kToEmpty, kMsgToEmpty);
      if (!Normalise(db, query.from)) return Fail(PanelInputError::kFromUnknown, kMsgFromUnknown);
      if (!Normalise(db, query.to)) return Fail(PanelInputError::kToUnknown, kMsgToUnknown);
      if (query.from == query.to) return Fail(PanelInputError::kSameStations, kMsgSameStations);
      break;
    case PanelMode::kTrainNumber:
      query.number = UpperAscii(TrimPanelText(query.number));
      if (query.number.empty()) return Fail(PanelInputError::kNumberEmpty, kMsgNumberEmpty);
      break;
    case PanelMode::kStation:
      query.station = TrimPanelText(query.station);
      if (query.station.empty()) return Fail(PanelInputError::kStationEmpty, kMsgStationEmpty);
      if (!Normalise(db, query.station)) return Fail(PanelInputError::kStationUnknown, kMsgStationUnknown);
      break;
  }
  return {};
}

PanelOutcome RunPanelQuery(const TimetableDb& db, ResultSet& results, StopTable& stops, const PanelQuery& query) {
  PanelOutcome out;
  switch (query.mode) {
    case PanelMode::kBetweenStations:
      out.found = QueryBetweenStations(db, results, stops, query.from, query.to);
      break;
    case PanelMode::kTrainNumber:
      out.found = QueryTrainNumber(db, results, stops, query.number);
      break;
    case PanelMode::kStation:
      out.found = QueryStation(db, results, stops, query.station);
      break;
  }
  results.resultCount = out.found;
  SortResults(results, kFieldDeparture, "UP", "Str");

  if (out.found >= 1) {
    CopyToSavedResults(results);
    ClearStopTable(stops);
  }
  // The filter "All" without a running day keeps the saved rows up to the
  // first without a train number, in their places: when that is all of
  // them, the current rows are its outcome already (and the rows after them
  // empty, as the query left them).
  const auto answer = results.rows.begin() + std::clamp(results.resultCount, 0, static_cast<int>(results.rows.size()));
  if (query.runningDay.empty() && std::none_of(results.rows.begin(), answer, [](const ResultRow& row) {
        return row[kFieldNumber].empty();
      })) {
    out.shown = results.resultCount;
    return out;
  }
  ResultFilterOptions all;
  all.code = "All";
  all.mode = query.mode;
  all.runningDay = query.runningDay;
  out.shown = ApplyResultFilter(db, results, all);
  return out;
}

int RunRecordsQuery(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view mode) {
  results.resultCount = QuerySuperlative(db, results, stops, mode);
  return results.resultCount;
}

}  // namespace tt
