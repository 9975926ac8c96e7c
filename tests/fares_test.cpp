// Reference fares of the importer: distance zones, tapering, components,
// multiple-unit rates and the published anchors.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>

#include "timetable/resource.h"
#include "tools/ttpack/fares.h"

using ttpack::ChargedDistance;
using ttpack::ComputeFares;
using ttpack::FareAmounts;
using ttpack::HardSeatBase;
using ttpack::kNotOffered;
using ttpack::Tariff;

namespace {

// km is the journey length, minimum the least distance that may be charged, and charged the
// expected result.
struct ZoneCase {
  const char* name;
  int km;
  int minimum;
  int charged;
};

// Failure output and test names show the case by its name.
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class ChargedDistanceTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(ChargedDistanceTest, IsTheMiddleOfTheZone) {
  const ZoneCase& c = GetParam();
  // Each length is charged at the middle of its zone. When the length is below the minimum, the
  // minimum itself is charged.
  EXPECT_EQ(ChargedDistance(c.km, c.minimum), c.charged);
}

// Zones are 10 km wide up to 200 km, 20 km up to 400, 30 km up to 700, then 10 km wider in each
// following band. So 1318 km lies in 1301–1350 and is charged 1325, and 450 km with a 400 minimum
// lies in 431–460 and is charged 445.
INSTANTIATE_TEST_SUITE_P(
    Zones, ChargedDistanceTest,
    testing::Values(ZoneCase{"first_km", 1, 0, 5}, ZoneCase{"end_of_first_zone", 10, 0, 5},
                    ZoneCase{"second_zone", 11, 0, 15}, ZoneCase{"last_10km_zone", 200, 0, 195},
                    ZoneCase{"first_20km_zone", 201, 0, 210}, ZoneCase{"end_of_20km_zone", 220, 0, 210},
                    ZoneCase{"next_20km_zone", 221, 0, 230}, ZoneCase{"first_30km_zone", 401, 0, 415},
                    ZoneCase{"last_30km_zone", 700, 0, 685}, ZoneCase{"first_40km_zone", 701, 0, 720},
                    ZoneCase{"anchor_1318km", 1318, 0, 1325}, ZoneCase{"first_50km_zone", 1101, 0, 1125},
                    ZoneCase{"first_60km_zone", 1601, 0, 1630}, ZoneCase{"first_70km_zone", 2201, 0, 2235},
                    ZoneCase{"first_80km_zone", 2901, 0, 2940}, ZoneCase{"first_90km_zone", 3701, 0, 3745},
                    ZoneCase{"second_90km_zone", 3791, 0, 3835}, ZoneCase{"seat_minimum", 12, 20, 20},
                    ZoneCase{"zero_km_seat_minimum", 0, 20, 20}, ZoneCase{"express_minimum", 95, 100, 100},
                    ZoneCase{"sleeper_minimum", 150, 400, 400}, ZoneCase{"above_minimum", 450, 400, 445}),
    [](const testing::TestParamInfo<ZoneCase>& i) { return std::string(i.param.name); });

TEST(HardSeatBase, TapersEachPartOfTheDistanceAtItsOwnRate) {
  constexpr double r = 0.05861;
  EXPECT_NEAR(HardSeatBase(100), r * 100, 1e-9);
  EXPECT_NEAR(HardSeatBase(200), r * 200, 1e-9);
  EXPECT_NEAR(HardSeatBase(300), r * (200 + 100 * 0.9), 1e-9);
  EXPECT_NEAR(HardSeatBase(800), r * (200 + 300 * 0.9 + 300 * 0.8), 1e-9);
  // The rate applies in full to the first 200 km, then at 0.9 up to 500, 0.8 up to 1000, 0.7 up to
  // 1500, 0.6 up to 2500 and 0.5 beyond. So 1200 km counts as 200 + 270 + 400 + 140 = 1010
  // full-rate km.
  EXPECT_NEAR(HardSeatBase(1200), r * (200 + 300 * 0.9 + 500 * 0.8 + 200 * 0.7), 1e-9);
  EXPECT_NEAR(HardSeatBase(2000), r * (200 + 300 * 0.9 + 500 * 0.8 + 500 * 0.7 + 500 * 0.6), 1e-9);
  EXPECT_NEAR(HardSeatBase(3000), r * (200 + 300 * 0.9 + 500 * 0.8 + 500 * 0.7 + 1000 * 0.6 + 500 * 0.5), 1e-9);
}

// Amounts are in half yuan. The expected values are worked by hand from the
// tariff rules; each derivation is in the comment of its case.
struct FareCase {
  const char* name;
  Tariff tariff;
  int km;
  // sleepers asks for berth fares. halves holds, in order, seat, soft seat, middle hard berth and
  // lower soft berth, as the case derivations show.
  bool sleepers;
  FareAmounts halves;
};

// Failure output and test names show the case by its name.
void PrintTo(const FareCase& c, std::ostream* os) { *os << c.name; }

class ConventionalFareTest : public testing::TestWithParam<FareCase> {};

TEST_P(ConventionalFareTest, AddsRoundedComponents) {
  const FareCase& c = GetParam();
  // Each component is rounded on its own before they are added, and the sum is rounded to half a
  // yuan, as the worked cases show.
  EXPECT_EQ(ComputeFares(c.tariff, c.km, c.sleepers), c.halves);
}

INSTANTIATE_TEST_SUITE_P(
    Components, ConventionalFareTest,
    testing::Values(
        // 1463 km, charged 1475: base 0.05861 * 1202.5 = 70.4785, new stock x1.5 = 105.718.
        // seat 105.7, express 40 % 42.3, air 25 % 26.4 -> 174.4 -> 174.5; soft ticket 211.4 -> 280.1 -> 280;
        // middle hard berth 120 % 126.9 -> 301.3 -> 301.5; lower soft berth 195 % 206.1 -> 486.2 -> 486.
        FareCase{"express_1463km", Tariff::Express, 1463, true, {349, 560, 603, 972}},
        // 300 km, charged 290: base 0.05861 * 281 = 16.4694, x1.5 = 24.7041.
        // seat 24.7, express 20 % 4.9, air 6.2 -> 35.8 -> 36; soft ticket 49.4 -> 60.5.
        FareCase{"fast_300km", Tariff::Fast, 300, false, {72, 121, kNotOffered, kNotOffered}},
        // The same with the 40 % supplement: express 9.9 -> 40.8 -> 41; soft 65.5.
        FareCase{"express_300km", Tariff::Express, 300, false, {82, 131, kNotOffered, kNotOffered}},
        // Old stock: the seat ticket alone, no supplements, no new-stock markup: 16.5.
        FareCase{"slow_300km", Tariff::Slow, 300, true, {33, kNotOffered, kNotOffered, kNotOffered}},
        // 30 km: seat charged 25 km (1.4653 x1.5 = 2.198 -> 2.2), express at its 100 km minimum
        // (5.861 x1.5 x0.4 = 3.5), air 0.5 -> 6.2 -> 6; soft 4.4 -> 8.4 -> 8.5;
        // berths at the 400 km minimum (22.2718 x1.5 = 33.408): middle 40.1 -> 46.3 -> 46.5,
        // lower soft 65.1 -> 73.5.
        FareCase{"express_30km_minimums", Tariff::Express, 30, true, {12, 17, 93, 147}},
        // Suburban trains never carry sleepers, whatever the caller says.
        FareCase{"suburban_no_sleepers", Tariff::Suburban, 300, true, {72, 121, kNotOffered, kNotOffered}}),
    [](const testing::TestParamInfo<FareCase>& i) { return std::string(i.param.name); });

// Turns an amount in half yuan into yuan, so 1106 becomes 553.
double Yuan(int halves) { return halves / 2.0; }

TEST(MultipleUnitFares, HighSpeedAnchorBeijingSouthToShanghaiHongqiao) {
  // Published fares of 2019 for 1,318 km: 553 second class, 933 first class.
  FareAmounts f = ComputeFares(Tariff::HighSpeed, 1318, false);
  // The tolerance is 2 % of the fare, about 11 yuan for second class.
  EXPECT_NEAR(Yuan(f[0]), 553.0, 553.0 * 0.02);
  EXPECT_NEAR(Yuan(f[1]), 933.0, 933.0 * 0.02);
  EXPECT_EQ(f[2], kNotOffered);
  EXPECT_EQ(f[3], kNotOffered);
}

TEST(MultipleUnitFares, MultipleUnitAnchorShanghaiToNanjing) {
  FareAmounts f = ComputeFares(Tariff::MultipleUnit, 301, false);
  // The fare must be within 10 % of 93.5 yuan, and the ratio check ties first class to second.
  EXPECT_NEAR(Yuan(f[0]), 93.5, 93.5 * 0.10);
  // First class at 0.3366 against 0.2805 per km.
  EXPECT_NEAR(Yuan(f[1]) / Yuan(f[0]), 0.3366 / 0.2805, 0.01);
  EXPECT_EQ(f[2], kNotOffered);
  EXPECT_EQ(f[3], kNotOffered);
}

TEST(MultipleUnitFares, FollowTheRateFormula) {
  for (int km : {50, 120, 301, 777, 1500}) {
    const double second = (0.2805 * 1.1 * km + km * 0.05861 * 0.02) * 0.95;
    const double first = (0.3366 * 1.1 * km + km * 0.05861 * 0.02) * 0.95;
    FareAmounts f = ComputeFares(Tariff::MultipleUnit, km, false);
    // Each amount must lie within a quarter yuan of the formula, which is as close as rounding to
    // half a yuan allows.
    EXPECT_NEAR(Yuan(f[0]), second, 0.25) << km;
    EXPECT_NEAR(Yuan(f[1]), first, 0.25) << km;
  }
}

TEST(Fares, NeverFallWithALongerJourneyAndKeepTheClassOrder) {
  const Tariff all[] = {Tariff::HighSpeed, Tariff::MultipleUnit, Tariff::Express,
                        Tariff::Fast,      Tariff::Suburban,     Tariff::Slow};
  for (Tariff t : all)
    for (bool sleepers : {false, true}) {
      // Starting from 0 km, no class may get cheaper as the journey grows by one kilometre, across
      // every tariff and both sleeper settings.
      FareAmounts last = ComputeFares(t, 0, sleepers);
      for (int km = 1; km <= 4200; ++km) {
        FareAmounts f = ComputeFares(t, km, sleepers);
        // ASSERT stops at the first break, so one faulty tariff does not flood the output with
        // thousands of failures.
        for (int c = 0; c < 4; ++c) ASSERT_GE(f[c], last[c]) << "tariff " << int(t) << " class " << c << " km " << km;
        ASSERT_GT(f[0], 0);
        // Where offered, the soft seat costs at least the seat, each berth costs more than the
        // seat, and the lower soft berth costs more than the soft seat.
        if (f[1] != kNotOffered) {
          ASSERT_GE(f[1], f[0]);
        }
        if (f[2] != kNotOffered) {
          ASSERT_GT(f[2], f[0]);
        }
        if (f[3] != kNotOffered) {
          ASSERT_GT(f[3], f[1]);
        }
        last = f;
      }
    }
}

TEST(FareText, ShowsHalfYuanLikeAFareTable) {
  // Whole yuan print with no decimal, a half prints as .5, and kNotOffered gives an empty field.
  EXPECT_EQ(ttpack::FareText(1106), "553");
  EXPECT_EQ(ttpack::FareText(187), "93.5");
  EXPECT_EQ(ttpack::FareText(1), "0.5");
  EXPECT_EQ(ttpack::FareText(20), "10");
  EXPECT_EQ(ttpack::FareText(kNotOffered), "");
}

TEST(FareText, NeverHoldsACharacterOfTheDigitCode) {
  // Every amount up to 9999.5 yuan is checked, so no character that FareText writes may belong to
  // kDigitCode.
  for (int h = 0; h < 20000; ++h)
    ASSERT_EQ(ttpack::FareText(h).find_first_of(tt::format::kDigitCode), std::string::npos) << h;
}

struct KindCase {
  const char* number;
  const char* type;
  Tariff tariff;
};

TEST(KindOfTrain, FollowsTheNumber) {
  // The kind comes from the number: the letters G, C, D, Z, T, K, Y and S each select a kind, a
  // slashed number such as D31/D34 counts as D, and plain numbers follow their range, with 1461
  // and 5998 fast and 6063 and 7053 slow.
  const KindCase cases[] = {
      {"G1", "高速动车", Tariff::HighSpeed},   {"C2001", "城际动车", Tariff::MultipleUnit},
      {"D31/D34", "动车组", Tariff::MultipleUnit}, {"Z1", "直达特快", Tariff::Express},
      {"T109", "特快", Tariff::Express},       {"K51", "快速", Tariff::Express},
      {"1461", "普快", Tariff::Fast},          {"5998", "普快", Tariff::Fast},
      {"6063", "普客", Tariff::Slow},          {"7053", "普客", Tariff::Slow},
      {"Y961", "旅游列车", Tariff::Fast},      {"S2", "市郊列车", Tariff::Suburban},
  };
  for (const KindCase& c : cases) {
    ttpack::TrainKind k = ttpack::KindOfTrain(c.number);
    EXPECT_EQ(k.typeText, c.type) << c.number;
    EXPECT_EQ(k.tariff, c.tariff) << c.number;
  }
}

TEST(CarriesSleepers, OnlyConventionalTrainsOfAtLeast400Km) {
  // Express and Fast trains carry berths from 400 km. Suburban, HighSpeed and Slow trains carry
  // none even at 1200 or 1318 km.
  EXPECT_TRUE(ttpack::CarriesSleepers(Tariff::Express, 400));
  EXPECT_FALSE(ttpack::CarriesSleepers(Tariff::Express, 399));
  EXPECT_TRUE(ttpack::CarriesSleepers(Tariff::Fast, 1200));
  EXPECT_FALSE(ttpack::CarriesSleepers(Tariff::Suburban, 1200));
  EXPECT_FALSE(ttpack::CarriesSleepers(Tariff::HighSpeed, 1318));
  EXPECT_FALSE(ttpack::CarriesSleepers(Tariff::Slow, 1200));
}

}  // namespace
