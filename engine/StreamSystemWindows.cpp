#include "StreamSystem.h"

#include <algorithm>
#include <cerrno>
#include <thread>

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

unsigned UsableCores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tolvern::stream_system
