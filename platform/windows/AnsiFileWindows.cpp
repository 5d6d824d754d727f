// The file layer on Windows: the wide calls, over names in UTF-16 made from the 932
// paths' on-disk UTF-8 (platform/PathName.h) and given as "\\?\" paths. Files are
// opened so that others may rename and delete them, as on Linux; a file being
// written stays open while it gets its name.
#include "platform/AnsiFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/PathName.h"
#include "platform/windows/Wide.h"

namespace tolvern {
namespace {

using windows::Failed;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool WideDiskPath(const std::string& disk, std::wstring& wide)
{
    std::optional<std::wstring> path = windows::FileCallPath(disk);
    if (!path) return false;
    wide = std::move(*path);
    return true;
}

// The wide name of a 932 path; false with errno set when it has none.
bool WidePath(const std::string& path, std::wstring& wide)
{
    std::string disk;
    return AnsiPathToDisk(path, disk) && WideDiskPath(disk, wide);
}

HANDLE HandleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool StatusOf(HANDLE handle, FileStatus& info)
{
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(handle, &about)) return Failed();
    const bool folder = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool readOnly = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info = FileStatus{};
    info.st_mode = (folder ? S_IFDIR : S_IFREG) | S_IRUSR | (readOnly ? 0 : S_IWUSR);
    info.st_dev = about.dwVolumeSerialNumber;
    info.st_ino = static_cast<std::uint64_t>(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
    info.st_size = static_cast<std::int64_t>(static_cast<std::uint64_t>(about.nFileSizeHigh) << 32 | about.nFileSizeLow);
    return true;
}

// What is at `wide`, through a symbolic link or not.
bool StatusAt(const std::wstring& wide, bool followLinks, FileStatus& info)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed();
    const bool known = StatusOf(handle, info);
    const int error = errno;
    CloseHandle(handle);
    errno = error;
    return known;
}

// How an fopen mode ("rb", "wb", "wbx", "a+b", ...) opens a file.
struct OpenWay {
    DWORD access;
    DWORD disposition;
    int streamFlags;  // for _open_osfhandle
};

OpenWay WayOf(const char* mode)
{
    const bool both = std::strchr(mode, '+') != nullptr;
    const bool exclusive = std::strchr(mode, 'x') != nullptr;
    switch (mode[0]) {
    case 'r': return {GENERIC_READ | (both ? GENERIC_WRITE : 0u), OPEN_EXISTING, both ? _O_RDWR : _O_RDONLY};
    case 'w':
        return {GENERIC_WRITE | (both ? GENERIC_READ : 0u), exclusive ? DWORD{CREATE_NEW} : DWORD{CREATE_ALWAYS},
                both ? _O_RDWR : _O_WRONLY};
    default:
        return {FILE_APPEND_DATA | (both ? GENERIC_READ : 0u), exclusive ? DWORD{CREATE_NEW} : DWORD{OPEN_ALWAYS},
                _O_APPEND | (both ? _O_RDWR : _O_WRONLY)};
    }
}

// A stream over `handle`, which it then owns; the handle is closed when no stream
// can be made (errno set).
std::FILE* StreamOn(HANDLE handle, int streamFlags, const char* mode)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), streamFlags);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::string streamMode;
    for (const char* c = mode; *c != '\0'; ++c)
        if (*c != 'x') streamMode += *c;  // the C library has no 'x': CREATE_NEW did it
    std::FILE* file = _fdopen(fd, streamMode.c_str());
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        errno = error;
    }
    return file;
}

// A name whose last part begins with a dot is hidden, as on Linux.
bool NamesHidden(const std::wstring& wide)
{
    const std::size_t slash = wide.find_last_of(L"\\/");
    return wide.compare(slash == std::wstring::npos ? 0 : slash + 1, 1, L".") == 0;
}

// A hidden file about to get a name that is not hidden is shown under it.
void ShowUnder(const std::wstring& from, const std::wstring& to)
{
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) && !NamesHidden(to))
        SetFileAttributesW(from.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

bool Move(const std::string& from, const std::string& to, DWORD flags)
{
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!WidePath(from, wideFrom) || !WidePath(to, wideTo)) return false;
    ShowUnder(wideFrom, wideTo);
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags | MOVEFILE_WRITE_THROUGH) || Failed();
}

}  // namespace

std::FILE* AnsiFileOpen(const std::string& path, const char* mode)
{
    FileStatus info{};
    return AnsiFileOpen(path, mode, info);
}

// Opened, then looked at: a folder is refused with EISDIR, and a device, a pipe or
// a console (nothing that is a file on a disk) with ENXIO.
std::FILE* AnsiFileOpen(const std::string& path, const char* mode, FileStatus& info)
{
    std::wstring wide;
    if (!WidePath(path, wide)) return nullptr;
    const OpenWay way = WayOf(mode);
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (mode[0] == 'r' ? FILE_FLAG_SEQUENTIAL_SCAN : 0u);
    const HANDLE handle = CreateFileW(wide.c_str(), way.access, kShareAll, nullptr, way.disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        errno = error == ERROR_ACCESS_DENIED && folder ? EISDIR : windows::ErrnoOf(error);
        return nullptr;
    }
    int refusal = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        refusal = ENXIO;
    else if (!StatusOf(handle, info))
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    if (refusal != 0) {
        CloseHandle(handle);
        errno = refusal;
        return nullptr;
    }
    return StreamOn(handle, way.streamFlags, mode);
}

bool AnsiPathExists(const std::string& path)
{
    std::wstring wide;
    return WidePath(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DiskPathExists(const std::string& diskPath)
{
    std::wstring wide;
    return WideDiskPath(diskPath, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::path DiskPathForLibrary(const std::string& diskPath)
{
    if (const std::optional<std::wstring> wide = windows::WideFromUtf8(diskPath)) return *wide;
    return diskPath;
}

// A file that this process holds open is deleted too: it was opened to allow that,
// and goes when its last handle closes.
bool AnsiFileDelete(const std::string& path)
{
    std::wstring wide;
    return WidePath(path, wide) && (DeleteFileW(wide.c_str()) || Failed());
}

// `mode` has no meaning on Windows: the new file takes its folder's permissions.
std::FILE* AnsiFileCreate(const std::string& path, FileMode)
{
    std::wstring wide;
    if (!WidePath(path, wide)) return nullptr;
    const DWORD attributes = NamesHidden(wide) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
                                      attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Failed();
        return nullptr;
    }
    std::FILE* file = StreamOn(handle, _O_RDWR, "w+b");
    if (file == nullptr) {
        const int error = errno;
        DeleteFileW(wide.c_str());
        errno = error;
    }
    return file;
}

bool AnsiPathStat(const std::string& path, FileStatus& info)
{
    std::wstring wide;
    return WidePath(path, wide) && StatusAt(wide, true, info);
}

bool AnsiPathLstat(const std::string& path, FileStatus& info)
{
    std::wstring wide;
    return WidePath(path, wide) && StatusAt(wide, false, info);
}

bool AnsiFileRename(const std::string& from, const std::string& to)
{
    return Move(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Windows has no files without names: the run writes to a hidden file instead.
std::FILE* AnsiUnnamedFileCreate(const std::string&, FileMode)
{
    errno = EOPNOTSUPP;
    return nullptr;
}

bool AnsiFileNameUnnamed(std::FILE*, const std::string&)
{
    errno = EOPNOTSUPP;
    return false;
}

// Without MOVEFILE_REPLACE_EXISTING, Windows never replaces what is there.
bool AnsiFileRenameNoReplace(const std::string& from, const std::string& to, int& fromError)
{
    fromError = 0;
    return Move(from, to, 0);
}

bool AnsiPathOnDisk(const std::string& path, std::string& disk)
{
    return AnsiPathToDisk(path, disk);
}

bool AnsiFileStatus(std::FILE* file, FileStatus& info)
{
    return StatusOf(HandleOf(file), info);
}

long long AnsiFileWriteAt(std::FILE* file, const void* data, std::size_t n, std::int64_t at)
{
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD wrote = 0;
    const auto most = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!WriteFile(HandleOf(file), data, most, &wrote, &place)) {
        Failed();
        return -1;
    }
    return wrote;
}

bool AnsiFileSync(std::FILE* file)
{
    return FlushFileBuffers(HandleOf(file)) || Failed();
}

// Flushing a whole volume needs an administrator: each file is synced by itself.
bool AnsiFileSystemSync(std::FILE*)
{
    errno = ENOSYS;
    return false;
}

// Windows files have no permission bits and owners of this kind: a new file takes its
// folder's permissions, and a replaced one's are not carried over.
bool AnsiFileSetMode(std::FILE*, FileMode)
{
    return true;
}

bool AnsiFileSetOwner(std::FILE*, const FileStatus&)
{
    return true;
}

FileMode AnsiProcessUmask()
{
    return 0;
}

// Each name is given with MOVEFILE_WRITE_THROUGH, which returns only once the name
// is on disk: there is nothing left to sync in its folder.
std::map<std::string, int> AnsiSyncFolders(const std::vector<std::string>&)
{
    return {};
}

int AnsiRemoveFilesIn(const std::string& folder, const std::function<bool(std::string_view name)>& chosen)
{
    std::wstring wide;
    if (!WidePath(folder.empty() ? "." : folder, wide)) return 0;
    if (!wide.ends_with(L'\\')) wide += L'\\';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW((wide + L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int removed = 0;
    do {
        constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & kNotAFile) != 0 || !chosen(windows::Utf8FromWide(entry.cFileName))) continue;
        if (DeleteFileW((wide + entry.cFileName).c_str())) ++removed;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return removed;
}

}  // namespace tolvern
