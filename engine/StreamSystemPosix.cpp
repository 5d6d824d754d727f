#include "StreamSystem.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>

namespace tolvern::stream_system {
namespace {

// The signals the pass's own threads leave to the other threads of the program, so
// that handlers run where the program expects them. Those a thread raises by what it
// does itself (a fault, a write to a closed pipe, a file grown past its limit) stay
// with it, to act as they would in a program with one thread.
sigset_t SignalsForOthers()
{
    sigset_t set;
    sigfillset(&set);
    for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ}) sigdelset(&set, own);
    return set;
}

}  // namespace

void StartWriteBack(int fd, std::int64_t from, std::int64_t length)
{
    sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}

void AdviseSequentialRead(std::FILE* in)
{
    posix_fadvise(fileno(in), 0, 0, POSIX_FADV_SEQUENTIAL);
}

void StartThreadsWithoutSignals(const std::function<void()>& start)
{
    const sigset_t others = SignalsForOthers();
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &others, &old);
    start();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// The C library writes on until the system refuses, and errno says why.
bool WriteAll(std::FILE* out, const void* data, std::size_t n)
{
    return n == 0 || std::fwrite(data, 1, n, out) == n;
}

unsigned UsableCores()
{
    cpu_set_t usable;
    return sched_getaffinity(0, sizeof usable, &usable) == 0 ? static_cast<unsigned>(std::max(1, CPU_COUNT(&usable)))
                                                             : 1u;
}

}  // namespace tolvern::stream_system
