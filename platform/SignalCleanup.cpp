#include "platform/SignalCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace tolvern {
namespace {

// Every signal whose default action ends the process, but SIGKILL, which cannot be
// caught, and SIGXFSZ, which is ignored. The faults (SIGSEGV and the like) are among
// them: the handler only unlinks files and then lets the signal end the process.
constexpr std::array<int, 21> kNamedSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS,
};

// The named signals and the real-time ones, whose default action ends the process too.
template <typename Each>
void ForEachCleanupSignal(Each each)
{
    for (int s : kNamedSignals) each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// The table is fixed so that the handler reads nothing that may be half-built.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
std::array<Slot, kRemoveOnSignalSlots> g_slots;

sigset_t CleanupSignals()
{
    sigset_t set;
    sigemptyset(&set);
    ForEachCleanupSignal([&set](int s) { sigaddset(&set, s); });
    return set;
}

extern "C" void RemoveRegisteredFiles(int signalNumber)
{
    for (Slot& slot : g_slots)
        if (slot.used) unlink(slot.path);
    // Die of the signal itself, so the parent sees how the program ended.
    std::signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signalNumber);
}

}  // namespace

void InstallSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveRegisteredFiles;
    action.sa_mask = CleanupSignals();
    ForEachCleanupSignal([&action](int s) {
        // A signal ignored by whoever started the program stays ignored, and one that
        // is handled already (a sanitizer watching for faults) keeps its handler.
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_DFL) return;
        sigaction(s, &action, nullptr);
    });
    // A write beyond the file-size limit then fails with EFBIG like any write error.
    std::signal(SIGXFSZ, SIG_IGN);
}

SignalsHeld::SignalsHeld()
{
    const sigset_t set = CleanupSignals();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

bool RemoveOnSignal::Register(const std::string& diskPath)
{
    Release();
    if (diskPath.size() >= PATH_MAX) return false;
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        if (g_slots[i].used) continue;
        std::memcpy(g_slots[i].path, diskPath.c_str(), diskPath.size() + 1);
        // The handler may come at any point: it sees the slot used only once its
        // path is whole, so no signal need be held off here.
        std::atomic_signal_fence(std::memory_order_release);
        g_slots[i].used = 1;
        slot_ = static_cast<int>(i);
        return true;
    }
    return false;
}

void RemoveOnSignal::Release()
{
    if (slot_ < 0) return;
    g_slots[static_cast<std::size_t>(slot_)].used = 0;
    slot_ = -1;
}

}  // namespace tolvern
