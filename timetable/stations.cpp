#include "stations.h"

#include <utility>

#include "model.h"

namespace tt {
namespace {

// Internal name (in stop lists) and the name shown for it, GBK.
constexpr StationNamePair kNamePairs[] = {
    {"\xCE\xE4\xBA\xBA\xCE\xF7", "\xBA\xBA\xBF\xDA"},                  // 武汉西 / 汉口
    {"\xCE\xE4\xBA\xBA\xC4\xCF", "\xCE\xE4\xB2\xFD"},                  // 武汉南 / 武昌
    {"\xC2\xE5\xD1\xF4\xC4\xCF", "\xC2\xE5\xD1\xF4\xC1\xFA\xC3\xC5"},  // 洛阳南 / 洛阳龙门
    {"\xC9\xCF\xBA\xA3\xB6\xAB", "\xC9\xCF\xBA\xA3\xBA\xE7\xC7\xC5"},  // 上海东 / 上海虹桥
    {"\xCB\xD5\xD6\xDD\xCE\xF7", "\xCB\xD5\xD6\xDD\xD0\xC2\xC7\xF8"},  // 苏州西 / 苏州新区
    {"\xCB\xD5\xD6\xDD\xB6\xAB", "\xCB\xD5\xD6\xDD\xD4\xB0\xC7\xF8"},  // 苏州东 / 苏州园区
    {"\xCE\xDE\xCE\xFD\xC4\xCF", "\xCE\xDE\xCE\xFD\xD0\xC2\xC7\xF8"},  // 无锡南 / 无锡新区
    {"\xCC\xA9\xC9\xBD\xCE\xF7", "\xCC\xA9\xB0\xB2"},                  // 泰山西 / 泰安
    {"\xCF\xC3\xC3\xC5\xCE\xF7", "\xCF\xC3\xC3\xC5\xB8\xDF\xC6\xE9"},  // 厦门西 / 厦门高崎
    {"\xCF\xCC\xD1\xF4\xCE\xF7", "\xCF\xCC\xD1\xF4\xC7\xD8\xB6\xBC"},  // 咸阳西 / 咸阳秦都
    {"\xC6\xBD\xD2\xA3\xB6\xAB", "\xC6\xBD\xD2\xA3\xB9\xC5\xB3\xC7"},  // 平遥东 / 平遥古城
};

}  // namespace

std::span<const StationNamePair> StationNamePairs() { return kNamePairs; }

std::string DisplayStationName(std::string_view name) {
  for (const auto& p : kNamePairs)
    if (p.internal == name) return std::string(p.display);
  return std::string(name);
}

std::string InternalStationName(std::string_view name) {
  for (const auto& p : kNamePairs)
    if (p.display == name) return std::string(p.internal);
  return std::string(name);
}

StationResolver::StationResolver(std::string_view station, bool storedForm)
    : plain_(station), key_(station), blank_(' ') {
  for (std::size_t c = 0; c < suffix_.size(); ++c) suffix_[c] = std::string(kCompassSuffixes[c]);
  if (storedForm) {
    EncodeStoredInPlace(key_);
    for (auto& s : suffix_) EncodeStoredInPlace(s);
    blank_ = EncodeStoredText(" ")[0];
  }
}

// The search runs over the virtual text P = blank + stops + blank. The key
// blank + S + blank occurs in P at 0-based offset q exactly when S occurs in
// `stops` at q with a blank (or the start) before it and a blank (or the end)
// after it; blank + S + suffix likewise with the suffix after it. So one scan
// over the occurrences of S at token starts finds the exact form and all four
// compass forms, at P positions q + 1.
StationResolver::Hit StationResolver::Find(std::string_view stops) const {
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t firstSuffix[4] = {npos, npos, npos, npos};
  const std::size_t n = key_.size();
  std::size_t from = 0;
  for (;;) {
    const std::size_t q = FindText(stops, key_, from);
    if (q == npos) break;
    if (q == 0 || stops[q - 1] == blank_) {
      const std::size_t end = q + n;
      if (end == stops.size() || stops[end] == blank_) return {q + 1, 0};
      for (std::size_t c = 0; c < 4; ++c) {
        if (firstSuffix[c] != npos) continue;
        const std::string& sfx = suffix_[c];
        if (stops.size() - end >= sfx.size() && stops.compare(end, sfx.size(), sfx) == 0) firstSuffix[c] = q;
      }
    }
    from = q + 1;
  }
  for (int c = 0; c < 4; ++c)
    if (firstSuffix[c] != npos) return {firstSuffix[c] + 1, c + 1};
  return {};
}

std::string StationResolver::NameOf(int form) const {
  if (form <= 0 || form > 4) return plain_;
  return plain_ + std::string(kCompassSuffixes[static_cast<std::size_t>(form - 1)]);
}

StationOnTrain ResolveStationOnTrain(std::string_view station, std::string_view stops) {
  const StationResolver r(station, /*storedForm=*/false);
  const auto hit = r.Find(stops);
  StationOnTrain out;
  if (hit.position == 0) return out;
  out.position = hit.position;
  out.name = r.NameOf(hit.form);
  return out;
}

}  // namespace tt
