// Per-user settings: a handful of string values under one key, read once when
// the main window shows and written at once when a choice changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/urls.h"

// The storage behind the settings; tests substitute their own.
class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // GBK text of a value, or nothing when it does not exist.
  virtual std::optional<std::string> Read(std::string_view name) = 0;
  // Throws on failure; callers decide whether a failure matters.
  virtual void Write(std::string_view name, std::string_view gbk) = 0;
};

// QSettings under the organisation key "WEXUR_YP": the registry key
// HKCU\SOFTWARE\WEXUR_YP on Windows, an INI file in the user's configuration
// folder elsewhere. Values are stored as text.
class QSettingsBackend final : public SettingsBackend {
 public:
  std::optional<std::string> Read(std::string_view name) override;
  void Write(std::string_view name, std::string_view gbk) override;
};

inline constexpr std::size_t kSettingCutBytes = 300;

// The in-memory copies the main window works with.
struct MainSettings {
  std::string click = "0";
  std::string softKeyboard = "0";
  std::string msg = "0";
  std::string ver = "0";
  std::string stationPairHistory;  // "ZZ": from and to stations, pairs
  std::string trainNumberHistory;  // "CC"
  std::string stationHistory;      // "CZ"
};

// Reads "Click", "SoftKeyboard", "Msg", "Ver", "ZZ", "CC", "CZ" in this order;
// missing values take their defaults.
MainSettings LoadMainSettings(SettingsBackend& store);

// The servers the program talks to, from the settings "TicketingHost" (the
// ticketing service) and "VendorHost" (the vendor's pages, notices and
// update), which point the program at another host, for tests: "http://" or
// "https://", a host and an optional port (HostFromSetting). A missing,
// empty or invalid value leaves the host as it is.
void ReadHostSettings(SettingsBackend& store, tt::OnlineHosts& hosts);

// Writes a value cut to its first 300 bytes (never inside a two-byte
// character); failures are ignored.
void WriteSetting(SettingsBackend& store, std::string_view name, std::string_view gbk);

// The blank-separated words of a history text.
std::vector<std::string_view> HistoryWords(std::string_view text);

// History texts: the new entry, a blank and the old text, trimmed. An
// entry is `wordsPerEntry` blank-separated words (2 for a station pair);
// an old entry of the same words, in any order, goes: a query asked again
// moves to the front rather than filling the history with copies.
std::string PrependHistory(std::string_view entry, std::string_view old, std::size_t wordsPerEntry = 1);
