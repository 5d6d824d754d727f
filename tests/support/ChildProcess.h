// Runs a program (tolvern-cli) as a child process and watches it: how it ended,
// what it wrote, and whether it had to be stopped.
#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace tolvern::testing {

struct CliRun {
    bool finished = false;   // ended by itself within the time allowed
    bool signalled = false;  // ended by a signal (a crash)
    int exitCode = -1;
    std::string out;  // its standard output
    std::string err;  // its standard error
};

// Runs `program` with `args` and `input` as its standard input (a file, so never a
// terminal). `prefix` goes before the program (setpriv, to run it as another
// user). A run that takes longer than `allowed` is killed and reported as not
// finished.
CliRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::seconds allowed, const std::vector<std::string>& prefix = {},
                  const std::string& input = "");

}  // namespace tolvern::testing
