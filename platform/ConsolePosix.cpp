#include "platform/Console.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tolvern {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void SetUpStandardStreams() {}

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO);
}

std::optional<std::uint64_t> OpenFilesLimit()
{
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return files.rlim_cur;
}

}  // namespace tolvern
