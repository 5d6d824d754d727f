// The file system as the program sees it: paths are code page 932 byte strings,
// turned into the file system's UTF-8 here and nowhere else.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace tolvern {

// Opens a buffered stream file. `mode` is as for fopen ("rb", "wb", ...); "wbx" creates
// the file exclusively and never goes through an existing file or symbolic link.
// Returns nullptr with errno set on failure: a folder opened for reading fails with
// EISDIR, a FIFO, a device or a socket fails with ENXIO (without waiting for the other
// end of a FIFO), and a path with no UTF-8 form (a sequence with no mapping, or a zero
// byte) fails with EILSEQ.
std::FILE* AnsiFileOpen(const std::string& path, const char* mode);
// The same for reading, which also gives what the open file is (its fstat).
std::FILE* AnsiFileOpen(const std::string& path, const char* mode, struct stat& info);

// True when anything is at `path`: a file, a folder, a dangling symbolic link.
bool AnsiPathExists(const std::string& path);

// Deletes the file (or symbolic link) at `path`; false when that fails.
bool AnsiFileDelete(const std::string& path);

// Creates a new file at `path` for reading and writing with the permission bits
// `mode` (as the umask allows). Never opens what is already there, and never goes
// through a symbolic link: fails with EEXIST when anything exists at `path`.
std::FILE* AnsiFileCreate(const std::string& path, mode_t mode);

// What is at `path`: stat() follows symbolic links, lstat() does not. False with
// errno set when nothing is there or it can't be looked at.
bool AnsiPathStat(const std::string& path, struct stat& info);
bool AnsiPathLstat(const std::string& path, struct stat& info);

// Renames `from` to `to`, replacing whatever file or symbolic link is at `to` in one
// step (the file a link at `to` leads to is not touched).
bool AnsiFileRename(const std::string& from, const std::string& to);

// Creates a file without a name in `folder` ("" is the current folder) with the
// permission bits `mode` (as the umask allows), for reading and writing. It vanishes
// when closed unless AnsiFileNameUnnamed gives it a name. nullptr with errno set when
// the file system or the system refuses such files.
std::FILE* AnsiUnnamedFileCreate(const std::string& folder, mode_t mode);

// Gives a file made by AnsiUnnamedFileCreate the name `to`. Never replaces anything:
// fails with EEXIST when anything exists at `to`.
bool AnsiFileNameUnnamed(std::FILE* file, const std::string& to);

// Renames `from` to `to` only when nothing exists at `to` (EEXIST otherwise), in one
// step. Where the file system refuses that, `to` is made a second link to `from` and
// `from` is unlinked; `fromError` is then the errno of that unlink when it failed,
// and 0 otherwise.
bool AnsiFileRenameNoReplace(const std::string& from, const std::string& to, int& fromError);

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
