// The importer's one model of a timetable source: every reader (the 2019
// TSV, the ticketing service's per-run stop-list answers) turns its files
// into these trains; distances, stations, fares and validation work on them.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ttpack {

class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kUnknownKm = -1;
inline constexpr int kUnknownDay = -1;

struct SourceStop {
  std::string name;     // as the source spells it (UTF-8), blanks inside removed
  std::string arrive;   // hh:mm; the origin carries its departure here
  std::string depart;   // hh:mm; the terminus carries its arrival here
  int km = kUnknownKm;  // whole km from the first stop
  long seq = 0;         // the source's stop number, increasing along the train
  // Days after the starting day of the arrival and the departure, when the
  // source tells them; otherwise kUnknownDay.
  int arriveDay = kUnknownDay;
  int departDay = kUnknownDay;
};

struct SourceTrain {
  std::string key;                   // the source's name of the train, for messages
  std::vector<std::string> numbers;  // every number once, in stop order
  std::string trainClass;            // the source's class of the train (UTF-8), or empty
  std::vector<SourceStop> stops;
};

}  // namespace ttpack
