/*
 * Classifies trains into tariffs and computes fares in half-yuan units. KindOfTrain reads a
 * number's leading letter or digits, and KindOfClass reads the class text. For high-speed and
 * multiple-unit tariffs, ComputeFares charges a rate per km of the distance itself. For the others
 * it adds components, each a share of a tapered hard-seat base over a zoned charged distance
 * rounded to tenths, and rounds each fare to halves. FareText prints a half-yuan amount.
 */
#include "fares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ttpack {
namespace {

// Hard-seat rate of the conventional tariff, yuan per km.
constexpr double kBaseRate = 0.05861;

// Distance zones: up to `upTo` km the zones are `step` km wide.
struct Zone {
  int upTo;
  int step;
};
// Searched in order; the first zone whose upTo reaches the km gives its step, and beyond the last
// one the step is kLastStep.
constexpr Zone kZones[] = {{200, 10},  {400, 20},  {700, 30},  {1100, 40},
                           {1600, 50}, {2200, 60}, {2900, 70}, {3700, 80}};
constexpr int kLastStep = 90;

// Tapering: the part of the distance up to `upTo` km at `share` of the rate.
struct Taper {
  int upTo;
  double share;
};
// Each band up to its upTo is charged at its share; distance beyond the last band at kLastShare.
constexpr Taper kTaper[] = {{200, 1.0}, {500, 0.9}, {1000, 0.8}, {1500, 0.7}, {2500, 0.6}};
constexpr double kLastShare = 0.5;

// Shares of the hard-seat base fare.
constexpr double kSoftSeatTicket = 2.00;
constexpr double kExpressFast = 0.20;      // 普快
constexpr double kExpressExpress = 0.40;   // K, T, Z
constexpr double kAirConditioning = 0.25;
constexpr double kHardSleeperMiddle = 1.20;
constexpr double kSoftSleeperLower = 1.95;
// New air-conditioned stock pays half as much again on every component.
constexpr double kNewStock = 1.5;

// Multiple-unit rates, yuan per km.
constexpr double kHighSpeedSecond = 0.4196;
constexpr double kHighSpeedFirstFactor = 1.687;
constexpr double kMultipleUnitSecond = 0.2805;
constexpr double kMultipleUnitFirst = 0.3366;

// One component of a conventional fare, rounded to 0.1 yuan, in tenths.
std::int64_t ComponentTenths(double share, int chargedKm, double stock) {
  // Rounds one component to whole tenths before components are added.
  return std::llround(share * HardSeatBase(chargedKm) * stock * 10.0);
}

// Tenths of a yuan to the nearest half yuan, in halves.
int TenthsToHalves(std::int64_t tenths) { return static_cast<int>((2 * tenths + 5) / 10); }

int YuanToHalves(double yuan) { return static_cast<int>(std::llround(yuan * 2.0)); }

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TrainKind KindOfTrain(std::string_view number) {
  // Only the part before the first '/' counts.
  number = number.substr(0, number.find('/'));
  if (AllDigits(number)) {
    long n = 0;
    // At most six digits are parsed, which keeps n small; the size test below limits slow trains
    // to four digits.
    for (char c : number.substr(0, 6)) n = n * 10 + (c - '0');
    if (number.size() <= 4 && n >= 6000 && n <= 8999) return {"普客", Tariff::Slow};
    return {"普快", Tariff::Fast};
  }
  switch (number.empty() ? '\0' : number[0]) {
    case 'G': return {"高速动车", Tariff::HighSpeed};
    case 'C': return {"城际动车", Tariff::MultipleUnit};
    case 'D': return {"动车组", Tariff::MultipleUnit};
    case 'Z': return {"直达特快", Tariff::Express};
    case 'T': return {"特快", Tariff::Express};
    case 'K': return {"快速", Tariff::Express};
    case 'Y': return {"旅游列车", Tariff::Fast};
    case 'S': return {"市郊列车", Tariff::Suburban};
    case 'L': return {"临时客车", Tariff::Express};
    default: return {"普快", Tariff::Fast};
  }
}

// nullopt for class text it doesn't know, so the caller falls back on the number.
std::optional<TrainKind> KindOfClass(std::string_view trainClass, std::string_view number) {
  number = number.substr(0, number.find('/'));
  if (trainClass == "高速") return TrainKind{"高速动车", Tariff::HighSpeed};
  if (trainClass == "动车") {
    if (!number.empty() && number[0] == 'C') return TrainKind{"城际动车", Tariff::MultipleUnit};
    return TrainKind{"动车组", Tariff::MultipleUnit};
  }
  if (trainClass == "直特") return TrainKind{"直达特快", Tariff::Express};
  if (trainClass == "特快") return TrainKind{"特快", Tariff::Express};
  if (trainClass == "快速") return TrainKind{"快速", Tariff::Express};
  if (trainClass == "普快" || trainClass == "快慢") return TrainKind{"普快", Tariff::Fast};
  if (trainClass == "普客") return TrainKind{"普客", Tariff::Slow};
  if (trainClass == "市郊") return TrainKind{"市郊列车", Tariff::Suburban};
  return std::nullopt;
}

// Charges the middle of the zone step that holds km, at least `minimum`. E.g. 200 km: step 10,
// lower 190, so 195; 215 km: start 200, step 20, lower 200, so 210.
int ChargedDistance(int km, int minimum) {
  km = std::max(km, 1);
  int start = 0;
  int step = kLastStep;
  for (const Zone& z : kZones) {
    if (km <= z.upTo) {
      step = z.step;
      break;
    }
    start = z.upTo;
  }
  int lower = start + (km - start - 1) / step * step;  // last km before the zone
  return std::max(lower + step / 2, minimum);
}

// E.g. 600 charged km weigh 200*1.0 + 300*0.9 + 100*0.8 = 550 km at the base rate.
double HardSeatBase(int chargedKm) {
  double weighted = 0;
  int done = 0;
  for (const Taper& t : kTaper) {
    if (chargedKm <= done) break;
    weighted += (std::min(chargedKm, t.upTo) - done) * t.share;
    done = t.upTo;
  }
  if (chargedKm > done) weighted += (chargedKm - done) * kLastShare;
  return kBaseRate * weighted;
}

// Only express and fast tariffs carry sleepers, and only from kMinSleeperKm.
bool CarriesSleepers(Tariff tariff, int trainKm) {
  switch (tariff) {
    case Tariff::Express:
    case Tariff::Fast: return trainKm >= kMinSleeperKm;
    default: return false;
  }
}

FareAmounts ComputeFares(Tariff tariff, int km, bool sleepers) {
  km = std::max(km, 0);
  // Multiple-unit fares use the distance itself, at least kMinSeatKm, without zones; berth fares
  // are not offered.
  if (tariff == Tariff::HighSpeed || tariff == Tariff::MultipleUnit) {
    const double d = std::max(km, kMinSeatKm);
    double second = 0;
    double first = 0;
    if (tariff == Tariff::HighSpeed) {
      second = kHighSpeedSecond * d;
      first = second * kHighSpeedFirstFactor;
    } else {
      auto fare = [d](double rate) { return (rate * 1.1 * d + d * kBaseRate * 0.02) * 0.95; };
      second = fare(kMultipleUnitSecond);
      first = fare(kMultipleUnitFirst);
    }
    return {YuanToHalves(second), YuanToHalves(first), kNotOffered, kNotOffered};
  }

  // Each component has its own minimum distance, so a short trip may charge different km for seat,
  // express and berth.
  const int seatKm = ChargedDistance(km, kMinSeatKm);
  const int expressKm = ChargedDistance(km, kMinExpressKm);
  const int sleeperKm = ChargedDistance(km, kMinSleeperKm);

  if (tariff == Tariff::Slow) {
    // Old stock without air-conditioning, no express supplement, seats only.
    return {TenthsToHalves(ComponentTenths(1.0, seatKm, 1.0)), kNotOffered, kNotOffered, kNotOffered};
  }

  const double stock = kNewStock;
  const double expressShare = tariff == Tariff::Express ? kExpressExpress : kExpressFast;
  const std::int64_t hardSeat = ComponentTenths(1.0, seatKm, stock);
  const std::int64_t softSeat = ComponentTenths(kSoftSeatTicket, seatKm, stock);
  const std::int64_t express = ComponentTenths(expressShare, expressKm, stock);
  const std::int64_t air = ComponentTenths(kAirConditioning, seatKm, stock);

  // Components are summed in tenths and rounded to halves once per fare.
  FareAmounts out{TenthsToHalves(hardSeat + express + air), TenthsToHalves(softSeat + express + air),
                  kNotOffered, kNotOffered};
  // A suburban train never gets berth fares, even when sleepers is set.
  if (sleepers && tariff != Tariff::Suburban) {
    const std::int64_t hardBerth = ComponentTenths(kHardSleeperMiddle, sleeperKm, stock);
    const std::int64_t softBerth = ComponentTenths(kSoftSleeperLower, sleeperKm, stock);
    out[2] = TenthsToHalves(hardSeat + express + air + hardBerth);
    out[3] = TenthsToHalves(softSeat + express + air + softBerth);
  }
  return out;
}

std::string FareText(int halfYuan) {
  // A negative amount gives an empty string; 25 gives "12.5" and 24 gives "12".
  if (halfYuan < 0) return {};
  std::string s = std::to_string(halfYuan / 2);
  if (halfYuan % 2 != 0) s += ".5";
  return s;
}

}  // namespace ttpack
