#include "StreamSystem.h"

#include <algorithm>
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

unsigned UsableCores()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tolvern::stream_system
