// CWnd on Windows: an object attached to a real window takes its messages by
// subclassing it (its window procedure becomes ours), and what the object's message
// map leaves goes on to the window's own procedure, that of its class or of the
// dialog manager.
#include <memory>
#include <unordered_map>

#include "platform/afx/Wnd.h"

namespace {

struct Attachment {
    CWnd* object;
    WNDPROC own;  // the window's procedure before the object was attached
};

std::unordered_map<HWND, Attachment>& Attachments()
{
    static std::unordered_map<HWND, Attachment> attachments;
    return attachments;
}

// What CWnd::GetDlgItem hands out for a control no object is attached to; kept
// until its window is gone.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& Wrappers()
{
    static std::unordered_map<HWND, std::unique_ptr<CWnd>> wrappers;
    return wrappers;
}

LRESULT CALLBACK AttachedWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = Attachments().find(hWnd);
    if (it == Attachments().end()) return ::DefWindowProcW(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window's last message: the object lets go of it first.
        const WNDPROC own = it->second.own;
        it->second.object->UnsubclassWindow();
        Wrappers().erase(hWnd);
        return ::CallWindowProcW(own, hWnd, message, wParam, lParam);
    }
    return it->second.object->WindowProc(message, wParam, lParam);
}

}  // namespace

CWnd* CWnd::GetDlgItem(int id) const
{
    const HWND control = ::GetDlgItem(m_hWnd, id);
    if (!control) return nullptr;
    if (const auto it = Attachments().find(control); it != Attachments().end()) return it->second.object;
    std::erase_if(Wrappers(), [](const auto& entry) { return !::IsWindow(entry.first); });
    std::unique_ptr<CWnd>& wrapper = Wrappers()[control];
    if (!wrapper) {
        wrapper = std::make_unique<CWnd>();
        wrapper->m_hWnd = control;
    }
    return wrapper.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (m_hWnd || !::IsWindow(hWnd) || Attachments().contains(hWnd)) return FALSE;
    const auto own = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    Attachments()[hWnd] = {this, own};
    m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AttachedWindowProc));
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    const HWND hWnd = m_hWnd;
    const auto it = Attachments().find(hWnd);
    if (it != Attachments().end() && it->second.object == this) {
        // Only where no one has subclassed the window after us (a tooltip may have).
        const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
        if (current == &AttachedWindowProc)
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.own));
        Attachments().erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const auto it = Attachments().find(m_hWnd); it != Attachments().end())
        return ::CallWindowProcW(it->second.own, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}
