// The captures of the ticketing service's answers of 2022 to 2026
// (tests/fixtures/online-current) and what the tests make of them.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_util.h"

namespace testutil {

// A capture's bytes.
inline std::string Capture(const std::string& name) { return FixtureFile("online-current/" + name); }

// The result strings of a rows file, one a line. A string that holds line
// breaks of its own (the URL-decoded one of 2026) is one string: a line
// that does not hold "|" belongs to the next.
inline std::vector<std::string> RowStrings(const std::string& name) {
  std::vector<std::string> rows;
  std::string pending;
  std::istringstream in(Capture(name));
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    pending += line;
    if (line.find('|') == std::string::npos) {
      pending += '\n';
      continue;
    }
    rows.push_back(pending);
    pending.clear();
  }
  return rows;
}

// The refusals of the capture of wrong-address and illegal-request answers,
// in their order: a c_url answer naming leftTicket/queryT, "非法请求", then
// c_url answers naming leftTicket/query, queryG and queryX.
inline std::vector<std::string> CapturedRefusals() {
  std::vector<std::string> out;
  std::istringstream in(Capture("leftTicket_wrong-suffix_and_illegal-request_answers.txt"));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with('{')) out.push_back(line);
  return out;
}

// A text as a JSON string.
inline std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

// Result strings in the envelope of the 2024 answer, with a map of names
// ("" for none: {}).
inline std::string Envelope(const std::vector<std::string>& rows, const std::string& map = "{}") {
  std::string s = R"({"httpstatus":200,"data":{"result":[)";
  for (std::size_t i = 0; i < rows.size(); ++i) s += (i ? "," : "") + JsonString(rows[i]);
  return s + R"(],"flag":"1","level":"0","map":)" + map + R"(},"messages":"","status":true})";
}

}  // namespace testutil
