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

// The on-disk name of a 932 path (what the system calls take); false (errno EILSEQ)
// when it has none.
bool AnsiPathOnDisk(const std::string& path, std::string& disk);

}  // namespace tolvern
