#include "run/ScratchFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "platform/AnsiFile.h"

namespace tolvern {
namespace {

constexpr std::string_view kPrefix = ".tolvern-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLetters = 8;
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

// This machine, as 8 hex digits of its host name: a folder shared over the network
// may hold files of runs on other machines, whose processes can't be asked after.
const std::string& HostTag()
{
    static const std::string tag = [] {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char* c = name; *c != '\0'; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
        return std::string(hex);
    }();
    return tag;
}

// The process that made `name`, when it is a scratch name of this machine's.
bool MakerOf(std::string_view name, pid_t& pid)
{
    const std::string ours = std::string(kPrefix) + HostTag() + "-";
    if (!name.starts_with(ours) || !name.ends_with(kSuffix)) return false;
    name.remove_prefix(ours.size());
    name.remove_suffix(kSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || name.size() - dash - 1 != kRandomLetters) return false;
    if (name.substr(dash + 1).find_first_not_of(kLetters) != std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    return error == std::errc{} && end == name.data() + dash && pid > 0;
}

bool Ended(pid_t pid)
{
    return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

// Each folder is cleared once a process; a run in it later finds its own files only.
bool FirstLookAt(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> seen;
    const std::lock_guard lock(mutex);
    return seen.insert(folder).second;
}

}  // namespace

std::string ScratchName(const std::string& folder)
{
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    std::string name = folder + std::string(kPrefix) + HostTag() + "-" + std::to_string(getpid()) + "-";
    const std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % kLetters.size()];
    return name + std::string(kSuffix);
}

int ClearLeftScratch(const std::string& folder)
{
    std::string disk;
    if (!AnsiPathOnDisk(folder.empty() ? "." : folder, disk) || !FirstLookAt(disk)) return 0;
    DIR* dir = opendir(disk.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        pid_t pid = 0;
        if (!MakerOf(entry->d_name, pid) || !Ended(pid)) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

std::map<std::string, int> SyncFolders(const std::vector<std::string>& folders)
{
    std::map<std::string, int> failed;
    std::map<std::pair<dev_t, ino_t>, int> synced;  // each folder's errno, 0 when it went
    for (const std::string& folder : std::set<std::string>(folders.begin(), folders.end())) {
        std::string disk;
        int error = 0;
        if (!AnsiPathOnDisk(folder.empty() ? "." : folder, disk)) {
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

}  // namespace tolvern
