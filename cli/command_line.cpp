/*
 * Reads a wexur-cli command line against a table of CommandSpec entries plus the five common
 * options, in two passes. The first pass takes the first non-option word as the command and later
 * words as arguments. It looks each option up across every command so it knows whether the option
 * consumes the next argument. The second pass checks each collected option against the chosen
 * command, records --help and stores values so the last one wins; the --format and argument-count
 * checks follow. ArgumentToGbk and DateOption convert or check single values, and every failure is
 * raised as UsageError.
 */
#include "command_line.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "timetable/gbk.h"
#include "timetable_file.h"

namespace cli {
namespace {

// Both --help and -h are listed so either spelling is found. --timetable is later refused for
// commands that do not answer from a timetable.
constexpr std::array<OptionSpec, 5> kCommonOptions = {{
    {"--timetable", true},
    {"--format", true},
    {"--gbk", false},
    {"--help", false},
    {"-h", false},
}};

// A lone "-" has size 1, so it counts as a plain word (the command or an argument), not as an
// option.
bool LooksLikeOption(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

// Linear search; with duplicate names the first entry wins, and nullptr means the name is absent.
const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view name) {
  for (const OptionSpec& o : options)
    if (o.name == name) return &o;
  return nullptr;
}

// The option of that name in any command of the table: whether it takes a
// value must be known before the command word is.
const OptionSpec* AnyCommandsOption(std::span<const CommandSpec> commands, std::string_view name) {
  // Common options are searched first, so no command can redeclare one with a different
  // takesValue. Otherwise the first command declaring the name decides whether a value follows,
  // even for a different command.
  if (const OptionSpec* o = FindOption(kCommonOptions, name)) return o;
  for (const CommandSpec& c : commands)
    if (const OptionSpec* o = FindOption(c.options, name)) return o;
  return nullptr;
}

// Common options count for every command except --timetable, which also needs
// answersFromTimetable. With that flag false, `--timetable x` is refused while `--gbk` passes.
bool CommandTakes(const CommandSpec& command, std::string_view option) {
  if (FindOption(command.options, option)) return true;
  return FindOption(kCommonOptions, option) && (option != "--timetable" || command.answersFromTimetable);
}

// "--format, --gbk and --timetable" and the like.
std::string OptionList(const CommandSpec& command) {
  // The command's own options come first, then the common ones it takes; --help and -h are not
  // named.
  std::vector<std::string_view> names;
  for (const OptionSpec& o : command.options) names.push_back(o.name);
  for (std::string_view common : {"--format", "--gbk", "--timetable"})
    if (common != "--timetable" || command.answersFromTimetable) names.push_back(common);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Separator before every name after the first: ", " except before the last, which gets " and
    // ". Three names give "a, b and c", two give "a and b", one gives just the name.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::span<const OptionSpec> CommonOptions() { return kCommonOptions; }

// A flag given without a value yields an empty string; an option not given yields nullopt.
std::optional<std::string> CommandLine::Value(std::string_view option) const {
  const auto it = options.find(option);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

bool CommandLine::TextOutput() const {
  const auto format = Value("--format");
  // Only "text" counts as text output. Without --format the choice follows whether standard output
  // is a terminal, so a pipe or file gets tsv.
  return format ? *format == "text" : isatty(STDOUT_FILENO) != 0;
}

CommandLine ReadCommandLine(std::span<const std::string> arguments, std::span<const CommandSpec> commands) {
  CommandLine line;
  // Options are held until the whole line is read, because one given before the command word can
  // only be checked once the command is known.
  struct Given {
    const OptionSpec* option;
    std::string value;
  };
  std::vector<Given> given;
  bool commandSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // The value of an option never reaches this branch, since it was consumed with ++i below.
    if (!LooksLikeOption(a)) {
      if (commandSeen) {
        line.args.push_back(a);
        continue;
      }
      commandSeen = true;
      // There is no break, so if two entries share a name the last match is kept.
      for (const CommandSpec& c : commands)
        if (c.name == a) line.command = &c;
      if (!line.command) throw UsageError("unknown command " + Quoted(a));
      continue;
    }
    // Searched across all commands because the command word may still be ahead; whether the option
    // takes a value decides if the next argument is consumed.
    const OptionSpec* option = AnyCommandsOption(commands, a);
    if (!option) throw UsageError("unknown option " + Quoted(a), line.command);
    std::string value;
    if (option->takesValue) {
      // The next argument is taken as the value even if it starts with '-': `--date -1` keeps "-1"
      // for DateOption to refuse.
      if (i + 1 >= arguments.size()) throw UsageError(a + " needs a value", line.command);
      value = arguments[++i];
    }
    given.push_back({option, std::move(value)});
  }

  for (const Given& g : given) {
    // --help and -h only set `help` and never enter `options`, so they pass for any command.
    if (g.option->name == "--help" || g.option->name == "-h") {
      line.help = true;
      continue;
    }
    // With no command word, any option known to some command passes; only the help output or the
    // missing-command error follows.
    if (line.command && !CommandTakes(*line.command, g.option->name))
      throw UsageError(std::string(line.command->name) + ": unknown option " + Quoted(g.option->name) + " (" +
                           std::string(line.command->name) + " takes " + OptionList(*line.command) + ")",
                       line.command);
    // Later occurrences overwrite earlier ones: `--format tsv --format text` ends as text.
    line.options[std::string(g.option->name)] = g.value;
  }
  if (const auto format = line.Value("--format"); format && *format != "text" && *format != "tsv")
    throw UsageError("--format is tsv or text, not " + Quoted(*format), line.command);
  // Argument counts are skipped with --help, so `zz --help` works without its two stations.
  if (line.command && !line.help &&
      (line.args.size() < line.command->minArgs || line.args.size() > line.command->maxArgs))
    throw UsageError(std::string(line.command->name) + " takes " + std::string(line.command->argumentsText),
                     line.command);
  return line;
}

std::string ArgumentToGbk(const std::string& utf8) {
  std::string out;
  if (!tt::Utf8ToGbk(utf8, out)) throw UsageError("not a GBK text: " + Quoted(utf8));
  return out;
}

std::optional<std::string> DateOption(const CommandLine& line) {
  const auto date = line.Value("--date");
  if (!date) return std::nullopt;
  // February has 29 days so that 2.29 passes; no year is involved.
  static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int m = 0, d = 0;
  char dot = 0, extra = 0;
  // sscanf must fill exactly three fields, since a fourth means trailing text such as "10.18x".
  // The round trip refuses forms %d accepts: "02.3" reads as m=2, d=3, rebuilds as "2.3" and
  // differs. The index m-1 is read only after the range check succeeds.
  const bool ok = std::sscanf(date->c_str(), "%d%c%d%c", &m, &dot, &d, &extra) == 3 && dot == '.' && m >= 1 &&
                  m <= 12 && d >= 1 && d <= kDaysIn[m - 1] && std::to_string(m) + "." + std::to_string(d) == *date;
  if (!ok)
    throw UsageError("--date takes a day of the year as M.d, such as 10.18, not " + Quoted(*date), line.command);
  // The returned text is the text as given, which the check has shown is already in canonical M.d
  // form.
  return date;
}

}  // namespace cli
