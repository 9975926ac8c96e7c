#include "gbk.h"

#include <cerrno>
#include <iconv.h>

namespace tt {
namespace {

// Length of the well-formed UTF-8 character at the start of `s`, or 0 when
// the bytes there are not one.
std::size_t Utf8CharLength(const char* s, std::size_t left) {
  const auto b = [s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (left == 0) return 0;
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n > left) return 0;
  if (b(1) < lo || b(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xBF) return 0;
  return n;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; on an invalid or unconvertible sequence either stops
  // (returns false) or, when `replacement` is given, writes it and skips
  // `skipOnError` bytes of input.
  bool Run(std::string_view in, std::string& out, const char* replacement, std::size_t skipOnError) {
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    bool ok = true;
    char buf[4096];
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      ok = false;
      if (!replacement) return false;
      out += replacement;
      std::size_t skip = skipOnError < srcLeft ? skipOnError : srcLeft;
      if (skipOnError > 1) {
        // A character the target cannot hold is skipped whole; a byte that
        // does not begin a well-formed UTF-8 character is skipped alone, so
        // that the text after it (a closing quote, say) survives.
        skip = Utf8CharLength(src, srcLeft);
        if (skip == 0) skip = 1;
      }
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return ok;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  thread_local Converter conv("UTF-8", "GBK");
  std::string out;
  conv.Run(gbk, out, "\xEF\xBF\xBD", 1);
  return out;
}

bool Utf8ToGbk(std::string_view utf8, std::string& out) {
  thread_local Converter conv("GBK", "UTF-8");
  return conv.Run(utf8, out, nullptr, 0);
}

std::string Utf8ToGbkLossy(std::string_view utf8) {
  thread_local Converter conv("GBK", "UTF-8");
  std::string out;
  conv.Run(utf8, out, "?", 4);
  return out;
}

std::size_t GbkPrefixLength(std::string_view gbk, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < gbk.size()) {
    std::size_t w = static_cast<unsigned char>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
    if (i + w > maxBytes) break;
    i += w;
  }
  return i;
}

}  // namespace tt
