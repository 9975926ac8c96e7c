// The face the program's windows are drawn in.
#pragma once

#include <QFont>

// The window texts are designed for a Song-style face at 13 px. Picks the
// first installed Song-style face (in order of preference), lets it stand in
// for 宋体 wherever a widget asks for that face, and returns it at 13 px;
// the application's font when none is installed. Needs the application
// object.
QFont ProgramFont();
