// This process and others, as the run's hidden files name them. ProcessPosix.cpp
// and ProcessWindows.cpp implement it.
#pragma once
#include <cstdint>
#include <string>

namespace tolvern {

// A process's number as the system gives it.
using ProcessNumber = std::int64_t;

ProcessNumber CurrentProcessNumber();

// True only when the process `number` has surely ended: one that runs, one that can't
// be asked about, and this process itself all count as running.
bool ProcessHasEnded(ProcessNumber number);

// This machine's name, as the system gives it ("" when it can't).
std::string MachineName();

}  // namespace tolvern
