// What the four seat columns of the result grid hold.
#pragma once

enum class PriceMode {
  OfflineFares,   // reference fares of the timetable
  OnlineTickets,  // remaining tickets from the ticketing service
  OnlineFares,    // fares from the ticketing service
};
