// What the four seat columns of the result grid hold.
#pragma once

// Colours of the seat-column headers and of the three mode buttons, stored
// with blue in the high byte as the program writes colours (see FromBgr).
inline constexpr int kOfflineFaresColour = 13929275;  // RGB 3B8BD4
inline constexpr int kOnlineTicketsColour = 4957543;  // RGB 67A54B
inline constexpr int kOnlineFaresColour = 5995775;    // RGB FF7C5B

enum class PriceMode {
  OfflineFares,   // reference fares of the timetable
  OnlineTickets,  // remaining tickets from the ticketing service
  OnlineFares,    // fares from the ticketing service
};

inline constexpr int PriceModeColour(PriceMode mode) {
  return mode == PriceMode::OfflineFares    ? kOfflineFaresColour
         : mode == PriceMode::OnlineTickets ? kOnlineTicketsColour
                                            : kOnlineFaresColour;
}
