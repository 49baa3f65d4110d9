// Other programs the system hands work to (the word processor, the PDF form
// filler): found on PATH and run to their end, with their exit status and
// what they wrote, in a folder of the caller's choosing. Plain POSIX.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace canalix::output {

// The first of `names` found as an executable file on PATH; empty when none is.
std::filesystem::path findProgram(const std::vector<std::string>& names);

struct ProgramRun {
  bool started = false;   // false: the program could not be started at all
  bool timedOut = false;  // killed, with everything it started, after the time limit
  int exitCode = -1;      // its exit code; -1 when it ended by a signal
  std::string output;     // what it wrote on its standard output and error, together

  bool succeeded() const { return started && !timedOut && exitCode == 0; }
};

// Runs `program` with `args` in `workFolder` and waits for it, at most
// `timeoutSeconds`. Its standard input is empty. The program runs in a process
// group of its own, so that on a time-out whatever it started is ended too.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workFolder, int timeoutSeconds);

// The private work folder of this process, made on first use (mode 0700, under
// TMPDIR, else /tmp) and removed with its contents when the process ends: the
// work files of the mandate and of the letters live there, so that two copies
// of the program never share one. Throws std::runtime_error when it cannot be made.
const std::filesystem::path& processWorkFolder();

}  // namespace canalix::output
