// The current rows leave the program: exported to a file the user names
// (tab-separated text, CSV or HTML) or printed on landscape pages.
#pragma once

#include <QString>

#include "output/export.h"

class QWidget;
class QueryPanel;
struct AppContext;

// Asks for a file name (proposed from the query in `panel` when it makes
// one, else `lastName`, which keeps the proposal for the next export) and
// writes the rows; a name the export refuses or a failed write is reported.
void ExportResults(QWidget& parent, AppContext& ctx, const QueryPanel& panel, tt::ExportKind kind,
                   QString& lastName);

// The message when the export could not write `path` (errno `errorNumber`).
QString ExportFailureMessage(const QString& path, int errorNumber);

// Prints the rows on a printer the user chooses; nothing without rows.
void PrintResults(QWidget& parent, AppContext& ctx);
