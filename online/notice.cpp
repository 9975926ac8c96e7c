/*
 * Decides from two page field values, "msg" and "ver", whether to open a notice and whether to
 * show a badge, and remembers which notices the user has closed. Each value is split into four
 * lines by SplitNoticeValue. CheckNoticeFields opens at most one notice while NoticeState.open is
 * set. CloseNotice later stores the ids shown, so the same ids do not reopen.
 */
#include "notice.h"

#include "online/urls.h"
#include "timetable/records.h"

namespace tt {
namespace {

// The first `n` characters of UTF-8 text (a character is a lead byte and its
// continuation bytes).
std::string_view FirstCharacters(std::string_view s, std::size_t n) {
  std::size_t at = 0, count = 0;
  while (at < s.size()) {
    // Continuation bytes (10xxxxxx) are skipped: "1234abc" with n 4 stops at 'a' and gives "1234";
    // a three-byte character counts once.
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) {
      if (count == n) break;
      ++count;
    }
    ++at;
  }
  return s.substr(0, at);
}

bool IsWholeNumber(std::string_view s) {
  // One leading sign is allowed: "+123" is whole, "+" and "" are not.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool PageTitleAccepted(std::string_view titleUtf8) {
  const std::string_view t = TrimBlanks(titleUtf8);
  if (t.empty()) return false;
  return IsWholeNumber(FirstCharacters(t, 4));
}

std::vector<std::string> SplitNoticeValue(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    // "<|>" counts as a line break, so "a<|>b\r\nc" gives "a", "b" and "c".
    if (value.substr(i, 3) == "<|>") {
      text += '\n';
      i += 3;
    } else {
      text += value[i++];
    }
  }
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at < text.size()) {
    // \r\n, a lone \r or a lone \n each end one item; "a\n\nb" gives "a", "", "b", while a
    // trailing break adds no empty item and an empty value gives none.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    items.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return items;
}

bool BadgeShown(std::string_view timetableVersion, std::string_view messageId) {
  // A plain string comparison: version "5.2" becomes "5.2.1", so the id "5.2.3" shows the badge
  // and "5.2.1" does not.
  return std::string(timetableVersion) + ".1" < messageId;
}

NoticeOutcome CheckNoticeFields(NoticeState& state, std::string_view timetableVersion,
                                const std::optional<std::string>& msgValue,
                                const std::optional<std::string>& verValue) {
  NoticeOutcome out;
  if (!msgValue || !verValue) return out;
  const std::vector<std::string> msg = SplitNoticeValue(*msgValue);
  const std::vector<std::string> ver = SplitNoticeValue(*verValue);
  // Without exactly four items in "msg", neither notice nor badge is given, even when "ver" is
  // well formed.
  if (msg.size() != 4) return out;

  if (!state.open && msg[0] == "VtMsg" && msg[1] != state.storedMsg) {
    state.shownMsg = msg[1];
    state.open = true;
    out.notice = Notice{msg[2], msg[3]};
  }
  // Set whether or not a notice opened.
  out.badge = BadgeShown(timetableVersion, msg[1]);

  if (ver.size() != 4) return out;
  // The open check also sees a message notice opened just above, so the message notice wins in one
  // call; an empty title suppresses the version notice.
  if (!state.open && ver[0] == "VtVer" && ver[1] != state.storedVer && !TrimBlanks(ver[2]).empty()) {
    state.shownMsg = msg[1];
    state.shownVer = ver[1];
    state.open = true;
    out.notice = Notice{ver[2], ver[3]};
  }
  return out;
}

void CloseNotice(NoticeState& state) {
  // Stores only what was shown, so a notice closed by the user reopens only when its id changes.
  state.storedMsg = state.shownMsg;
  state.storedVer = state.shownVer;
  state.open = false;
}

NoticeLink ClassifyNoticeLink(std::string_view link) {
  const std::string_view t = TrimBlanks(link);
  // The marker is compared after trimming blanks and is case-sensitive.
  if (t == "VTUP") return NoticeLink::kUpdateWindow;
  return IsWebAddress(t) ? NoticeLink::kWebAddress : NoticeLink::kIgnored;
}

bool IsVendorPage(std::string_view pageUrl, const OnlineHosts& hosts) { return SameOrigin(pageUrl, hosts.vendor); }

}  // namespace tt
