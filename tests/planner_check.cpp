// wexur-plan-check: the journey planner against the enumeration of every
// journey, on random station pairs of a real timetable. Not part of the test
// run (it takes minutes); it prints the agreement.
//
//   wexur-plan-check [--pairs N] [--seed S] [--timetable FILE] [--date M.d]
//                    [--min-change MIN] [--city-change MIN] [--busy]
// --busy draws stations in proportion to the trains calling there (big
// cities, many journeys) instead of every station alike.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "planner_bruteforce.h"
#include "query/planner.h"
#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/places.h"

namespace {

// Renders outcomes as departure clock+day, arrival clock+day and changes, each followed by a
// space, so answers are compared as strings in list order.
std::string Text(const std::vector<bruteforce::Outcome>& os) {
  std::string s;
  for (const auto& o : os)
    s += tt::PlanClock(o.depart) + "+" + std::to_string(tt::PlanDay(o.depart)) + ">" + tt::PlanClock(o.arrive) + "+" +
         std::to_string(tt::PlanDay(o.arrive)) + "/" + std::to_string(o.changes) + " ";
  return s;
}

// Keeps only the three figures an Outcome holds, dropping the legs.
std::vector<bruteforce::Outcome> Outcomes(const std::vector<tt::Journey>& js) {
  std::vector<bruteforce::Outcome> out;
  for (const auto& j : js) out.push_back({j.depart, j.arrive, j.changes});
  return out;
}

// Exit status 2 marks bad arguments; 1 marks a load or comparison failure.
int Usage() {
  std::cerr << "usage: wexur-plan-check [--pairs N] [--seed S] [--timetable FILE] [--date M.d] "
               "[--min-change MIN] [--city-change MIN] [--busy]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 300;
  unsigned seed = 12;
  std::string file, date;
  tt::PlanOptions options;
  bool busy = false;
  // Every option except --busy takes the next argument as its value; a missing value or an unknown
  // option ends with the usage text, and atoi reads a non-numeric value as 0.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--busy") {
      busy = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--pairs") pairs = std::atoi(v.c_str());
    else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
    else if (a == "--timetable") file = v;
    else if (a == "--date") date = v;
    else if (a == "--min-change") options.minChange = std::atoi(v.c_str());
    else if (a == "--city-change") options.cityChange = std::atoi(v.c_str());
    else return Usage();
  }

  std::string resource;
  // Without --timetable the embedded resource is used; a given file is read whole, in binary.
  if (file.empty()) {
    resource = std::string(tt::EmbeddedResource("TXT", "DUV"));
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << file << '\n';
      return 1;
    }
    std::ostringstream s;
    s << in.rdbuf();
    resource = s.str();
  }
  tt::TimetableDb db;
  const auto loaded = tt::LoadTimetableFrom(resource, db);
  if (!loaded.ok) {
    std::cerr << "the timetable did not load: " << loaded.error << '\n';
    return 1;
  }
  if (!date.empty()) {
    // The travel day is counted from the timetable's base date; without --date no travel day is
    // set, and the enumeration then lets every train run on every day.
    options.calendar.travelDay = tt::TravelDayOf(db.baseDate, date);
    if (!options.calendar.travelDay) {
      std::cerr << "--date takes M.d\n";
      return 2;
    }
  }
  std::cout << "timetable " << tt::GbkToUtf8(db.versionText) << ", " << db.TrainCount() << " trains\n";

  tt::JourneyPlanner planner(db);
  const bruteforce::Enumerator all(db);
  // Stations of the station table and places of the place table that
  // trains call at.
  std::vector<std::string> names;
  // A name is kept only when some station it stands for has calls; with --busy it is pushed once
  // per call, so a uniform draw from names favours busy places.
  auto take = [&](const std::string& name) {
    const std::vector<int> at = planner.Events().StationsOf(tt::TypedPlace(db, name));
    std::size_t calls = 0;
    for (int station : at) calls += planner.Events().Visits(station).size();
    if (calls == 0) return;
    for (std::size_t k = 0; k < (busy ? calls : 1); ++k) names.push_back(name);
  };
  for (const auto& s : db.stations) take(s.name);
  for (const auto& p : db.places.Places())
    if (!p.nameIsStation) take(p.name);

  // A fixed default seed makes runs repeatable, so a reported pair can be drawn again.
  std::mt19937 rng(seed);
  int agree = 0, journeys = 0, faults = 0;
  int byChanges[3] = {0, 0, 0};
  double plannerMs = 0, enumerationMs = 0;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (int n = 0; n < pairs; ++n) {
    // Both ends are drawn from the same list and must differ by name, and the departure is a
    // minute of day 0.
    const std::string& from = names[rng() % names.size()];
    std::string to;
    do to = names[rng() % names.size()];
    while (to == from);
    const int depart = static_cast<int>(rng() % 1440);

    // Each side's time covers both its Earliest and its Day query for the pair.
    const auto t0 = Clock::now();
    const auto earliest = planner.Earliest(from, to, depart, options);
    const auto day = planner.Day(from, to, options);
    const auto t1 = Clock::now();
    const auto expectEarliest = all.Earliest(from, to, depart, options);
    const auto expectDay = all.Day(from, to, options);
    const auto t2 = Clock::now();
    plannerMs += ms(t1 - t0);
    enumerationMs += ms(t2 - t1);

    std::string fault;
    if (Text(Outcomes(earliest)) != Text(expectEarliest))
      fault += "\n  earliest: planner " + Text(Outcomes(earliest)) + "\n            enumeration " + Text(expectEarliest);
    if (Text(Outcomes(day)) != Text(expectDay))
      fault += "\n  day: planner " + Text(Outcomes(day)) + "\n       enumeration " + Text(expectDay);
    // Each journey is checked against the window its query used: one day from `depart` for
    // Earliest and day 0 for Day.
    for (const auto& j : earliest)
      if (auto why = all.Check(j, from, to, depart, depart + 1440, options); !why.empty()) fault += "\n  journey: " + why;
    for (const auto& j : day)
      if (auto why = all.Check(j, from, to, 0, 1440, options); !why.empty()) fault += "\n  journey: " + why;
    for (const auto* list : {&earliest, &day})
      for (const auto& j : *list) {
        ++journeys;
        // Journeys from both queries are counted, so a journey that both lists return is counted
        // twice.
        if (j.changes >= 0 && j.changes <= 2) ++byChanges[j.changes];
      }
    if (fault.empty()) {
      ++agree;
    } else {
      ++faults;
      std::cout << tt::GbkToUtf8(from) << " > " << tt::GbkToUtf8(to) << " at " << tt::PlanClock(depart) << fault << '\n';
    }
    // Progress is printed every 50 pairs and flushed, since a full run takes minutes.
    if ((n + 1) % 50 == 0) std::cout << (n + 1) << " pairs, " << agree << " agree\n" << std::flush;
  }
  char pct[32];
  // With zero pairs the agreement is shown as 100 % rather than dividing by zero.
  std::snprintf(pct, sizeof pct, "%.1f", pairs ? 100.0 * agree / pairs : 100.0);
  std::cout << "journeys compared: " << journeys << " (0 changes " << byChanges[0] << ", 1 change " << byChanges[1]
            << ", 2 changes " << byChanges[2] << ")\n";
  std::cout << "time: planner " << static_cast<long long>(plannerMs) << " ms, enumeration "
            << static_cast<long long>(enumerationMs) << " ms\n";
  std::cout << "agreement: " << agree << "/" << pairs << " pairs (" << pct << " %)\n";
  // Any pair that disagreed makes the exit status 1.
  return faults == 0 ? 0 : 1;
}
