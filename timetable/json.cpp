/*
 * Parses JSON text into JsonValue trees with a recursive-descent JsonParser that moves one byte
 * offset through the input. Document skips a UTF-8 byte order mark, parses one value and rejects
 * anything other than whitespace after it. Value dispatches on the first byte and recurses for
 * containers, up to a depth limit. Strings are decoded to UTF-8, numbers keep their source text,
 * and every error throws JsonError naming the byte offset reached.
 */
#include "timetable/json.h"

#include "timetable/gbk.h"

namespace tt {

// The search is linear in member order: with duplicate names the first one wins, and a missing
// name gives nullptr.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : members_)
    if (key == name) return &value;
  return nullptr;
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  JsonValue Document() {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    JsonValue v = Value(0);
    Blanks();
    if (i_ != s_.size()) Fail("text after the value");
    return v;
  }

 private:
  // Value fails at depth 65, so a value may sit inside at most 64 containers.
  static constexpr int kMaxDepth = 64;

  [[noreturn]] void Fail(const std::string& what) const {
    throw JsonError("JSON: " + what + " at byte " + std::to_string(i_));
  }

  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  // Whitespace is skipped before looking, so callers of Take and Expect need not call Blanks
  // first.
  bool Take(char c) {
    Blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected '") + c + "'");
  }

  // No whitespace is skipped here because Value has already done so; a truncated "tru" at the end
  // fails because substr returns fewer bytes.
  void Word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) Fail("unknown word");
    i_ += w.size();
  }

  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nesting too deep");
    Blanks();
    if (i_ >= s_.size()) Fail("unexpected end");
    JsonValue v;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind_ = JsonValue::Kind::kObject;
      // This handles an empty object; a trailing comma such as {"a":1,} fails below with "expected
      // a member name".
      if (Take('}')) return v;
      do {
        Blanks();
        if (i_ >= s_.size() || s_[i_] != '"') Fail("expected a member name");
        std::string name = String();
        Expect(':');
        v.members_.emplace_back(std::move(name), Value(depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++i_;
      v.kind_ = JsonValue::Kind::kArray;
      if (Take(']')) return v;
      // A trailing comma, as in [1,], reaches Value at ']', which then fails as an unexpected
      // character.
      do v.items_.push_back(Value(depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.kind_ = JsonValue::Kind::kString;
      v.text_ = String();
    } else if (c == 't') {
      Word("true");
      v.kind_ = JsonValue::Kind::kBool;
      v.text_ = "true";
    } else if (c == 'f') {
      Word("false");
      v.kind_ = JsonValue::Kind::kBool;
      v.text_ = "false";
    } else if (c == 'n') {
      // null sets no kind, so the result stays a default-constructed JsonValue.
      Word("null");
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind_ = JsonValue::Kind::kNumber;
      v.text_ = Number();
    } else {
      Fail("unexpected character");
    }
    return v;
  }

  std::string Number() {
    const std::size_t start = i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == from) Fail("digit expected");
    };
    if (s_[i_] == '-') ++i_;
    // A leading zero takes no further digits, so "01" parses as 0 and the 1 then fails as text
    // after the value or a missing separator.
    if (i_ < s_.size() && s_[i_] == '0')
      ++i_;
    else
      digits();
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      digits();
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      digits();
    }
    return std::string(s_.substr(start, i_ - start));
  }

  unsigned Hex4() {
    // i_ never exceeds the size, so this subtraction cannot wrap.
    if (s_.size() - i_ < 4) Fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        Fail("bad \\u escape");
    }
    return v;
  }

  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Example: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string String() {
    ++i_;  // opening quote
    std::string out;
    while (true) {
      if (i_ >= s_.size()) Fail("unterminated string");
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return out;
      }
      // Raw bytes below 0x20 must be escaped in a JSON string, so they are rejected here.
      if (c < 0x20) Fail("control character in a string");
      if (c == '\\') {
        if (++i_ >= s_.size()) Fail("unterminated string");
        const char e = s_[i_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            unsigned cp = Hex4();
            if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("lone low surrogate");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (s_.substr(i_, 2) != "\\u") Fail("lone high surrogate");
              i_ += 2;
              const unsigned low = Hex4();
              if (low < 0xDC00 || low > 0xDFFF) Fail("lone high surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(out, cp);
            break;
          }
          default:
            Fail("bad escape");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      // A byte of 0x80 or above must begin one well-formed UTF-8 character, which is copied
      // unchanged; anything else fails.
      const std::size_t n = tt::Utf8CharLength(s_.substr(i_));
      if (n == 0) Fail("not UTF-8");
      out.append(s_.data() + i_, n);
      i_ += n;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

JsonValue ParseJson(std::string_view text) { return JsonParser(text).Document(); }

}  // namespace tt
