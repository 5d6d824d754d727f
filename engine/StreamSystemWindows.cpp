#include "StreamSystem.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <windows.h>

namespace tolvern::stream_system {

// Windows writes a file's pages out by itself; the run's sync at the end waits for
// what is left.
void StartWriteBack(int, std::int64_t, std::int64_t) {}

// The file layer opens inputs for sequential reading already.
void AdviseSequentialRead(std::FILE*) {}

// Windows has no signals: a console's Ctrl+C comes on a thread of its own.
void StartThreadsWithoutSignals(const std::function<void()>& start)
{
    start();
}

// Where a write stops short (a disk that fills up, under Wine), the C library says
// EINVAL and may miscount what went; the system's own reason comes with the next
// write. That one only asks: a stream that fell short is given up either way.
bool WriteAll(std::FILE* out, const void* data, std::size_t n)
{
    if (n == 0 || std::fwrite(data, 1, n, out) == n) return true;
    const int first = errno;
    const bool wentThrough = std::fwrite(data, 1, n, out) == n && std::fflush(out) == 0;
    if (wentThrough) errno = first;
    return false;
}

// The processors the process may run on, as its affinity mask says (a job object or
// `start /affinity` set it; under Wine, taskset does), not all the machine has.
unsigned UsableCores()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return std::max(1u, std::thread::hardware_concurrency());
    unsigned cores = 0;
    for (; process != 0; process &= process - 1) ++cores;
    return cores;
}

}  // namespace tolvern::stream_system
