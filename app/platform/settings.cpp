/*
 * Keeps per-user string settings behind a SettingsBackend. The program handles values as GBK
 * bytes, and QSettingsBackend stores them as QString text. LoadMainSettings and ReadHostSettings
 * fill in-memory copies, and WriteSetting cuts and stores one value. HistoryWords and
 * PrependHistory maintain blank-separated history texts.
 */
#include "platform/settings.h"

#include <QSettings>
#include <QString>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/text_codec.h"
#include "timetable/gbk.h"

namespace {

QString Key(std::string_view name) { return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())); }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string_view> HistoryWords(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // A missing blank gives npos, which min turns into text.size(), so the last word ends at the
    // text's end. Blank runs give no empty words, since j == i is skipped: "a  b" gives "a" and
    // "b".
    const std::size_t j = std::min(text.find(' ', i), text.size());
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::optional<std::string> QSettingsBackend::Read(std::string_view name) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("WEXUR_YP"));
  QVariant v = s.value(Key(name));
  if (!v.isValid()) return std::nullopt;
  // The exception is not caught here. ReadHostSettings skips such a value, while LoadMainSettings
  // lets the exception through to its caller.
  if (v.typeId() != QMetaType::QString) throw std::runtime_error("setting is not a string");
  return ToGbk(v.toString());
}

void QSettingsBackend::Write(std::string_view name, std::string_view gbk) {
  QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("WEXUR_YP"));
  s.setValue(Key(name), FromGbk(gbk));
  // sync flushes the value so that status can report a failed write.
  s.sync();
  if (s.status() != QSettings::NoError) throw std::runtime_error("settings could not be written");
}

MainSettings LoadMainSettings(SettingsBackend& store) {
  MainSettings m;
  auto read = [&](const char* name, std::string& into) {
    // A missing value keeps the field's default.
    if (auto v = store.Read(name)) into = *v;
  };
  read("Click", m.click);
  read("SoftKeyboard", m.softKeyboard);
  read("Msg", m.msg);
  read("Ver", m.ver);
  read("ZZ", m.stationPairHistory);
  read("CC", m.trainNumberHistory);
  read("CZ", m.stationHistory);
  return m;
}

void ReadHostSettings(SettingsBackend& store, tt::OnlineHosts& hosts) {
  for (auto [name, host] : {std::pair{"TicketingHost", &hosts.ticketing}, std::pair{"VendorHost", &hosts.vendor}}) {
    std::optional<std::string> value;
    try {
      value = store.Read(name);
    } catch (...) {
      continue;  // a value of another type is no host
    }
    if (!value) continue;
    // The host changes only when HostFromSetting accepts the value.
    if (const std::optional<std::string> given = tt::HostFromSetting(*value, *host)) *host = *given;
  }
}

void WriteSetting(SettingsBackend& store, std::string_view name, std::string_view gbk) {
  // The cut length comes from GbkPrefixLength with 300 as its bound.
  if (gbk.size() > kSettingCutBytes) gbk = gbk.substr(0, tt::GbkPrefixLength(gbk, kSettingCutBytes));
  try {
    store.Write(name, gbk);
  } catch (...) {
    // The history is a convenience; a failed write loses nothing else.
  }
}

std::string PrependHistory(std::string_view entry, std::string_view old, std::size_t wordsPerEntry) {
  if (wordsPerEntry == 0) wordsPerEntry = 1;
  std::vector<std::string_view> fresh = HistoryWords(entry);
  // Sorted, so an old entry matches whatever the order of its words.
  std::sort(fresh.begin(), fresh.end());
  const std::vector<std::string_view> words = HistoryWords(old);
  std::string s(TrimBlanks(entry));
  for (std::size_t i = 0; i < words.size(); i += wordsPerEntry) {
    // The last group may be short: 5 old words in pairs leave a final one-word group.
    const std::size_t n = std::min(wordsPerEntry, words.size() - i);
    std::vector<std::string_view> item(words.begin() + static_cast<std::ptrdiff_t>(i),
                                       words.begin() + static_cast<std::ptrdiff_t>(i + n));
    std::vector<std::string_view> sorted = item;
    std::sort(sorted.begin(), sorted.end());
    // For example, entry "北京 上海" with old text "上海 北京 天津 广州" and pairs: the first pair sorts equal
    // and is dropped, giving "北京 上海 天津 广州".
    if (sorted == fresh) continue;
    for (std::string_view w : item) {
      // A blank goes only between words, so an empty entry leaves no leading blank.
      if (!s.empty()) s += ' ';
      s += w;
    }
  }
  return s;
}
