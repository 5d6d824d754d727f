// The file system as the program sees it: paths are code page 932 byte strings,
// turned into the file system's names here and nowhere else (UTF-8 bytes on Linux,
// UTF-16 on Windows). AnsiFile.cpp is the POSIX side, AnsiFileWindows.cpp the
// Windows one; the errno values are the same on both.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvern {

#ifdef _WIN32
// What Windows tells of a file, in the fields of stat that the program reads. The C
// library's own stat has no file index there, so st_dev is the volume's serial
// number and st_ino the file's index on it: together they tell one file from
// another, as on Linux. Windows has no owners and modes of this kind: st_uid and
// st_gid are 0, and st_mode holds the kind and the owner's read and write bits.
struct FileStatus {
    unsigned st_mode = 0;
    std::uint32_t st_dev = 0;
    std::uint64_t st_ino = 0;
    std::int64_t st_size = 0;
    unsigned st_uid = 0;
    unsigned st_gid = 0;
};
using FileMode = unsigned;
#else
using FileStatus = struct stat;
using FileMode = mode_t;
#endif

// Opens a buffered stream file. `mode` is as for fopen ("rb", "wb", ...); "wbx" creates
// the file exclusively and never goes through an existing file or symbolic link.
// Returns nullptr with errno set on failure: a folder opened for reading fails with
// EISDIR, a FIFO, a device or a socket fails with ENXIO (without waiting for the other
// end of a FIFO), and a path with no UTF-8 form (a sequence with no mapping, or a zero
// byte) fails with EILSEQ.
std::FILE* AnsiFileOpen(const std::string& path, const char* mode);
// The same for reading, which also gives what the open file is (its fstat).
std::FILE* AnsiFileOpen(const std::string& path, const char* mode, FileStatus& info);

// True when anything is at `path`: a file, a folder, a dangling symbolic link.
bool AnsiPathExists(const std::string& path);

// True when anything is at the on-disk path `diskPath` (as AnsiPathOnDisk gives
// one, or as the command line gives a name), a dangling symbolic link too.
bool DiskPathExists(const std::string& diskPath);

// Deletes the file (or symbolic link) at `path`; false when that fails.
bool AnsiFileDelete(const std::string& path);

// Creates a new file at `path` for reading and writing with the permission bits
// `mode` (as the umask allows). Never opens what is already there, and never goes
// through a symbolic link: fails with EEXIST when anything exists at `path`.
std::FILE* AnsiFileCreate(const std::string& path, FileMode mode);

// What is at `path`: stat() follows symbolic links, lstat() does not. False with
// errno set when nothing is there or it can't be looked at.
bool AnsiPathStat(const std::string& path, FileStatus& info);
bool AnsiPathLstat(const std::string& path, FileStatus& info);

// Renames `from` to `to`, replacing whatever file or symbolic link is at `to` in one
// step (the file a link at `to` leads to is not touched).
bool AnsiFileRename(const std::string& from, const std::string& to);

// Creates a file without a name in `folder` ("" is the current folder) with the
// permission bits `mode` (as the umask allows), for reading and writing. It vanishes
// when closed unless AnsiFileNameUnnamed gives it a name. nullptr with errno set when
// the file system or the system refuses such files.
std::FILE* AnsiUnnamedFileCreate(const std::string& folder, FileMode mode);

// Gives a file made by AnsiUnnamedFileCreate the name `to`. Never replaces anything:
// fails with EEXIST when anything exists at `to`.
bool AnsiFileNameUnnamed(std::FILE* file, const std::string& to);

// Renames `from` to `to` only when nothing exists at `to` (EEXIST otherwise), in one
// step. Where the file system refuses that, `to` is made a second link to `from` and
// `from` is unlinked; `fromError` is then the errno of that unlink when it failed,
// and 0 otherwise.
bool AnsiFileRenameNoReplace(const std::string& from, const std::string& to, int& fromError);

// An on-disk path as the standard library's streams and std::filesystem take it.
std::filesystem::path DiskPathForLibrary(const std::string& diskPath);

// What an open file is (as fstat says); false with errno set when it can't be told.
bool AnsiFileStatus(std::FILE* file, FileStatus& info);

// Writes `n` bytes at `at` in the file, wherever its stream stands; several threads
// may write different places at once. The bytes written, or -1 with errno set.
long long AnsiFileWriteAt(std::FILE* file, const void* data, std::size_t n, std::int64_t at);

// Puts what was written to the file on disk (its data, and what is needed to read
// it back); false with errno set.
bool AnsiFileSync(std::FILE* file);

// Puts everything written on the file system that holds `file` on disk at once;
// false with errno set, also where the system has no such call.
bool AnsiFileSystemSync(std::FILE* file);

// The permission bits of an open file, and its owner and group where the process may
// set them (EPERM otherwise); false with errno set.
bool AnsiFileSetMode(std::FILE* file, FileMode mode);
bool AnsiFileSetOwner(std::FILE* file, const FileStatus& like);

// The bits the process's umask takes from a new file's mode.
FileMode AnsiProcessUmask();

// Syncs each folder once, however it is spelt (folders are 932 paths; "" is the
// current one), so that the names given in them survive a power cut. Returns the
// errno of each folder that could not be synced.
std::map<std::string, int> AnsiSyncFolders(const std::vector<std::string>& folders);

// Removes each regular file of `folder` (a 932 path, "" for the current one) whose
// name on disk `chosen` takes (never a folder, nor what a symbolic link leads to).
// Returns how many were removed.
int AnsiRemoveFilesIn(const std::string& folder, const std::function<bool(std::string_view name)>& chosen);

// Owns a stream file and closes it when it goes, whichever way the owner leaves.
class StreamFile {
public:
    StreamFile() = default;
    explicit StreamFile(std::FILE* f) : file_(f) {}
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile() { Close(); }

    void Reset(std::FILE* f)
    {
        Close();
        file_ = f;
    }
    std::FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    // True when everything written reached the file.
    bool Close()
    {
        if (!file_) return true;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_ = nullptr;
};

// The on-disk name of a 932 path (what the system calls take); false (errno EILSEQ)
// when it has none.
bool AnsiPathOnDisk(const std::string& path, std::string& disk);

}  // namespace tolvern
