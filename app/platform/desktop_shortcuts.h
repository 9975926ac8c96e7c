// Desktop entries that start the program: the Linux form of the desktop and
// start-menu shortcuts.
#pragma once

#include <QString>

// The text of a desktop entry named "Velto时刻表" that starts `program` in its
// own directory.
QString DesktopEntryText(const QString& program);

// Writes "Velto时刻表.desktop" into `folder` (overwriting an entry of that
// name). Throws std::runtime_error when the file cannot be written.
QString WriteDesktopEntry(const QString& folder, const QString& program);
