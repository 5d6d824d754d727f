#include <optional>
#include <string>

#include "platform/PathName.h"
#include "platform/afx/DropFiles.h"
#include "platform/windows/Wide.h"

namespace {

std::string AnsiPathOf(HDROP hDrop, UINT iFile)
{
    std::string path(::DragQueryFileA(hDrop, iFile, nullptr, 0), '\0');
    path.resize(::DragQueryFileA(hDrop, iFile, path.data(), static_cast<UINT>(path.size() + 1)));
    return path;
}

std::wstring WidePathOf(HDROP hDrop, UINT iFile)
{
    std::wstring path(::DragQueryFileW(hDrop, iFile, nullptr, 0), L'\0');
    path.resize(::DragQueryFileW(hDrop, iFile, path.data(), static_cast<UINT>(path.size() + 1)));
    return path;
}

// True when `ansi`, read as code page 932, is `wide` again: nothing was written as
// "?" or as a look-alike (the ANSI code page need not be 932 either).
bool NamesExactly(const std::string& ansi, const std::wstring& wide)
{
    const int length = static_cast<int>(ansi.size());
    std::wstring back(static_cast<std::size_t>(length), L'\0');
    const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, ansi.data(), length, back.data(), length);
    back.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return back == wide;
}

}  // namespace

CString AfxDragQueryPath(HDROP hDrop, UINT iFile)
{
    const std::string ansi = AnsiPathOf(hDrop, iFile);
    const std::wstring wide = WidePathOf(hDrop, iFile);
    if (NamesExactly(ansi, wide)) return ansi.c_str();
    const std::optional<std::string> lossless =
        tolvern::DiskPathToAnsi(tolvern::windows::Utf8FromWide(wide));
    return lossless ? lossless->c_str() : "";
}
