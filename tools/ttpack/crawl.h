// Reader of the ticketing service's stop-list answers, one JSON file per
// train run (data.data[] of station_no, station_name, station_train_code,
// arrive_time, start_time, arrive_day_diff, ...; the first stop also
// train_class_name), as a crawl of the service publishes them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive.h"
#include "source.h"

namespace ttpack {

struct CrawlReport {
  std::size_t answers = 0;                 // stop-list answers read
  std::size_t stops = 0;                   // stops in them
  std::size_t numberChanges = 0;           // runs that change their number on the way
  std::vector<std::string> skipped;        // runs that are no train, with the reason
  std::vector<std::string> repairedNames;  // "贵  阳北" -> 贵阳北, each name once
  std::vector<std::string> backwards;      // stops whose time lies before the previous stop's
  // Runs whose stops begin or end elsewhere than the run's ends the answer
  // names (start_station_name, end_station_name): cut short by the crawl.
  std::vector<std::string> cutShort;
};

// Whether a file of a crawl is one of its stop-list answers: a .json file,
// under the "utf8" folder when the crawl has one (it may also carry a GBK copy).
std::vector<const SourceFile*> StopListAnswers(const std::vector<SourceFile>& files);

// The runs of the answers, one train each, ordered by their first number
// (letters, then the number's value). In each run:
//   - the numbers are the distinct station_train_code values in stop order;
//   - the origin's arrival and the terminus's departure are ignored (the
//     other time of the stop stands in);
//   - the arrival day is arrive_day_diff, and a departure earlier than its
//     arrival is on the next day;
//   - blanks inside station names are removed (a defect of the source);
//   - the class is train_class_name of the first stop.
// A run of fewer than two stops is no train: skipped and reported. Throws
// ImportError naming the file (and stop) of an answer that cannot be read.
std::vector<SourceTrain> ReadCrawl(const std::vector<SourceFile>& files, CrawlReport& report);

}  // namespace ttpack
