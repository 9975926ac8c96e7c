// Places as travellers mean them. Every question "is this station in the
// place the user typed" is answered here, for the queries, the transfer
// search, the display filters, the typing lists and the journey planner.
//
// A typed name X (GBK, as shown) stands for, in this order:
//   1. the station X itself (its internal name when X is one of the eleven
//      display names the timetable uses);
//   2. X followed by one compass character, 东, 西, 南, 北;
//   3. when X names a place of the timetable's place table, that place's
//      other stations.
// On one train the first of these forms that the train calls at is taken;
// among the place's other stations the one the train calls at first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "place_table.h"
#include "stations.h"

namespace tt {

// The display name of a station as this timetable shows it (the eleven
// internal names it uses are shown under their display names).
std::string DisplayStationName(const TimetableDb& db, std::string_view name);
// The internal name of a typed name as this timetable's stop lists hold it.
std::string InternalStationName(const TimetableDb& db, std::string_view name);

// The name a query takes for what the user typed (GBK, trimmed): the name
// itself when a station of the station table carries it or it names a place
// of the place table; else, for a name ending in 站, the name without it when
// that is one. Empty when it is neither. A timetable that carries no places
// (built before timetables did) takes its stations' names only.
std::string QueryNameOf(const TimetableDb& db, std::string_view typed);

// What a typed name stands for (see the top of this file).
class TypedPlace {
 public:
  TypedPlace(const TimetableDb& db, std::string_view typed);

  // The name as the stop lists hold it.
  const std::string& StopName() const { return stopName_; }
  // Whether a station, named as the stop lists name it, is in the place.
  bool Contains(std::string_view stopName) const;
  // The place's stations other than the name and its compass forms, as the
  // stop lists name them; empty when the name is no place of the table.
  const std::vector<std::string>& OtherStations() const;
  // The trains calling at one of those other stations, ascending; nullptr
  // when the name is no place of the table or its trains are not known.
  const std::vector<int>* Trains() const;

 private:
  std::string stopName_;
  const Place* place_;
};

// Whether `station` (a name as shown, GBK) is in the place `typed` names.
// The display filters compare the first and last stations of the rows with
// the query's places this way. A timetable without a place table keeps the
// former rule of the filters: the station's name begins with the typed name.
bool StationInPlace(const TimetableDb& db, std::string_view typed, std::string_view station);

// The name of the place a station belongs to (GBK, as typed), or empty.
// `stopName` as the stop lists name it.
std::string_view PlaceNameOfStation(const TimetableDb& db, std::string_view stopName);

// The search of a place on many trains' stop lists, in plain or in stored
// form (the keys are put into the form of the text).
class PlaceOnTrain {
 public:
  PlaceOnTrain(const TypedPlace& place, bool storedForm);

  struct Hit {
    std::size_t position = 0;  // 1-based byte position of the name in " " + stops + " "; 0: not found
    int form = -1;             // 0 the name, 1 to 4 kCompassSuffixes, 5 + i OtherStations()[i]
  };
  // The first form the train whose stop list is `stops` calls at, looking
  // only at the stops that begin at byte `from` or later (0, or the offset
  // of a blank): the name, else the first compass form that begins a stop's
  // name, else the place's other station that comes first. `train`, the
  // train's index in the timetable, spares the search for the other
  // stations on trains that do not call at the place; -1: look anyway.
  Hit Find(std::string_view stops, std::size_t from = 0, int train = -1) const;
  // The plain station name of a hit's form.
  std::string NameOf(const Hit& hit) const;
  // Bytes of the name of a hit's form (the same in either form of the text).
  std::size_t NameLength(const Hit& hit) const;

 private:
  std::size_t FindToken(std::string_view stops, const std::string& key, std::size_t from, std::size_t end) const;

  StationResolver stem_;
  std::vector<std::string> otherPlain_;
  std::vector<std::string> otherKeys_;
  char blank_;
  bool knowsTrains_ = false;
  std::vector<unsigned char> callsThere_;  // by train index
};

// The trains on which PlaceOnTrain::Find can find `place`, ascending (some
// of them may not serve it after all: Find tells), from the station index:
// the trains at the name, at the stations whose names begin with the name
// and a compass character, and at the place's other stations. False when the
// index cannot tell (it does not cover the trains, or a search could also
// find a name in a time or a distance): then every train is to be looked at.
bool TrainsThatMayServe(const TimetableDb& db, const TypedPlace& place, std::vector<int>& trains);

// Building the place table while a timetable text is parsed: one record of
// the places section ("NAME CODE STATION ..."); throws ParseError on a
// record without a station. FinishPlaces resolves the records against the
// station table once the whole text is read (ParseTimetableText calls both).
void ClearPlaces(TimetableDb& db);
void ParsePlaceRecord(std::string_view record, TimetableDb& db);
void FinishPlaces(TimetableDb& db);

}  // namespace tt
