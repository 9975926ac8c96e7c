// The trains calling at each station, found once while the timetable is
// read, so that a query looks only at the trains of the stations it asks
// for; and, found in the same pass, the figures of each train the train
// records compare.
//
// Built by the parser from the plain stop lists (StationIndexBuilder), it
// answers for the trains it was built from; a table of trains filled any
// other way (Covers is false) is searched train by train.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tt {

class StationIndex {
 public:
  // Whether the index was built from a table of `trains` trains.
  bool Covers(std::size_t trains) const { return built_ && trains == trains_; }

  // Whether a search of the stop lists for `name` (a station name as the
  // stop lists hold it, or the first part of one) can only find it where a
  // stop's station is named, never in a time or a distance: the name holds a
  // byte above 0x7F (a Chinese character) and no time or distance of the
  // timetable does. Otherwise TrainsAt and ForEachNameBeginning do not tell
  // every train on which a search could find it.
  bool FindsOnlyStops(std::string_view name) const;

  // The trains with a stop named exactly `name` (as the stop lists name it),
  // ascending, each once; stops past the 256th of a train count too.
  std::span<const int> TrainsAt(std::string_view name) const;

  // Calls each(trains) with TrainsAt of every station name of the stop lists
  // that begins with `prefix` (byte by byte), in byte order of the names.
  template <class Each>
  void ForEachNameBeginning(std::string_view prefix, Each each) const {
    for (std::size_t i = FirstNameNotBefore(prefix); i < names_.size(); ++i) {
      if (names_[i].compare(0, prefix.size(), prefix) != 0) break;
      each(TrainsOfName(i));
    }
  }

  // The train records' figures of train `train` (0 when outside the index):
  // TrainRunningMinutes of query/queries.h, and the distance of the last
  // stop, the list's last token read by KilometreValue of records.h.
  int RunningMinutes(int train) const;
  std::int64_t LastDistance(int train) const;

  // Distinct station names in the stop lists.
  std::size_t NameCount() const { return names_.size(); }

 private:
  friend class StationIndexBuilder;

  std::size_t FirstNameNotBefore(std::string_view name) const;
  std::span<const int> TrainsOfName(std::size_t i) const {
    return {trainsOfNames_.data() + firstOfName_[i], trainsOfNames_.data() + firstOfName_[i + 1]};
  }

  bool built_ = false;
  bool timesAndDistancesAscii_ = true;
  std::size_t trains_ = 0;
  std::vector<std::string> names_;           // distinct, in byte order
  std::vector<std::uint32_t> firstOfName_;   // names_.size() + 1 offsets into trainsOfNames_
  std::vector<int> trainsOfNames_;
  std::vector<int> runningMinutes_;          // by train
  std::vector<std::int64_t> lastDistance_;   // by train
};

// Collects the index train by train, in table order, from the plain stop
// lists.
class StationIndexBuilder {
 public:
  StationIndexBuilder();
  // `readableEnd`: the end of the text the list lies in (bytes up to there
  // may be read past the list's end).
  void AddTrain(std::string_view plainStops, const char* readableEnd);
  StationIndex Finish();

 private:
  // A stop named `name` (of hash `hash`) on train `train`.
  void AddStop(std::string_view name, std::uint64_t hash, int train);
  void Grow();

  std::deque<std::string> ownNames_;    // each name once, where it stays put
  std::vector<std::string_view> names_;  // views of ownNames_, by id
  // Open addressing by hash: a name's id + 1 (0: free) and the last train
  // seen at it.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t id = 0;
    int lastTrain = -1;
  };
  std::vector<Slot> slots_;
  struct PendingStop {
    std::string_view name;
    std::uint64_t hash;
  };
  std::vector<PendingStop> pending_;  // the stations of the list being read
  struct Stop {
    std::uint32_t name;
    int train;
  };
  std::vector<Stop> stops_;
  std::vector<int> runningMinutes_;
  std::vector<std::int64_t> lastDistance_;
  bool timesAndDistancesAscii_ = true;
};

}  // namespace tt
