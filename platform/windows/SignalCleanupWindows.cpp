// Clean-up on Windows: the console's events come on a thread of their own, so the
// table of registered files is a plain one under a lock, and holding signals off
// means keeping that thread waiting.
#include "platform/SignalCleanup.h"

#include <windows.h>

#include <array>
#include <mutex>
#include <shared_mutex>

#include "platform/windows/Wide.h"

namespace tolvern {
namespace {

// How Ctrl+C ends a console program on Windows (STATUS_CONTROL_C_EXIT).
constexpr UINT kEndedByConsole = 0xC000013A;

struct Slot {
    bool used = false;
    std::wstring path;
};

std::mutex g_tableLock;
std::array<Slot, kRemoveOnSignalSlots> g_slots;

// Held shared by each SignalsHeld, and whole by the handler, which so waits until no
// file is half created.
std::shared_mutex g_held;

BOOL WINAPI RemoveRegisteredFiles(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: break;
    default: return FALSE;
    }
    g_held.lock();
    {
        const std::lock_guard hold(g_tableLock);
        for (const Slot& slot : g_slots)
            if (slot.used) DeleteFileW(slot.path.c_str());
    }
    // Ended at once, as a signal would end it: no other thread runs on to create more.
    TerminateProcess(GetCurrentProcess(), kEndedByConsole);
    return TRUE;
}

}  // namespace

void InstallSignalCleanup()
{
    SetConsoleCtrlHandler(RemoveRegisteredFiles, TRUE);
}

SignalsHeld::SignalsHeld() : held_(true)
{
    g_held.lock_shared();
}

SignalsHeld::~SignalsHeld()
{
    if (held_) g_held.unlock_shared();
}

bool RemoveOnSignal::Register(const std::string& diskPath)
{
    Release();
    const std::optional<std::wstring> wide = windows::FileCallPath(diskPath);
    if (!wide) return false;
    const std::lock_guard hold(g_tableLock);
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        if (g_slots[i].used) continue;
        g_slots[i] = {true, *wide};
        slot_ = static_cast<int>(i);
        return true;
    }
    return false;
}

void RemoveOnSignal::Release()
{
    if (slot_ < 0) return;
    const std::lock_guard hold(g_tableLock);
    g_slots[static_cast<std::size_t>(slot_)].used = false;
    slot_ = -1;
}

}  // namespace tolvern
