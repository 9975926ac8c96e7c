/*
 * Builds a /bin/sh script from a ReplacementPlan. ShellQuote turns each path into one
 * single-quoted word, so the script assigns the path exactly as written, whatever characters it
 * holds.
 */
#include "replace.h"

namespace tt {

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Closes the quote, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

std::string ReplacementScript(const ReplacementPlan& plan) {
  const std::string prog = ShellQuote(plan.programPath);
  const std::string pkg = ShellQuote(plan.packagePath);
  // A wait of zero or less becomes 1, so the script still waits a second before it gives up.
  const int wait = plan.waitSeconds > 0 ? plan.waitSeconds : 1;
  std::string s;
  s += "#!/bin/sh\n";
  s += "# Puts the downloaded program in place once the running one has ended.\n";
  s += "prog=" + prog + "\n";
  s += "pkg=" + pkg + "\n";
  s += "pid=" + std::to_string(plan.processId) + "\n";
  s += "n=0\n";
  s += "while kill -0 \"$pid\" 2>/dev/null; do\n";
  s += "  n=$((n + 1))\n";
  s += "  if [ \"$n\" -gt " + std::to_string(wait) + " ]; then rm -f -- \"$0\"; exit 1; fi\n";
  s += "  sleep 1\n";
  s += "done\n";
  s += "chmod 755 -- \"$pkg\" && mv -f -- \"$pkg\" \"$prog\" || { rm -f -- \"$0\"; exit 2; }\n";
  s += "(cd -- \"$(dirname -- \"$prog\")\" && exec \"$prog\" </dev/null >/dev/null 2>&1 &)\n";
  s += "rm -f -- \"$0\"\n";
  s += "exit 0\n";
  return s;
}

}  // namespace tt
