// Export of the shown result: a tab-separated text file, a quoted CSV file
// or an HTML page, with the rules around them (the save dialog's settings per
// kind, the proposed file name, the file-name check and its message).
//
// The files are GBK bytes without a byte-order mark, every line ending in
// CR LF. Each begins with a fixed banner; then comes one line (or table row)
// per current result row, rows 0 to resultCount - 1 in their order, with
// fields 1 to 14 of each row as display text (decoded, then passed through
// DisplayStationName).
//
// The menu handlers ExportTxtClick, ExportCsvClick and htm1Click of the main
// window run ExportResults, which goes:
//
//   auto name = ProposedExportFileName(source);       // keep the dialog's name when empty
//   const ExportFormat& f = ExportFormatOf(kind);       // filter, default extension
//   ... show the save dialog; on cancel stop ...
//   ExportOutcome out = ExportToFile(kind, db, results, chosenPathUtf8);
//   kForbiddenName: warning box kForbiddenFileNameMessage, caption kMessageCaption
//   kWriteFailed:   error box with out.error
//
// All GBK texts below go to the GUI through its GBK-to-QString helper.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "timetable/model.h"
#include "timetable/results.h"

namespace tt {

// The export kinds and their module-level codes, compared exactly.
enum class ExportKind { kTxt, kCsv, kHtm };

struct ExportFormat {
  ExportKind kind;
  std::string_view code;               // "Txt", "Csv", "htm"
  std::string_view menuItem;           // object name of the menu item: ExportTxt, ExportCsv, htm1
  std::string_view menuCaption;        // GBK, e.g. 导出为文本文件(.TXT)
  std::string_view filter;             // GBK, description|pattern, e.g. 文本文件|*.txt
  std::string_view filterDescription;  // GBK, the part before the bar
  std::string_view filterPattern;      // the part after the bar, e.g. *.txt (CSV: *.Csv)
  std::string_view defaultExtension;   // with its dot: .txt, .csv, .htm
};

// The three kinds in the order of the export submenu: Txt, Csv, htm.
std::span<const ExportFormat> ExportFormats();
const ExportFormat& ExportFormatOf(ExportKind kind);
// The kind of a code "Txt", "Csv" or "htm" (case counts); nothing otherwise.
std::optional<ExportKind> ExportKindFromCode(std::string_view code);

// The export submenu of the popup menu: 导出查询结果.
inline constexpr std::string_view kExportSubmenuCaption = "\xB5\xBC\xB3\xF6\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";

// The save dialog as designed, before an export sets its filter and
// extension: 文本文件|*.txt and .txt; options: overwrite prompt, hide
// read-only, enable sizing.
inline constexpr std::string_view kSaveDialogInitialFilter = "\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE|*.txt";
inline constexpr std::string_view kSaveDialogInitialExtension = ".txt";

// Caption of every information and warning box: 信息提示.
inline constexpr std::string_view kMessageCaption = "\xD0\xC5\xCF\xA2\xCC\xE1\xCA\xBE";

// Warning when the chosen file name holds a forbidden character (shown with
// the warning icon): 文件名中不能有含有\/:*?"<>|字符。
inline constexpr std::string_view kForbiddenFileNameMessage =
    "\xCE\xC4\xBC\xFE\xC3\xFB\xD6\xD0\xB2\xBB\xC4\xDC\xD3\xD0\xBA\xAC\xD3\xD0"
    "\\/:*?\"<>|"
    "\xD7\xD6\xB7\xFB\xA1\xA3";

// The characters a file name may not hold, in the order they are tested.
inline constexpr std::string_view kForbiddenFileNameChars = "\\/:*?\"<>|";

// True when the popup menu's export submenu and print item are enabled:
// row 0 of the current rows is in use.
bool ResultPresent(const ResultSet& results);

// What the direction button between the two station boxes shows.
enum class ExportDirection {
  kForward,   // "→": departure box first
  kBackward,  // "←": arrival box first
  kOther,     // any other caption: no name proposed
};

// The query panel as the file-name proposal reads it. The texts are used as
// given and joined with "-", so they may be GBK or UTF-8; the proposal comes
// back in the same encoding.
struct ExportNameSource {
  // The query mode chosen: station to station, train number or station.
  bool betweenStations = false;
  bool trainNumber = false;
  bool station = false;
  // The direction button's arrow.
  ExportDirection direction = ExportDirection::kOther;
  // The texts of the from-station, to-station, train-number and station boxes.
  std::string_view fromBox;
  std::string_view toBox;
  std::string_view trainNumberBox;
  std::string_view stationBox;
};

// The file name to put into the save dialog, or nothing when the dialog keeps
// the name it last had. The modes are tested in the order station-to-station,
// train number, station; the first one checked decides.
std::optional<std::string> ProposedExportFileName(const ExportNameSource& source);

// The file-name part of a path: everything after the last path separator
// ('/'; on Windows also '\\' and the drive colon).
std::string_view FileNamePart(std::string_view path);

// True when the file-name part of `path` holds one of kForbiddenFileNameChars.
// Give the path as UTF-8 (as the file dialog returns it): in GBK the second
// byte of a Chinese character may equal '\\' or '|'.
bool HasForbiddenFileNameChar(std::string_view path);

// Fields 1 to 14 of a row as the export writes them: each decoded from
// stored form, then passed through the timetable's DisplayStationName.
std::array<std::string, 14> ExportFields(const TimetableDb& db, const ResultRow& row);

// The complete file of each kind for the current rows 0 to resultCount - 1
// (a count outside 0 .. rows.size() is clamped). With no rows, the file holds
// only its banner and heading. `db` is the timetable the rows came from: it
// knows which internal station names it uses.
std::string TextExport(const TimetableDb& db, const ResultSet& results);
std::string CsvExport(const TimetableDb& db, const ResultSet& results);
std::string HtmlExport(const TimetableDb& db, const ResultSet& results);
std::string ExportBytes(ExportKind kind, const TimetableDb& db, const ResultSet& results);

// Minimal HTML escaping of a text put between tags: & < > " and ' become
// entities. GBK is safe to scan byte by byte here: no second byte of a
// double-byte character is below 0x40.
std::string HtmlEscape(std::string_view text);

// One CSV field: between double quotes, an inner double quote doubled.
std::string CsvField(std::string_view text);

struct ExportOutcome {
  enum class Status {
    kWritten,        // the file holds the export
    kForbiddenName,  // nothing written; show kForbiddenFileNameMessage
    kWriteFailed,    // nothing changed on disk; show `error`
  };
  Status status = Status::kWritten;
  std::string error;    // UTF-8, for kWriteFailed
  int errorNumber = 0;  // kWriteFailed: the system's error number (errno), 0 when unknown
};

// Steps 4 and 5 of an export after the user chose `pathUtf8` in the save
// dialog: the file-name check, then the file written with WriteFileReplacing.
// The path is used as given: no shell, no expansion, no extension added.
ExportOutcome ExportToFile(ExportKind kind, const TimetableDb& db, const ResultSet& results,
                           std::string_view pathUtf8);

}  // namespace tt
