// Feeds arbitrary bytes to the readers of the vendor's notices and to the
// checks of the addresses the program opens or trusts, and checks what each
// promises about its result. The input is split at its first two NUL bytes
// into a message value, a version value and the rest (links, addresses).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/notice.h"
#include "online/urls.h"

namespace {

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void Fields(std::string_view msg, std::string_view ver) {
  for (const std::string& item : tt::SplitNoticeValue(msg))
    if (HasLineBreak(item)) __builtin_trap();
  tt::NoticeState state;
  const tt::NoticeOutcome first = tt::CheckNoticeFields(state, "2014.09.01", std::string(msg), std::string(ver));
  if (first.notice.has_value() != state.open) __builtin_trap();
  // While a notice is open, no second one opens.
  if (state.open && tt::CheckNoticeFields(state, "2014.09.01", std::string(msg), std::string(ver)).notice)
    __builtin_trap();
  tt::CloseNotice(state);
  if (state.open) __builtin_trap();
  // Closing stores what was shown: after at most one more notice (the
  // page's version notice after its message) the same page raises nothing.
  if (tt::CheckNoticeFields(state, "2014.09.01", std::string(msg), std::string(ver)).notice) tt::CloseNotice(state);
  if (tt::CheckNoticeFields(state, "2014.09.01", std::string(msg), std::string(ver)).notice) __builtin_trap();
}

void Links(std::string_view link) {
  const tt::NoticeLink kind = tt::ClassifyNoticeLink(link);
  if (kind == tt::NoticeLink::kWebAddress && !tt::OpenerAddress(link)) __builtin_trap();
  tt::PageTitleAccepted(link);

  if (const std::optional<std::string> opened = tt::OpenerAddress(link)) {
    if (!tt::IsWebAddress(*opened)) __builtin_trap();
    for (char c : *opened)
      if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
    if (tt::OpenerAddress(*opened) != opened) __builtin_trap();  // encoding twice changes nothing
  }

  tt::OnlineHosts hosts;
  hosts.vendor = "https://www.wexur.org";
  if (tt::IsVendorPage(link, hosts) && !tt::SameOrigin(link, link)) __builtin_trap();
  if (tt::SameOrigin(link, hosts.vendor) != tt::SameOrigin(hosts.vendor, link)) __builtin_trap();
  if (tt::IsWebAddress(link, true) && !tt::IsWebAddress(link)) __builtin_trap();

  const std::string encoded = tt::UrlEncode(link);
  for (char c : encoded) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::string_view("*@._-$!'()+%").find(c) != std::string_view::npos;
    if (!plain) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t first = bytes.find('\0');
  const std::size_t second = first == std::string_view::npos ? first : bytes.find('\0', first + 1);
  const std::string_view msg = bytes.substr(0, first);
  const std::string_view ver =
      first == std::string_view::npos ? std::string_view() : bytes.substr(first + 1, second - first - 1);
  const std::string_view rest = second == std::string_view::npos ? bytes : bytes.substr(second + 1);
  Fields(msg, ver);
  Links(rest);
  return 0;
}
