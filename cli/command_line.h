// The command line of wexur-cli: every command declares in one place the
// arguments and options it takes (CommandSpec), and one reader checks a
// command line against that table, so that no command accepts an option it
// would ignore.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// An option: its name ("--date") and whether a value follows it.
struct OptionSpec {
  std::string_view name;
  bool takesValue = false;
};

// The options every command takes: --timetable FILE (every command that
// answers from a timetable), --format tsv|text, --gbk and --help (also -h).
std::span<const OptionSpec> CommonOptions();

struct CommandLine;

// A command: its word, how many arguments it takes and how to say so
// ("two stations: FROM TO" gives "zz takes two stations: FROM TO"), the
// options it takes beside the common ones, what runs it, its own help text
// (empty: the general help covers it), and whether it answers from a
// timetable (only then does it take --timetable).
struct CommandSpec {
  std::string_view name;
  std::size_t minArgs = 0;
  std::size_t maxArgs = 0;
  std::string_view argumentsText;
  std::vector<OptionSpec> options;
  std::function<int(const CommandLine&)> run;
  std::string_view help;
  bool answersFromTimetable = true;
};

// A command line read against the table.
struct CommandLine {
  const CommandSpec* command = nullptr;  // none given: nullptr
  std::vector<std::string> args;
  bool help = false;
  std::map<std::string, std::string, std::less<>> options;  // given options, their last value ("" for a flag)

  bool Has(std::string_view option) const { return options.find(option) != options.end(); }
  std::optional<std::string> Value(std::string_view option) const;
  // --format text, or a terminal on standard output without --format.
  bool TextOutput() const;
};

// A mistake on the command line (exit code 2). `command` is the command it
// concerns, when one is known.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what, const CommandSpec* command = nullptr)
      : std::runtime_error(what), command(command) {}
  const CommandSpec* command;
};

// Reads the arguments after the program name against `commands`. The
// command word is the first argument that is neither an option nor the
// value of one; options may come before and after it. Refuses an unknown
// option, an option the command does not take, an option without its value,
// an unknown command, a wrong number of arguments and a --format other than
// tsv or text. With --help the arguments are not counted.
CommandLine ReadCommandLine(std::span<const std::string> arguments, std::span<const CommandSpec> commands);

// An argument as the core takes it: arguments arrive as UTF-8, the core
// works on GBK. UsageError for a text GBK cannot hold.
std::string ArgumentToGbk(const std::string& utf8);

// The --date value, read the same way by every command: "M.d" of a day
// some year has (2.29 is one, 2.30 and 02.3 are not). Nothing when --date
// is not given; UsageError for any other text.
std::optional<std::string> DateOption(const CommandLine& line);

}  // namespace cli
