#include "platform/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tolvern {

ProcessNumber CurrentProcessNumber()
{
    return getpid();
}

bool ProcessHasEnded(ProcessNumber number)
{
    const auto pid = static_cast<pid_t>(number);
    if (pid != number || pid <= 0) return false;
    return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

std::string MachineName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

}  // namespace tolvern
