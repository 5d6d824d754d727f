/* Failures injected into a program under test through LD_PRELOAD, chosen by the
 * environment:
 *   TOLVERN_SHIM_NO_TMPFILE=1     open() of a file without a name (O_TMPFILE) fails
 *                                 with EOPNOTSUPP, as on a file system without them;
 *   TOLVERN_SHIM_UNLINK_EIO=TEXT  unlink() of a path that contains TEXT fails with EIO;
 *   TOLVERN_SHIM_NO_RENAME_FLAGS=1 renameat2() with flags fails with EINVAL, as on a
 *                                 file system that cannot rename without replacing;
 *   TOLVERN_SHIM_KILL_AT_SYNC=N   the Nth fdatasync(), syncfs() or fsync() ends the
 *                                 program with SIGKILL before it syncs;
 *   TOLVERN_SHIM_SYNC_EIO=1       fdatasync(), syncfs() and fsync() fail with EIO;
 *   TOLVERN_SHIM_FOLDER_SYNC_EIO=1 fsync() of a folder fails with EIO;
 *   TOLVERN_SHIM_FIFO_AT_OPEN=TEXT the first open() without O_CREAT of a path that has
 *                                 TEXT finds a FIFO put there just before it;
 *   TOLVERN_SHIM_KILL_AT_LINK=N   the Nth linkat() ends the program with SIGKILL before
 *                                 it links;
 *   TOLVERN_SHIM_KILL_AT_RENAME=N the Nth rename() ends the program with SIGKILL before
 *                                 it renames.
 * Everything else goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int (*OpenCall)(const char*, int, ...);
typedef int (*UnlinkCall)(const char*);
typedef int (*UnlinkAtCall)(int, const char*, int);
typedef int (*RenameAt2Call)(int, const char*, int, const char*, unsigned int);
typedef int (*SyncCall)(int);
typedef int (*LinkAtCall)(int, const char*, int, const char*, int);
typedef int (*RenameCall)(const char*, const char*);

static int IsSet(const char* name)
{
    const char* set = getenv(name);
    return set != NULL && strcmp(set, "1") == 0;
}

static int RefusesUnnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE && IsSet("TOLVERN_SHIM_NO_TMPFILE");
}

static int FailsRemoval(const char* path)
{
    const char* text = getenv("TOLVERN_SHIM_UNLINK_EIO");
    return text != NULL && *text != '\0' && strstr(path, text) != NULL;
}

/* Puts a FIFO in the place of `path`, once, as another program might between a look
 * at a file and its opening. */
static void SwapInFifo(const char* path, int flags)
{
    static int swapped;
    const char* text = getenv("TOLVERN_SHIM_FIFO_AT_OPEN");
    if (swapped || text == NULL || *text == '\0' || (flags & O_CREAT) || strstr(path, text) == NULL) return;
    swapped = 1;
    const UnlinkCall remove = (UnlinkCall)dlsym(RTLD_NEXT, "unlink");
    remove(path);
    mkfifo(path, 0644);
}

static int OpenThrough(const char* name, const char* path, int flags, va_list rest)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(rest, mode_t);
    SwapInFifo(path, flags);
    if (RefusesUnnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const OpenCall next = (OpenCall)dlsym(RTLD_NEXT, name);
    return next(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenThrough("open", path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = OpenThrough("open64", path, flags, rest);
    va_end(rest);
    return fd;
}

int unlink(const char* path)
{
    if (FailsRemoval(path)) {
        errno = EIO;
        return -1;
    }
    const UnlinkCall next = (UnlinkCall)dlsym(RTLD_NEXT, "unlink");
    return next(path);
}

int unlinkat(int folder, const char* path, int flags)
{
    if (FailsRemoval(path)) {
        errno = EIO;
        return -1;
    }
    const UnlinkAtCall next = (UnlinkAtCall)dlsym(RTLD_NEXT, "unlinkat");
    return next(folder, path, flags);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    if (flags != 0 && IsSet("TOLVERN_SHIM_NO_RENAME_FLAGS")) {
        errno = EINVAL;
        return -1;
    }
    const RenameAt2Call next = (RenameAt2Call)dlsym(RTLD_NEXT, "renameat2");
    return next(fromFolder, from, toFolder, to, flags);
}

/* Ends the program when this is the call `name` counts to. */
static void KillAtCall(const char* name, int* calls)
{
    const char* at = getenv(name);
    if (at != NULL && ++*calls == atoi(at)) raise(SIGKILL);
}

static int syncCalls;

/* The sync `name` of the C library, or an injected failure. */
static int SyncThrough(const char* name, int fd)
{
    KillAtCall("TOLVERN_SHIM_KILL_AT_SYNC", &syncCalls);
    if (IsSet("TOLVERN_SHIM_SYNC_EIO")) {
        errno = EIO;
        return -1;
    }
    const SyncCall next = (SyncCall)dlsym(RTLD_NEXT, name);
    return next(fd);
}

int fdatasync(int fd)
{
    return SyncThrough("fdatasync", fd);
}

int syncfs(int fd)
{
    return SyncThrough("syncfs", fd);
}

int fsync(int fd)
{
    struct stat info;
    if (IsSet("TOLVERN_SHIM_FOLDER_SYNC_EIO") && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return SyncThrough("fsync", fd);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static int calls;
    KillAtCall("TOLVERN_SHIM_KILL_AT_LINK", &calls);
    const LinkAtCall next = (LinkAtCall)dlsym(RTLD_NEXT, "linkat");
    return next(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to)
{
    static int calls;
    KillAtCall("TOLVERN_SHIM_KILL_AT_RENAME", &calls);
    const RenameCall next = (RenameCall)dlsym(RTLD_NEXT, "rename");
    return next(from, to);
}
