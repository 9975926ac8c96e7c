#include "gbk.h"

#include <cerrno>
#include <iconv.h>

namespace tt {
namespace {

std::size_t CharLengthAt(const char* s, std::size_t left) {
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
        skip = CharLengthAt(src, srcLeft);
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

namespace tt {

std::size_t Utf8CharLength(std::string_view s) { return CharLengthAt(s.data(), s.size()); }

std::string QuoteForMessage(std::string_view utf8, std::size_t maxChars) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (chars == maxChars) {
      out += "\xE2\x80\xA6";  // …
      break;
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = Utf8CharLength(utf8.substr(i));
    // C1 control characters are U+0080 to U+009F: C2 80 to C2 9F.
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (n == 0 || c < 0x20 || c == 0x7F || c1) {
      const std::size_t bytes = n == 0 ? 1 : n;
      for (std::size_t k = 0; k < bytes; ++k) {
        const auto b = static_cast<unsigned char>(utf8[i + k]);
        switch (b) {
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
      }
      i += bytes;
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out.append(utf8.data() + i, n);
      i += n;
    }
    ++chars;
  }
  out += '"';
  return out;
}

std::string QuoteGbkForMessage(std::string_view gbk, std::size_t maxChars) {
  // At most two bytes a character: a prefix of 2 * maxChars + 4 bytes holds
  // more characters than are shown whenever the text goes on after it.
  return QuoteForMessage(GbkToUtf8(gbk.substr(0, GbkPrefixLength(gbk, 2 * maxChars + 4))), maxChars);
}

}  // namespace tt
