// A small JSON reader for the ticketing service's answers (the online
// queries and the importer of a crawl): objects, arrays, strings (with \u
// escapes, surrogate pairs joined), numbers kept as their text, true, false
// and null.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tt {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind() const { return kind_; }
  bool IsObject() const { return kind_ == Kind::kObject; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool IsString() const { return kind_ == Kind::kString; }

  // The text of a string (UTF-8), or of a number as written, or "true"/"false".
  const std::string& Text() const { return text_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  const std::vector<std::pair<std::string, JsonValue>>& Members() const { return members_; }
  // The first member of that name, or nullptr (also when this is no object).
  const JsonValue* Find(std::string_view name) const;

 private:
  friend class JsonParser;
  Kind kind_ = Kind::kNull;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// Parses one JSON text (UTF-8, an optional byte-order mark, blanks around
// it). Throws JsonError naming the byte offset of the first fault: a syntax
// error, bytes that are not UTF-8, a lone surrogate escape, nesting deeper
// than 64 levels, or anything after the value.
JsonValue ParseJson(std::string_view text);

}  // namespace tt
