/*
 * Maps window handles to the records behind them and holds the pointer to the current driver. A
 * handle is just a number, the record's key, so using a stale one is a failed lookup and not a bad
 * memory access. NewWindowRecord issues keys and links a control to its parent; DeleteWindowRecord
 * removes a window with its children and clears the attached objects' handles.
 */
#include "platform/afx/WindowTable.h"

#include <map>
#include <stdexcept>

#include "platform/afx/DialogManager.h"
#include "platform/afx/Wnd.h"

namespace tolvern::afx {
namespace {

struct Table {
    std::map<platform::WindowKey, std::unique_ptr<WindowRecord>> windows;
    // Incremented before use, so the first key is 1 and 0 stays the null handle; deleted keys are
    // not given out again.
    platform::WindowKey lastKey = 0;
    platform::Driver* driver = nullptr;
};

Table& TheTable()
{
    static Table table;
    return table;
}

}  // namespace

// Defined here, where CWnd is complete, because destroying the wrapper needs its full type.
WindowRecord::WindowRecord() = default;
WindowRecord::~WindowRecord() = default;

platform::WindowKey KeyOf(HWND handle)
{
    return static_cast<platform::WindowKey>(reinterpret_cast<std::uintptr_t>(handle));
}

HWND HandleOf(platform::WindowKey key)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(key));
}

WindowRecord* FindWindowRecord(HWND handle)
{
    auto& windows = TheTable().windows;
    auto it = windows.find(KeyOf(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

WindowRecord& NewWindowRecord(WindowClass windowClass, HWND parent)
{
    Table& table = TheTable();
    auto record = std::make_unique<WindowRecord>();
    record->handle = HandleOf(++table.lastKey);
    record->windowClass = windowClass;
    record->parent = parent;
    WindowRecord& result = *record;
    table.windows.emplace(table.lastKey, std::move(record));
    if (WindowRecord* owner = FindWindowRecord(parent)) owner->children.push_back(result.handle);
    return result;
}

void DeleteWindowRecord(HWND handle)
{
    auto& windows = TheTable().windows;
    auto it = windows.find(KeyOf(handle));
    if (it == windows.end()) return;
    // Taken out of the table first, so that a handle of a window being destroyed
    // already names nothing.
    std::unique_ptr<WindowRecord> record = std::move(it->second);
    windows.erase(it);
    // Deleting a child does not edit this list, so the loop is undisturbed.
    for (HWND child : record->children) DeleteWindowRecord(child);
    // An object that has since moved to another window keeps its handle.
    if (record->attached && record->attached->m_hWnd == handle) record->attached->m_hWnd = nullptr;
}

void InstallDriver(platform::Driver* driver)
{
    Table& table = TheTable();
    // The old driver loses its event sink before it is replaced, so it must still be alive here.
    if (table.driver) table.driver->SetEvents(nullptr);
    table.driver = driver;
    if (driver) driver->SetEvents(&LayerEvents());
}

bool HasDriver()
{
    return TheTable().driver != nullptr;
}

platform::Driver& TheDriver()
{
    if (!TheTable().driver) throw std::logic_error("no window backend is installed");
    return *TheTable().driver;
}

}  // namespace tolvern::afx
