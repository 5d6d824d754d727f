// The file system as the program sees it: paths are code page 932 byte strings,
// turned into the file system's UTF-8 here and nowhere else.
#pragma once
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

}  // namespace tolvern
