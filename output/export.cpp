/*
 * Turns the shown rows of a result set into text, CSV or HTML file contents and writes them out.
 * Every format takes the same fourteen fields per row from ExportFields and stops at
 * ExportedRowCount rows. Text and CSV share one banner and heading built by TextBanner, while HTML
 * builds its own banner and heading table. ExportToFile checks the file name part, picks the
 * builder through ExportBytes and hands the bytes to WriteFileReplacing.
 */
#include "export.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "file_write.h"
#include "timetable/model.h"
#include "timetable/places.h"
#include "vendor.h"

namespace tt {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// ExportFormatOf falls back to the first entry, text, for a kind not listed. ExportKindFromCode
// needs an exact, case-sensitive match.
constexpr std::array<ExportFormat, 3> kFormats = {{
    {ExportKind::kTxt, "Txt", "ExportTxt",
     "\xB5\xBC\xB3\xF6\xCE\xAA\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE(.TXT)",  // 导出为文本文件(.TXT)
     "\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE|*.txt",                          // 文本文件|*.txt
     "\xCE\xC4\xB1\xBE\xCE\xC4\xBC\xFE", "*.txt", ".txt"},
    {ExportKind::kCsv, "Csv", "ExportCsv",
     "\xB5\xBC\xB3\xF6\xCE\xAA" "EXCEL\xCE\xC4\xBC\xFE(.CSV)",  // 导出为EXCEL文件(.CSV)
     "Excel\xCE\xC4\xBC\xFE|*.Csv",                              // Excel文件|*.Csv
     "Excel\xCE\xC4\xBC\xFE", "*.Csv", ".csv"},
    {ExportKind::kHtm, "htm", "htm1",
     "\xB5\xBC\xB3\xF6\xCE\xAA\xCD\xF8\xD2\xB3\xCE\xC4\xBC\xFE(.HTML)",  // 导出为网页文件(.HTML)
     "\xCD\xF8\xD2\xB3\xCE\xC4\xBC\xFE|*.htm",                          // 网页文件|*.htm
     "\xCD\xF8\xD2\xB3\xCE\xC4\xBC\xFE", "*.htm", ".htm"},
}};

// Pieces of the banner (GBK).
constexpr std::string_view kTopLeft = "\xA8X";      // ╔
constexpr std::string_view kTopRight = "\xA8[";     // ╗
constexpr std::string_view kBottomLeft = "\xA8^";   // ╚
constexpr std::string_view kBottomRight = "\xA8" "a";  // ╝
constexpr std::string_view kDash = "\xA9\xAC";      // ┈
constexpr std::string_view kSide = "\xA9\xAE";      // ┊
constexpr std::string_view kWideBlank = "\xA1\xA1";  // ideographic space
// " Velto时刻表 时刻表软件中的Velto！" between the two sides of banner line 2.
constexpr std::string_view kBannerSlogan =
    " Velto\xCA\xB1\xBF\xCC\xB1\xED \xCA\xB1\xBF\xCC\xB1\xED\xC8\xED\xBC\xFE\xD6\xD0\xB5\xC4Velto\xA3\xA1";

// 车次, 始发站, 终点站, 车辆类型, 发站, 发时, 到站, 到时, 里程, 历时, 硬座, 软座, 硬卧中, 软卧下
constexpr std::array<std::string_view, 14> kHeadings = {
    "\xB3\xB5\xB4\xCE",                  // 车次
    "\xCA\xBC\xB7\xA2\xD5\xBE",          // 始发站
    "\xD6\xD5\xB5\xE3\xD5\xBE",          // 终点站
    "\xB3\xB5\xC1\xBE\xC0\xE0\xD0\xCD",  // 车辆类型
    "\xB7\xA2\xD5\xBE",                  // 发站
    "\xB7\xA2\xCA\xB1",                  // 发时
    "\xB5\xBD\xD5\xBE",                  // 到站
    "\xB5\xBD\xCA\xB1",                  // 到时
    "\xC0\xEF\xB3\xCC",                  // 里程
    "\xC0\xFA\xCA\xB1",                  // 历时
    "\xD3\xB2\xD7\xF9",                  // 硬座
    "\xC8\xED\xD7\xF9",                  // 软座
    "\xD3\xB2\xCE\xD4\xD6\xD0",          // 硬卧中
    "\xC8\xED\xCE\xD4\xCF\xC2",          // 软卧下
};

// Widths of the HTML heading cells, in the order of kHeadings.
constexpr std::array<std::string_view, 14> kHtmlWidths = {"80", "80", "80", "75", "80", "40", "80",
                                                          "40", "40", "40", "40", "40", "50", "40"};

// Zero or a negative count gives an empty string.
std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Every line ends in CR LF, whatever the platform.
void Line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

int ExportedRowCount(const ResultSet& results) {
  const auto table = static_cast<long long>(results.rows.size());
  // Clamping keeps every loop index inside rows: resultCount 50 with 30 rows gives 30, and a
  // negative count gives 0.
  return static_cast<int>(std::clamp<long long>(results.resultCount, 0, table));
}

// The nine lines that open the text and CSV files.
void TextBanner(std::string& out) {
  // Eight banner lines are followed by the heading line, joined with ", " in both formats; its
  // names are not quoted, even in CSV.
  const std::string blanks32(32, ' ');
  const std::string emptyLine = " " + std::string(kSide) + blanks32 + std::string(kSide);
  Line(out, " " + std::string(kTopLeft) + Repeat(kDash, 16) + std::string(kTopRight));
  Line(out, " " + std::string(kSide) + std::string(kBannerSlogan) + std::string(kSide));
  Line(out, emptyLine);
  Line(out, " " + std::string(kSide) + std::string(5, ' ') + std::string(kVendorCompanyName) + std::string(3, ' ') +
                std::string(kSide));
  Line(out, emptyLine);
  Line(out, emptyLine);
  Line(out, " " + std::string(kSide) + std::string(11, ' ') + std::string(kVendorWebAddress) + std::string(8, ' ') +
                std::string(kSide));
  Line(out, " " + std::string(kBottomLeft) + Repeat(kDash, 16) + std::string(kBottomRight));
  std::string heading;
  for (std::size_t c = 0; c < kHeadings.size(); ++c) {
    if (c) heading += ", ";
    heading += kHeadings[c];
  }
  Line(out, heading);
}

std::string TextOrCsv(const TimetableDb& db, const ResultSet& results, bool csv) {
  std::string out;
  const int n = ExportedRowCount(results);
  // A size guess only; the string still grows if rows are longer.
  out.reserve(1024 + static_cast<std::size_t>(n) * 160);
  TextBanner(out);
  for (int r = 0; r < n; ++r) {
    const auto fields = ExportFields(db, results.rows[static_cast<std::size_t>(r)]);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Text fields go in raw between tabs. CSV fields are each quoted by CsvField and separated
      // by commas, and each row ends in CR LF.
      if (csv) {
        if (f) out += ',';
        out += CsvField(fields[f]);
      } else {
        if (f) out += '\t';
        out += fields[f];
      }
    }
    out += kCrLf;
  }
  return out;
}

}  // namespace

std::span<const ExportFormat> ExportFormats() { return kFormats; }

const ExportFormat& ExportFormatOf(ExportKind kind) {
  for (const auto& f : kFormats)
    if (f.kind == kind) return f;
  return kFormats[0];
}

std::optional<ExportKind> ExportKindFromCode(std::string_view code) {
  for (const auto& f : kFormats)
    if (f.code == code) return f.kind;
  return std::nullopt;
}

bool ResultPresent(const ResultSet& results) {
  // Only row 0 is looked at: an empty train field there means nothing to export.
  return !results.rows.empty() && !results.rows[0][kFieldTrain].empty();
}

std::optional<std::string> ProposedExportFileName(const ExportNameSource& source) {
  // Between-stations takes precedence over train number, which takes precedence over station.
  // Example: from "A" to "B" going backward gives "B-A"; the other direction gives no name.
  if (source.betweenStations) {
    switch (source.direction) {
      case ExportDirection::kForward:
        return std::string(source.fromBox) + "-" + std::string(source.toBox);
      case ExportDirection::kBackward:
        return std::string(source.toBox) + "-" + std::string(source.fromBox);
      case ExportDirection::kOther:
        return std::nullopt;
    }
    // Reached only for a direction value outside the three listed.
    return std::nullopt;
  }
  if (source.trainNumber) return std::string(source.trainNumberBox);
  if (source.station) return std::string(source.stationBox);
  return std::nullopt;
}

std::string_view FileNamePart(std::string_view path) {
#ifdef _WIN32
  // On Windows the drive colon and both slashes end the directory part, so "C:\\d\\a?b.txt" gives
  // "a?b.txt".
  constexpr std::string_view kSeparators = "\\/:";
#else
  constexpr std::string_view kSeparators = "/";
#endif
  const std::size_t cut = path.find_last_of(kSeparators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool HasForbiddenFileNameChar(std::string_view path) {
  // Only the last part is tested, so a drive colon or slashes in the directories do not count.
  return FileNamePart(path).find_first_of(kForbiddenFileNameChars) != std::string_view::npos;
}

std::array<std::string, 14> ExportFields(const TimetableDb& db, const ResultRow& row) {
  std::array<std::string, 14> out;
  for (std::size_t f = 0; f < out.size(); ++f)
    out[f] = DisplayStationName(db, DecodeStoredText(row[f + kFieldNumber]));
  return out;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Only the five HTML special characters change; every other byte, high GBK bytes included, is
  // copied.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string CsvField(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Each quote is doubled and the whole field wrapped: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string TextExport(const TimetableDb& db, const ResultSet& results) { return TextOrCsv(db, results, false); }

std::string CsvExport(const TimetableDb& db, const ResultSet& results) { return TextOrCsv(db, results, true); }

std::string HtmlExport(const TimetableDb& db, const ResultSet& results) {
  const int n = ExportedRowCount(results);
  std::string out;
  out.reserve(4096 + static_cast<std::size_t>(n) * 600);

  const std::string side(kSide);
  const std::string sideBreak = side + "<br>";
  // The banner sits in one cell of its own table, each of its lines ending in a side piece and
  // "<br>".
  const std::string emptyLine = side + " " + Repeat(kWideBlank, 15) + " " + sideBreak;

  // Banner, style and heading text are written unescaped; only the row fields go through
  // HtmlEscape.
  Line(out, "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">");
  Line(out, "<title>Velto\xCA\xB1\xBF\xCC\xB1\xED</title><style type=\"text/css\">");  // Velto时刻表
  Line(out,
       "<!--body {background-color: #EFECDD;}td{ font-family:\"\xCB\xCE\xCC\xE5\"; font-size:9pt; "  // 宋体
       "color=#666666;}.style9 {color: #FFFFFF}--></style></head>");
  Line(out, "<body>");
  Line(out, "<table width=\"300\" height=\"100\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">");
  Line(out, "<tr><td><p>" + std::string(kTopLeft) + Repeat(kDash, 16) + std::string(kTopRight) + "<br>");
  Line(out, side + std::string(kBannerSlogan) + sideBreak);
  Line(out, side + " " + Repeat(kWideBlank, 13) + "&nbsp;" + Repeat(kWideBlank, 2) + sideBreak);
  Line(out, side + Repeat(kWideBlank, 3) + std::string(kVendorCompanyName) + "&nbsp; " + sideBreak);
  Line(out, emptyLine);
  Line(out, emptyLine);
  Line(out, side + Repeat(kWideBlank, 5) + "<a href =\"http://" + std::string(kVendorWebAddress) + "\">" +
                std::string(kVendorWebAddress) + "</a>" + Repeat(kWideBlank, 4) + " " + sideBreak);
  Line(out, emptyLine);
  Line(out, std::string(kBottomLeft) + Repeat(kDash, 16) + std::string(kBottomRight) + "</p></td></tr></table>");
  Line(out,
       "<table width=\"760\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"1\" "
       "bgcolor=\"#FF8800\">");
  Line(out, "<tr bgcolor=\"#FFAC75\">");
  for (std::size_t c = 0; c < kHeadings.size(); ++c) {
    // Widths come from kHtmlWidths at the same index; only the first cell sets the row height of
    // 26.
    std::string cell = "<td width=\"" + std::string(kHtmlWidths[c]) + "\"";
    if (c == 0) cell += " height=\"26\"";
    cell += "><div align=\"center\" class=\"style9\">" + std::string(kHeadings[c]) + "</div></td>";
    Line(out, cell);
  }
  Line(out, "</tr>");

  for (int r = 0; r < n; ++r) {
    const auto fields = ExportFields(db, results.rows[static_cast<std::size_t>(r)]);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Each field is written on its own line: the first opens the row and the last closes it, so
      // a row of fourteen fields spans fourteen lines.
      if (f == 0)
        out += "<tr bgcolor=\"#FFFFFF\"><td height=\"26\"><div align=\"center\">";
      else
        out += "<td><div align=\"center\">";
      out += HtmlEscape(fields[f]);
      out += f + 1 == fields.size() ? "</div></td></tr>" : "</div></td>";
      out += kCrLf;
    }
  }
  Line(out, "</table></body></html>");
  return out;
}

std::string ExportBytes(ExportKind kind, const TimetableDb& db, const ResultSet& results) {
  switch (kind) {
    case ExportKind::kTxt: return TextExport(db, results);
    case ExportKind::kCsv: return CsvExport(db, results);
    case ExportKind::kHtm: return HtmlExport(db, results);
  }
  // Reached only for a kind outside the enumeration, giving empty contents.
  return {};
}

ExportOutcome ExportToFile(ExportKind kind, const TimetableDb& db, const ResultSet& results,
                           std::string_view pathUtf8) {
  // A forbidden character stops the export before any file is touched.
  if (HasForbiddenFileNameChar(pathUtf8)) return {ExportOutcome::Status::kForbiddenName, {}, 0};
  // The UTF-8 bytes are copied into a u8string so the path is read as UTF-8 on every platform.
  const std::filesystem::path path(std::u8string(pathUtf8.begin(), pathUtf8.end()));
  FileWriteResult written = WriteFileReplacing(path, ExportBytes(kind, db, results));
  // The write error text and number are passed back for the caller to report.
  if (!written.ok) return {ExportOutcome::Status::kWriteFailed, std::move(written.error), written.errorNumber};
  return {ExportOutcome::Status::kWritten, {}, 0};
}

}  // namespace tt
