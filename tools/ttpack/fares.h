// Reference fares from the published passenger tariff.
//
// The source data carries no fares, so the importer computes the four fares
// of every stop pair from the tariff rules: the conventional tariff (distance
// zones, a tapering base fare and supplements as shares of it) and the
// per-kilometre rates of multiple-unit trains. They are reference fares, not
// the fare of every individual train.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ttpack {

// The tariff a train pays, decided by its number.
enum class Tariff {
  HighSpeed,     // G
  MultipleUnit,  // D, C
  Express,       // K, T, Z: 40 % express supplement
  Fast,          // four-digit 1001-5998, Y: 20 % express supplement
  Suburban,      // S: like Fast, never sleepers
  Slow,          // 6000-8999: old stock, seat ticket only
};

struct TrainKind {
  std::string_view typeText;  // UTF-8, for the train-type column
  Tariff tariff;
};

// The kind of a train from its number (the first one when several are
// joined by "/").
TrainKind KindOfTrain(std::string_view number);

// The kind of a train of the ticketing service's class (train_class_name,
// UTF-8), on the train types the number gives: 高速 high-speed, 动车 multiple
// unit (城际动车 for C numbers), 直特 直达特快, 特快, 快速, 普快 and 快慢
// 普快, 普客, 市郊 市郊列车. Nothing for another class.
std::optional<TrainKind> KindOfClass(std::string_view trainClass, std::string_view number);

// Minimum charged distances of the conventional tariff.
inline constexpr int kMinSeatKm = 20;
inline constexpr int kMinExpressKm = 100;
inline constexpr int kMinSleeperKm = 400;

// The conventional tariff charges the middle distance of the zone a journey
// falls in: 1-200 km in zones of 10 km, 201-400 of 20, 401-700 of 30,
// 701-1100 of 40, 1101-1600 of 50, 1601-2200 of 60, 2201-2900 of 70,
// 2901-3700 of 80, beyond in zones of 90 km. The result is at least `minimum`.
int ChargedDistance(int km, int minimum);

// Hard-seat base fare in yuan for a charged distance: 0.05861 yuan per km,
// each part of the distance at its own rate (100 % up to 200 km, then 90, 80,
// 70, 60 and beyond 2500 km 50 %).
double HardSeatBase(int chargedKm);

// The four fares of a journey of `km` kilometres in units of 0.5 yuan, in the
// order of a fare set: hard seat (second class), soft seat (first class),
// hard sleeper middle berth, soft sleeper lower berth. kNotOffered marks a
// class the train does not carry.
inline constexpr int kNotOffered = -1;
using FareAmounts = std::array<int, 4>;
FareAmounts ComputeFares(Tariff tariff, int km, bool sleepers);

// Whether a conventional train carries sleepers, from its tariff and the
// distance it covers from end to end.
bool CarriesSleepers(Tariff tariff, int trainKm);

// A fare the way a fare table shows it: "553", "93.5". Empty for kNotOffered.
std::string FareText(int halfYuan);

}  // namespace ttpack
