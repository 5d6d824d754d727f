// The program's command line and standard streams, as each system gives them.
// ConsolePosix.cpp and windows/ConsoleWindows.cpp implement it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvern {

// The words of the command line, the program's name first: on Linux the bytes as
// given; on Windows from the wide command line, in UTF-8, so that every file name
// comes whole (an unpaired surrogate as the three bytes UTF-8 would give it).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Sets the standard streams up before anything is read or written: on Windows the
// data of standard input and output passes unchanged (binary mode, unless input is a
// console), and std::cout and std::cerr show their UTF-8 text on a console in its
// own characters. Nothing to do on Linux.
void SetUpStandardStreams();

// True when standard input is a terminal (a console on Windows) a person types into.
bool StandardInputIsTerminal();

// The most files the process may hold open at once; nothing when there is no limit
// or it can't be told.
std::optional<std::uint64_t> OpenFilesLimit();

}  // namespace tolvern
