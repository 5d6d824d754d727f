// Files that the program has created and not yet finished with are removed when a
// signal ends the process (any signal whose default action ends it: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, ...), before it dies of the signal as it
// would have (exit status 128 + the signal's number in a shell). SIGXFSZ is ignored,
// so that a file-size limit fails a write (EFBIG) instead of ending the program.
// On Windows (windows/SignalCleanupWindows.cpp) the console's events take the place
// of signals: Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down
// remove the files, and the process ends as Ctrl+C ends it.
#pragma once
#ifndef _WIN32
#include <signal.h>
#endif

#include <cstddef>
#include <string>

namespace tolvern {

// Installs the handlers; call once at start, before any file is registered. A signal
// that is already ignored or handled (by whoever started the program, or by a
// sanitizer) is left as it is.
void InstallSignalCleanup();

// Holds the clean-up signals off while it lives, so that a file can be created and
// registered with no moment in between at which a signal would leave it behind.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
#ifdef _WIN32
    bool held_ = false;
#else
    sigset_t before_;
#endif
};

// How many files can be registered at once: a group of runs keeps one result each
// until the group is named, the next group's results are made meanwhile, and a run
// has a few files of its own.
constexpr std::size_t kRemoveOnSignalSlots = 520;

// One registered file, by its on-disk name: removed on a signal while registered,
// left alone once released or destroyed.
class RemoveOnSignal {
public:
    RemoveOnSignal() = default;
    ~RemoveOnSignal() { Release(); }
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

    // Registers `diskPath`; false when the table is full or the name too long, in
    // which case a signal would leave the file behind.
    bool Register(const std::string& diskPath);
    void Release();

private:
    int slot_ = -1;
};

}  // namespace tolvern
