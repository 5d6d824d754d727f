#include "platform/AnsiFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/AnsiText.h"
#include "platform/PathName.h"

namespace tolvern {
namespace {

// The on-disk name of a 932 path; false (errno EILSEQ) when it has none.
bool DiskPath(const std::string& path, std::string& disk)
{
    return AnsiPathToDisk(path, disk);
}

bool OpensForReading(const char* mode)
{
    return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// A FIFO, a device or a socket: nothing a Windows path names. Opening a FIFO waits
// for the other end, so such a path is refused before it is opened.
bool IsSpecialFile(const std::string& disk)
{
    struct stat info {};
    return stat(disk.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

std::FILE* AnsiFileOpen(const std::string& path, const char* mode)
{
    std::string disk;
    if (!DiskPath(path, disk))
        return nullptr;
    // Exclusive creation never opens what is already there.
    if (std::strchr(mode, 'x') == nullptr && IsSpecialFile(disk)) {
        errno = ENXIO;
        return nullptr;
    }
    std::FILE* file = std::fopen(disk.c_str(), mode);
    if (file == nullptr || !OpensForReading(mode))
        return file;
    // Reading a folder works on this system but not on Windows, where the program
    // comes from: refuse it the same way.
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

bool AnsiPathExists(const std::string& path)
{
    std::string disk;
    struct stat info {};
    return DiskPath(path, disk) && lstat(disk.c_str(), &info) == 0;
}

bool AnsiFileDelete(const std::string& path)
{
    std::string disk;
    return DiskPath(path, disk) && unlink(disk.c_str()) == 0;
}

}  // namespace tolvern
