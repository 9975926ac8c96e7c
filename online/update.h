// The online update without a window: the check's address, the reading of
// the vendor's answer and the progress shown while a package downloads. The
// packages themselves (a new program, a fresh timetable) come under the
// vendor's signed statement: package.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/fetch.h"
#include "online/signature.h"
#include "online/urls.h"

namespace tt {

// ---------------------------------------------------------------- request keys

// A request key in the registry form of a GUID: 38 characters, braces and
// upper-case hexadecimal, "{0123ABCD-0123-0123-0123-0123456789AB}".
std::string GuidText(const std::array<unsigned char, 16>& bytes);
// A new random one.
std::string NewGuidText();

// ---------------------------------------------------------------- the check

// The update check: "/update_p.asp?V=" + timetable version + "&n=" + request
// key, both percent-encoded (UrlEncode).
std::string UpdateCheckUrl(const OnlineHosts& hosts, std::string_view timetableVersion, std::string_view guid);

// The vendor's download page shown in the update channel; `mmss` is the
// current month and second, two digits each.
std::string DownloadPageUrl(const OnlineHosts& hosts, std::string_view mmss);

// What the vendor's answer asks for. The answer is GBK text; its first line,
// trimmed of blanks and control characters at both ends, decides:
// - "info" + text: show the text;
// - "http" + the rest of an address: download that address as the new
//   program;
// - anything else, an empty answer included: nothing.
// Any later line of the form "timetable " + an http or https address names a
// fresh timetable package (the first such line counts). It is read whatever
// the first line says.
struct UpdateAnswer {
  enum class Kind { kNothing, kInfo, kProgram };
  Kind kind = Kind::kNothing;
  std::string firstLine;     // the trimmed first line (the answer text)
  std::string info;          // kInfo: the text after "info"
  std::string programUrl;    // kProgram: the first line as it is
  std::string timetableUrl;  // empty when no timetable is offered
};
UpdateAnswer ReadUpdateAnswer(std::string_view body);

// `address` with the request key added as a percent-encoded query value:
// after "?" when the address has no query yet, else after "&".
std::string WithRequestKey(std::string_view address, std::string_view guid);

// ---------------------------------------------------------------- progress

// The progress bar while a package downloads: its maximum is the total and
// its position the bytes so far, except that a finished transfer of more
// than 100 bytes stands 100 short of the end until the package is checked.
struct ProgressBarState {
  std::uint64_t maximum = 0;
  std::uint64_t position = 0;
};
ProgressBarState UpdateProgressBar(std::uint64_t now, std::uint64_t total);

}  // namespace tt
