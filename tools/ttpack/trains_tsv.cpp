/*
 * Reads a trains TSV, one row per stop, into SourceTrain records. Rows that share a train_key are
 * grouped into one train, in the order each key first appears, and the train's numbers come from
 * its first row. Each row then becomes a stop after its station name, seq, times and distance are
 * checked. The first broken rule throws ImportError naming the file line, train and stop.
 * CheckStopName also swaps in the stored names from kSubstituteNames and records each distinct
 * swap in the report.
 */
#include "trains_tsv.h"

#include <algorithm>
#include <unordered_map>

#include "text_rules.h"
#include "tsv.h"

namespace ttpack {
namespace {

// Stations whose name cannot be stored: the second byte of a GBK character
// may be the byte of "|", which would split the train record. Each gets a
// name it has also been known by.
struct Substitute {
  // `name` is matched against the source station name, and `stored` is written over it.
  std::string_view name;
  std::string_view stored;
};
constexpr Substitute kSubstituteNames[] = {
    {"香港红磡", "九龙"},  // 磡 is B4 7C in GBK; Kowloon is the station's former name
};

}  // namespace

// `stop` is 1-based, as ReadTrains counts it.
std::string TrainStop(std::string_view train, std::size_t stop, std::string_view name) {
  return "train " + std::string(train) + ", stop " + std::to_string(stop) + " (" + std::string(name) + ")";
}

// The checks every station name of a source passes, and the substitutes

void CheckStopName(SourceStop& s, const std::function<std::string()>& where, ImportReport& report) {
  // `where` is only called on the way to a throw, so a name that passes builds no message.
  if (s.name.empty()) throw ImportError(where() + ": empty station name");
  if (char c = ForbiddenByte(s.name)) throw ImportError(where() + ": station name holds " + DescribeByte(c));
  // Runs after the forbidden-byte check and overwrites s.name, so everything after this call sees
  // the stored name. Many stops of one station add the same note only once.
  for (const Substitute& sub : kSubstituteNames)
    if (s.name == sub.name) {
      const std::string note = s.name + " -> " + std::string(sub.stored);
      if (std::find(report.substituted.begin(), report.substituted.end(), note) == report.substituted.end())
        report.substituted.push_back(note);
      s.name = sub.stored;
    }
}

std::vector<SourceTrain> ReadTrains(const std::string& text, const std::string& file, const ImportLimits& limits,
                                    ImportReport& report) {
  TsvTable t(text, file);
  // Each Column call throws when the header lacks that name, so a missing column fails before any
  // row is read.
  const std::size_t cKey = t.Column("train_key"), cNumbers = t.Column("train_numbers"), cSeq = t.Column("seq"),
                    cStation = t.Column("station"), cArrive = t.Column("arrive"), cDepart = t.Column("depart"),
                    cKm = t.Column("km");
  std::vector<SourceTrain> trains;
  // Maps each key to its train's position in `trains`. The rows of one train need not be adjacent,
  // and its stops are appended in file order.
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    const std::string_view key = t.Cell(r, cKey);
    if (key.empty()) throw ImportError(t.Where(r) + ": empty train_key");
    // trains.size() is the position the new train gets from the push_back below.
    auto [it, fresh] = index.try_emplace(std::string(key), trains.size());
    // Only the first row of a train is read for train_numbers; the cell is ignored on later rows.
    if (fresh) {
      SourceTrain tr;
      tr.key = key;
      std::string_view numbers = t.Cell(r, cNumbers);
      if (numbers.empty()) throw ImportError(t.Where(r) + ": train " + std::string(key) + " has no train number");
      std::size_t start = 0;
      // Because the loop runs while start <= size, a trailing "/" leaves an empty last piece,
      // which throws. For "G1/G2": the piece "G1" ends at p=2 and start becomes 3; "G2" ends at
      // the clamped p=5 and start becomes 6, which ends the loop. Repeated numbers are dropped
      // silently.
      while (start <= numbers.size()) {
        std::size_t p = std::min(numbers.find('/', start), numbers.size());
        std::string_view n = numbers.substr(start, p - start);
        if (n.empty() || ForbiddenByte(n))
          throw ImportError(t.Where(r) + ": train " + std::string(key) + ": train number " + Quoted(n) +
                            " is empty or holds a blank, \"|\" or \"#\"");
        if (std::find(tr.numbers.begin(), tr.numbers.end(), n) == tr.numbers.end()) tr.numbers.emplace_back(n);
        start = p + 1;
      }
      trains.push_back(std::move(tr));
    }
    // The reference is taken again on every row, because a later push_back may move the trains.
    SourceTrain& tr = trains[it->second];
    SourceStop s;
    const std::size_t stopNo = tr.stops.size() + 1;
    s.name = t.Cell(r, cStation);
    // Captures by reference, so the message shows the name as it stands when where() runs, after
    // any substitution.
    auto where = [&] { return t.Where(r) + ": " + TrainStop(tr.key, stopNo, s.name); };
    if (stopNo > limits.maxStops)
      throw ImportError(where() + ": more than " + std::to_string(limits.maxStops) +
                        " stops, the stop table holds no more");
    CheckStopName(s, where, report);
    const std::string_view seq = t.Cell(r, cSeq);
    // Six digits keep stol in range. The seq must rise strictly within a train but may skip
    // values: 1, 3, 10 passes, while 3 after 3 throws.
    if (!IsDigits(seq) || seq.size() > 6) throw ImportError(where() + ": seq " + Quoted(seq) + " is not a number");
    s.seq = std::stol(std::string(seq));
    if (!tr.stops.empty() && s.seq <= tr.stops.back().seq)
      throw ImportError(where() + ": seq " + std::string(seq) + " does not follow " + std::to_string(tr.stops.back().seq));
    s.arrive = t.Cell(r, cArrive);
    s.depart = t.Cell(r, cDepart);
    if (!s.arrive.empty() && !IsClockTime(s.arrive))
      throw ImportError(where() + ": arrival time " + Quoted(s.arrive) + " is not hh:mm");
    if (!s.depart.empty() && !IsClockTime(s.depart))
      throw ImportError(where() + ": departure time " + Quoted(s.depart) + " is not hh:mm");
    // The origin has no arrival and the terminus no departure: the other
    // time stands in, so every time of the stop list parses.
    if (s.arrive.empty()) s.arrive = s.depart;
    if (s.depart.empty()) s.depart = s.arrive;
    if (s.arrive.empty()) throw ImportError(where() + ": neither arrival nor departure time");
    const std::string_view km = t.Cell(r, cKm);
    // -1 is the only value accepted that is not plain digits. The six-digit cap keeps stoi within
    // int.
    if (km == "-1") s.km = -1;
    else if (IsDigits(km) && km.size() <= 6) s.km = std::stoi(std::string(km));
    else throw ImportError(where() + ": distance " + Quoted(km) + " is not whole kilometres (or -1 for unknown)");
    tr.stops.push_back(std::move(s));
  }
  if (trains.empty()) throw ImportError(file + ": no trains");
  // Checked only after all rows are read, because a train's rows may be spread through the file.
  for (const SourceTrain& tr : trains)
    if (tr.stops.size() < 2)
      throw ImportError("train " + tr.key + " has a single stop; a train needs at least two");
  report.sourceTrains = trains.size();
  // Every row either becomes a stop or throws, so the row count equals the number of stops.
  report.sourceStops = t.Rows();
  return trains;
}

}  // namespace ttpack
