/*
 * Turns the stop-list answers of a crawl into source trains. StopListAnswers picks the JSON files,
 * then ReadCrawl parses each one into a SourceTrain: it checks names, numbers and hh:mm times,
 * derives day offsets and fills the CrawlReport with repaired names, backward times, skipped runs
 * and cut-short runs. An answer that cannot be read stops the whole read with an ImportError
 * naming the file and stop, while the softer findings are only reported. The trains come back
 * sorted by NumberOrder of their first number.
 */
#include "crawl.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "text_rules.h"
#include "timetable/json.h"

namespace ttpack {
namespace {

using tt::JsonError;
using tt::JsonValue;
using tt::ParseJson;

// Reads fixed positions 0, 1, 3 and 4, so the text must already be in hh:mm form: "07:45" gives
// 7*60+45 = 465. It is only called on times that passed IsClockTime, or on times copied from them.
int Minutes(std::string_view t) { return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0'); }

// A member as text: a string, or a number as written; empty when absent.
std::string Member(const JsonValue& stop, std::string_view name) {
  const JsonValue* v = stop.Find(name);
  // Any other kind counts as absent, so callers cannot tell a member of the wrong type from a
  // missing one.
  if (!v || (v->kind() != JsonValue::Kind::kString && v->kind() != JsonValue::Kind::kNumber)) return {};
  return v->Text();
}

// The name without the blanks (ASCII, ideographic, TAB) the source left in it.
std::string WithoutBlanks(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ' || name[i] == '\t') continue;
    // The three bytes may match at any position; with fewer than three bytes left, compare sees a
    // shorter piece and fails. The i += 2 and the loop's ++i together skip all three bytes.
    if (name.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
      i += 2;
      continue;
    }
    out += name[i];
  }
  return out;
}

// Requires one to 16 ASCII letters or digits. An empty or absent member fails, and so does the
// whole file.
bool IsTrainNumber(std::string_view n) {
  return !n.empty() && n.size() <= 16 && std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

std::string FileKey(const std::string& path) {
  // Takes the last path component and drops a trailing ".json" only when something precedes it:
  // "x/utf8/G1234.json" gives "G1234", while a bare ".json" stays as is.
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
  return name;
}

// Sort key of a train: the letters before its first number's digits, then
// the digits as a number.
std::tuple<std::string, unsigned long long, std::string> NumberOrder(const std::string& number) {
  std::size_t i = 0;
  while (i < number.size() && !(number[i] >= '0' && number[i] <= '9')) ++i;
  std::size_t j = i;
  unsigned long long value = 0;
  // Reads at most 18 digits, which keeps value below the unsigned long long limit; later digits
  // matter only through the full-number tie-breaker. "G12" sorts before "G1234" (12 < 1234), and
  // "D9" sorts before "G1" because "D" < "G".
  while (j < number.size() && number[j] >= '0' && number[j] <= '9' && j - i < 18)
    value = value * 10 + (number[j++] - '0');
  return {number.substr(0, i), value, number};
}

}  // namespace

std::vector<const SourceFile*> StopListAnswers(const std::vector<SourceFile>& files) {
  auto isJson = [](const SourceFile& f) {
    return f.path.size() > 5 && f.path.compare(f.path.size() - 5, 5, ".json") == 0;
  };
  auto underUtf8 = [](const SourceFile& f) {
    return f.path.rfind("utf8/", 0) == 0 || f.path.find("/utf8/") != std::string::npos;
  };
  // One JSON file under a utf8 folder switches the filter for the whole crawl, so every other JSON
  // file is left out. Without such a file, every JSON file counts. The result keeps the order of
  // files.
  const bool hasUtf8 =
      std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return isJson(f) && underUtf8(f); });
  std::vector<const SourceFile*> out;
  for (const SourceFile& f : files)
    if (isJson(f) && (!hasUtf8 || underUtf8(f))) out.push_back(&f);
  return out;
}

std::vector<SourceTrain> ReadCrawl(const std::vector<SourceFile>& files, CrawlReport& report) {
  std::vector<SourceTrain> trains;
  // Holds the raw names already reported, so each misspelling appears once in repairedNames
  // however many runs carry it.
  std::set<std::string> repaired;
  const std::vector<const SourceFile*> answers = StopListAnswers(files);
  if (answers.empty()) throw ImportError("the crawl holds no stop-list answer (no .json file)");
  for (const SourceFile* file : answers) {
    const std::string& path = file->path;
    JsonValue doc;
    try {
      // Parse errors are rethrown as ImportError prefixed with the path, so the message names the
      // file.
      doc = ParseJson(file->bytes);
    } catch (const JsonError& e) {
      throw ImportError(path + ": " + e.what());
    }
    const JsonValue* outer = doc.Find("data");
    const JsonValue* list = outer ? outer->Find("data") : nullptr;
    if (!list || !list->IsArray()) throw ImportError(path + ": not a stop-list answer (no data.data list)");
    // Counted before the run is judged, so answers that are later skipped still add to answers and
    // stops.
    ++report.answers;
    report.stops += list->Items().size();

    SourceTrain tr;
    tr.key = FileKey(path);
    const auto& items = list->Items();
    const std::size_t n = items.size();
    for (std::size_t k = 0; k < n; ++k) {
      const JsonValue& item = items[k];
      const std::string where = path + ", stop " + std::to_string(k + 1);
      if (!item.IsObject()) throw ImportError(where + ": not an object");
      SourceStop s;
      const std::string raw = Member(item, "station_name");
      s.name = WithoutBlanks(raw);
      if (s.name.empty()) throw ImportError(where + ": no station_name");
      if (s.name != raw && repaired.insert(raw).second) report.repairedNames.push_back("\"" + raw + "\" -> " + s.name);
      const std::string number = Member(item, "station_train_code");
      if (!IsTrainNumber(number))
        throw ImportError(where + " (" + s.name + "): station_train_code \"" + number + "\" is not a train number");
      // Keeps the distinct numbers in first-seen order; a run that changes number on the way
      // collects several.
      if (std::find(tr.numbers.begin(), tr.numbers.end(), number) == tr.numbers.end()) tr.numbers.push_back(number);
      if (k == 0) tr.trainClass = Member(item, "train_class_name");
      s.seq = static_cast<long>(k + 1);

      // The origin's arrival and the terminus's departure mean nothing.
      const std::string arrive = k == 0 ? std::string() : Member(item, "arrive_time");
      const std::string depart = k + 1 == n ? std::string() : Member(item, "start_time");
      if (k > 0 && !IsClockTime(arrive))
        throw ImportError(where + " (" + s.name + "): arrive_time \"" + arrive + "\" is not hh:mm");
      if (k + 1 < n && !IsClockTime(depart))
        throw ImportError(where + " (" + s.name + "): start_time \"" + depart + "\" is not hh:mm");
      // The origin uses its departure as its arrival too, and the terminus uses its arrival as its
      // departure, so every kept stop ends up with two valid times.
      s.arrive = k == 0 ? depart : arrive;
      s.depart = k + 1 == n ? arrive : depart;

      if (k == 0) {
        s.arriveDay = s.departDay = 0;
      } else {
        const SourceStop& prev = tr.stops.back();
        const std::string day = Member(item, "arrive_day_diff");
        // An arrive_day_diff of one or two digits is taken as given. Otherwise the day is
        // inferred: arriving at a clock time earlier than the previous departure means the next
        // day, so leaving at 23:50 on day 0 and arriving at 00:10 gives day 1.
        if (IsDigits(day) && day.size() <= 2)
          s.arriveDay = std::stoi(day);
        else
          s.arriveDay = prev.departDay + (Minutes(s.arrive) < Minutes(prev.depart) ? 1 : 0);
        // A stop held across midnight, arriving at 23:58 and leaving at 00:03, departs one day
        // after it arrives.
        s.departDay = s.arriveDay + (Minutes(s.depart) < Minutes(s.arrive) ? 1 : 0);
        // Compares absolute minutes. Only an explicit arrive_day_diff can place a stop before its
        // predecessor, and that case is reported, not refused.
        if (s.arriveDay * 1440 + Minutes(s.arrive) < prev.departDay * 1440 + Minutes(prev.depart))
          report.backwards.push_back(tr.numbers.front() + " (" + path + ") stop " + std::to_string(k + 1) + " " +
                                     s.name + ": arrives " + s.arrive + " on day " + std::to_string(s.arriveDay) +
                                     ", before the departure " + prev.depart + " on day " +
                                     std::to_string(prev.departDay) + " from " + prev.name);
      }
      tr.stops.push_back(std::move(s));
    }
    // The stops were still checked above, so a malformed single-stop answer throws rather than
    // being skipped. A well-formed short run is dropped here.
    if (n < 2) {
      report.skipped.push_back(path + (tr.numbers.empty() ? std::string() : " (" + tr.numbers.front() + ")") + ": " +
                               (n == 0 ? "no stop" : "a single stop") + ", no train");
      continue;
    }
    if (tr.numbers.size() > 1) ++report.numberChanges;
    // The service names the run's ends on its first stop; a list that does
    // not reach them is a run the crawl cut short.
    const std::string origin = WithoutBlanks(Member(items.front(), "start_station_name"));
    const std::string terminus = WithoutBlanks(Member(items.front(), "end_station_name"));
    // An empty start or end name is not compared. A mismatched run is reported but still kept.
    if ((!origin.empty() && origin != tr.stops.front().name) || (!terminus.empty() && terminus != tr.stops.back().name))
      report.cutShort.push_back(tr.numbers.front() + " (" + path + "): runs " + origin + " -> " + terminus +
                                ", its stops " + tr.stops.front().name + " -> " + tr.stops.back().name);
    trains.push_back(std::move(tr));
  }
  // The sort is stable, so runs with equal keys keep the answer order. numbers.front() exists
  // because every kept run has at least two stops, and each stop adds or repeats a number.
  std::stable_sort(trains.begin(), trains.end(), [](const SourceTrain& a, const SourceTrain& b) {
    return NumberOrder(a.numbers.front()) < NumberOrder(b.numbers.front());
  });
  return trains;
}

}  // namespace ttpack
