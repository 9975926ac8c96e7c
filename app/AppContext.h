// The program's single instances of the shared tables, owned by main() and
// handed to the windows that need them.
#pragma once

#include "timetable/model.h"

struct AppContext {
  tt::TimetableDb db;
};
