// Running wexur-cli (or ttpack) from a test and collecting what it printed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace testutil {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a program with fixed arguments (no user text reaches the shell).
inline CliRun RunProgram(const std::string& program, const std::string& args) {
  // Tests run in parallel processes: each run has a file of its own.
  static int runs = 0;
  const std::string errFile =
      ::testing::TempDir() + "wexur_cli_err_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + ".txt";
  const std::string cmd = "'" + program + "' " + args + " 2>'" + errFile + "'";
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* e = fopen(errFile.c_str(), "rb")) {
    while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
    fclose(e);
  }
  std::remove(errFile.c_str());
  return r;
}

// wexur-cli with fixed arguments.
inline CliRun Cli(const std::string& args) { return RunProgram(WEXUR_CLI, args); }

}  // namespace testutil
