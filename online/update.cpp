/*
 * Builds the update check and download page addresses, makes random request keys, reads the
 * vendor's answer and sets the download progress bar. ReadUpdateAnswer walks the answer with
 * ForEachLine: the first line decides the kind, and later lines are searched for a timetable
 * address.
 */
#include "update.h"

#include <cstdio>
#include <random>

#include "timetable/records.h"

namespace tt {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The lines of a text; CR LF, CR and LF all end a line.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (!f(text.substr(at, end - at))) return;
    at = end;
    // A CR followed by an LF is skipped as one break, so "a\r\nb" gives "a" and "b". A final break
    // adds no empty line, and an empty text gives no call at all.
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
}

constexpr std::string_view kTimetableKey = "timetable ";

}  // namespace

std::string GuidText(const std::array<unsigned char, 16>& b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(buf, 38);
}

std::string NewGuidText() {
  std::random_device rd;
  std::array<unsigned char, 16> bytes{};
  // Only the low byte of each random_device draw is kept. The next two lines then make the third
  // group begin with 4 and the fourth with 8, 9, A or B.
  for (auto& b : bytes) b = static_cast<unsigned char>(rd() & 0xFF);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  return GuidText(bytes);
}

std::string UpdateCheckUrl(const OnlineHosts& hosts, std::string_view timetableVersion, std::string_view guid) {
  return hosts.vendor + "/update_p.asp?V=" + UrlEncode(timetableVersion) + "&n=" + UrlEncode(guid);
}

std::string DownloadPageUrl(const OnlineHosts& hosts, std::string_view mmss) {
  return hosts.vendor + "/channel/xiazai_p.asp?time=" + UrlEncode(mmss);
}

UpdateAnswer ReadUpdateAnswer(std::string_view body) {
  UpdateAnswer a;
  bool first = true;
  ForEachLine(body, [&](std::string_view line) {
    if (first) {
      first = false;
      a.firstLine = std::string(TrimBlanks(line));
      return true;
    }
    const std::string_view t = TrimBlanks(line);
    if (StartsWith(t, kTimetableKey)) {
      const std::string_view address = TrimBlanks(t.substr(kTimetableKey.size()));
      if (IsWebAddress(address)) {
        a.timetableUrl = std::string(address);
        // Returning false stops the walk, so the first valid timetable line wins.
        return false;
      }
    }
    return true;
  });
  const std::string_view head = std::string_view(a.firstLine).substr(0, 4);
  if (head == "info") {
    a.kind = UpdateAnswer::Kind::kInfo;
    a.info = a.firstLine.substr(4);
  } else if (head == "http") {
    a.kind = UpdateAnswer::Kind::kProgram;
    a.programUrl = a.firstLine;
  }
  return a;
}

std::string WithRequestKey(std::string_view address, std::string_view guid) {
  std::string out(address);
  // The key goes in as a bare value with no name: "a.asp" becomes "a.asp?%7b...%7d".
  out += address.find('?') == std::string_view::npos ? '?' : '&';
  out += UrlEncode(guid);
  return out;
}

ProgressBarState UpdateProgressBar(std::uint64_t now, std::uint64_t total) {
  ProgressBarState s{total, now};
  // A finished 5000-byte transfer shows 4900 of 5000; one of 100 bytes or fewer shows full.
  if (now == total && total > 100) s.position = total - 100;
  return s;
}

}  // namespace tt
