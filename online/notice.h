// The vendor's notices: the two hidden fields of its pages ("VtMsg" and
// "VtVer"), the rules that decide when a message or a version announcement
// pops up and when the "new" badge shows, the page-title rule of the browser
// panes, and which notice links may be opened at all.
//
// Texts are compared byte by byte; the window passes GBK (the field values,
// the stored settings) and gets GBK back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/urls.h"

namespace tt {

// The page-title rule of the browser panes: the title (UTF-8), trimmed of
// blanks, is not empty and its first four characters (fewer when it is
// shorter) form a whole number: an optional sign and at least one decimal
// digit, nothing else. "2007.07.02" passes; "", "abc", "20a7" do not.
bool PageTitleAccepted(std::string_view titleUtf8);

// A field value split into its items: every "<|>" becomes a line break and
// the value is taken line by line (CR LF, CR and LF end a line; a break at
// the very end starts no further line). "" gives no item.
std::vector<std::string> SplitNoticeValue(std::string_view value);

// The badge rule: the timetable version with ".1" appended is smaller than
// the message identifier (byte by byte, a proper prefix counting as smaller).
bool BadgeShown(std::string_view timetableVersion, std::string_view messageId);

// What is remembered about notices: the stored "Msg" and "Ver" (the last
// notice closed), the identifiers shown in this run, and whether a notice
// window is open now.
struct NoticeState {
  std::string storedMsg = "0";
  std::string storedVer = "0";
  std::string shownMsg;
  std::string shownVer;
  bool open = false;
};

struct Notice {
  std::string text;  // shown to the user
  std::string link;  // opened on a click (see ClassifyNoticeLink)
};

struct NoticeOutcome {
  std::optional<bool> badge;     // set when the badge is to be shown (true) or hidden
  std::optional<Notice> notice;  // a notice window to open
};

// The check run on a completed page whose title passed the rule, with the
// values of its two fields (nothing for a missing element): a message the
// user has not closed yet, else a version announcement, opens a notice when
// none is open; the badge follows the message identifier. A missing field
// or a message value of other than four items changes nothing; a version
// value of other than four items only keeps the version notice away.
// Updates `state` (shown identifiers, open flag) when a notice opens.
NoticeOutcome CheckNoticeFields(NoticeState& state, std::string_view timetableVersion,
                                const std::optional<std::string>& msgValue,
                                const std::optional<std::string>& verValue);

// Closing the notice window: the identifiers shown become the stored ones
// (the caller writes them as "Msg" and "Ver") and no notice is open.
void CloseNotice(NoticeState& state);

// What a click on a notice does with its link: only an http or https
// address goes to the user's browser, the word "VTUP" opens the update
// window, and anything else (a file, a program, another scheme, blanks or
// control characters inside) is ignored.
enum class NoticeLink { kIgnored, kWebAddress, kUpdateWindow };
NoticeLink ClassifyNoticeLink(std::string_view link);

// Whether a page loaded from `pageUrl` is one of the vendor's own: the same
// origin (scheme, host and port) as hosts.vendor. Notices are read only
// from such pages; a page of another site that carries a number as its
// title (an advertisement, a followed link, a local file) raises none.
bool IsVendorPage(std::string_view pageUrl, const OnlineHosts& hosts);

}  // namespace tt
