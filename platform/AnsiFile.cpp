#include "platform/AnsiFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "codepage/AnsiText.h"
#include "platform/PathName.h"

namespace tolvern {
namespace {

// The on-disk name of a 932 path; false (errno EILSEQ) when it has none.
bool DiskPath(const std::string& path, std::string& disk)
{
    return AnsiPathToDisk(path, disk);
}

// The open(2) flags of an fopen mode ("rb", "wb", "wbx", "a+b", ...).
int OpenFlags(const char* mode)
{
    const bool both = std::strchr(mode, '+') != nullptr;
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode[0]) {
    case 'r': flags |= both ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    default: flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    }
    if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
    return flags;
}

// Opens `disk` without waiting, then looks at what was opened: a FIFO, a device or a
// socket (nothing a Windows path names) is refused with ENXIO, and a folder opened for
// reading with EISDIR, as on Windows, where the program comes from. Looking first and
// opening after would let a FIFO put at the name in between make the open wait for
// ever.
int OpenPlainFile(const std::string& disk, const char* mode, FileStatus& info)
{
    const int fd = open(disk.c_str(), OpenFlags(mode) | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    int refusal = 0;
    if (fstat(fd, &info) != 0)
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refusal = ENXIO;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal != 0) {
        close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

// A stream to read and write the file just created on `fd`; the descriptor is closed
// when no stream can be made (errno kept).
std::FILE* StreamOnNewFile(int fd)
{
    std::FILE* file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

std::FILE* AnsiFileOpen(const std::string& path, const char* mode)
{
    FileStatus info{};
    return AnsiFileOpen(path, mode, info);
}

std::FILE* AnsiFileOpen(const std::string& path, const char* mode, FileStatus& info)
{
    std::string disk;
    if (!DiskPath(path, disk))
        return nullptr;
    const int fd = OpenPlainFile(disk, mode, info);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

bool AnsiPathExists(const std::string& path)
{
    std::string disk;
    struct stat info {};
    return DiskPath(path, disk) && lstat(disk.c_str(), &info) == 0;
}

bool DiskPathExists(const std::string& diskPath)
{
    struct stat info {};
    return lstat(diskPath.c_str(), &info) == 0;
}

std::filesystem::path DiskPathForLibrary(const std::string& diskPath)
{
    return diskPath;
}

bool AnsiFileDelete(const std::string& path)
{
    std::string disk;
    return DiskPath(path, disk) && unlink(disk.c_str()) == 0;
}

}  // namespace tolvern

namespace tolvern {

std::FILE* AnsiFileCreate(const std::string& path, FileMode mode)
{
    std::string disk;
    if (!DiskPath(path, disk))
        return nullptr;
    const int fd = open(disk.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return nullptr;
    std::FILE* file = StreamOnNewFile(fd);
    if (file == nullptr) {
        const int error = errno;
        unlink(disk.c_str());
        errno = error;
    }
    return file;
}

bool AnsiPathStat(const std::string& path, FileStatus& info)
{
    std::string disk;
    return DiskPath(path, disk) && stat(disk.c_str(), &info) == 0;
}

bool AnsiPathLstat(const std::string& path, FileStatus& info)
{
    std::string disk;
    return DiskPath(path, disk) && lstat(disk.c_str(), &info) == 0;
}

bool AnsiFileRename(const std::string& from, const std::string& to)
{
    std::string diskFrom;
    std::string diskTo;
    return DiskPath(from, diskFrom) && DiskPath(to, diskTo) && rename(diskFrom.c_str(), diskTo.c_str()) == 0;
}

std::FILE* AnsiUnnamedFileCreate(const std::string& folder, FileMode mode)
{
    std::string disk;
    if (!DiskPath(folder.empty() ? "." : folder, disk))
        return nullptr;
    // The name is given through /proc; without it the file could never get one.
    static const bool procMounted = access("/proc/self/fd", X_OK) == 0;
    if (!procMounted) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
    const int fd = open(disk.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0)
        return nullptr;
    return StreamOnNewFile(fd);
}

bool AnsiFileNameUnnamed(std::FILE* file, const std::string& to)
{
    std::string disk;
    if (!DiskPath(to, disk))
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(file));
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, disk.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AnsiFileRenameNoReplace(const std::string& from, const std::string& to, int& fromError)
{
    fromError = 0;
    std::string diskFrom;
    std::string diskTo;
    if (!DiskPath(from, diskFrom) || !DiskPath(to, diskTo))
        return false;
    if (renameat2(AT_FDCWD, diskFrom.c_str(), AT_FDCWD, diskTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A second name for the file never replaces one that is there.
    if (link(diskFrom.c_str(), diskTo.c_str()) != 0)
        return false;
    if (unlink(diskFrom.c_str()) != 0)
        fromError = errno;
    return true;
}

bool AnsiPathOnDisk(const std::string& path, std::string& disk)
{
    return DiskPath(path, disk);
}

bool AnsiFileStatus(std::FILE* file, FileStatus& info)
{
    return fstat(fileno(file), &info) == 0;
}

long long AnsiFileWriteAt(std::FILE* file, const void* data, std::size_t n, std::int64_t at)
{
    for (;;) {
        const ssize_t wrote = pwrite(fileno(file), data, n, static_cast<off_t>(at));
        if (wrote >= 0 || errno != EINTR) return wrote;
    }
}

bool AnsiFileSync(std::FILE* file)
{
    return fdatasync(fileno(file)) == 0;
}

bool AnsiFileSystemSync(std::FILE* file)
{
    return syncfs(fileno(file)) == 0;
}

bool AnsiFileSetMode(std::FILE* file, FileMode mode)
{
    return fchmod(fileno(file), mode) == 0;
}

bool AnsiFileSetOwner(std::FILE* file, const FileStatus& like)
{
    return fchown(fileno(file), like.st_uid, like.st_gid) == 0;
}

FileMode AnsiProcessUmask()
{
    // Reading the umask means setting it for a moment: once is enough.
    static const mode_t mask = [] {
        const mode_t was = umask(0);
        umask(was);
        return was;
    }();
    return mask;
}

std::map<std::string, int> AnsiSyncFolders(const std::vector<std::string>& folders)
{
    std::map<std::string, int> failed;
    std::map<std::pair<dev_t, ino_t>, int> synced;  // each folder's errno, 0 when it went
    for (const std::string& folder : std::set<std::string>(folders.begin(), folders.end())) {
        std::string disk;
        int error = 0;
        if (!DiskPath(folder.empty() ? "." : folder, disk)) {
            error = errno;
        } else if (const int fd = open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd < 0) {
            error = errno;
        } else {
            struct stat info {};
            if (fstat(fd, &info) != 0) {
                error = errno;
            } else {
                const auto [at, first] = synced.try_emplace({info.st_dev, info.st_ino}, 0);
                if (first && fsync(fd) != 0) at->second = errno;
                error = at->second;
            }
            close(fd);
        }
        if (error != 0) failed[folder] = error;
    }
    return failed;
}

int AnsiRemoveFilesIn(const std::string& folder, const std::function<bool(std::string_view name)>& chosen)
{
    std::string disk;
    if (!DiskPath(folder.empty() ? "." : folder, disk)) return 0;
    DIR* dir = opendir(disk.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!chosen(entry->d_name)) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace tolvern
