#include "run/ScratchFiles.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string_view>

#include "platform/AnsiFile.h"
#include "platform/Process.h"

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
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char c : MachineName()) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
        return std::string(hex);
    }();
    return tag;
}

// The process that made `name`, when it is a scratch name of this machine's.
bool MakerOf(std::string_view name, ProcessNumber& pid)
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
    std::string name = folder + std::string(kPrefix) + HostTag() + "-" + std::to_string(CurrentProcessNumber()) + "-";
    const std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % kLetters.size()];
    return name + std::string(kSuffix);
}

int ClearLeftScratch(const std::string& folder)
{
    std::string disk;
    if (!AnsiPathOnDisk(folder.empty() ? "." : folder, disk) || !FirstLookAt(disk)) return 0;
    return AnsiRemoveFilesIn(folder, [](std::string_view name) {
        ProcessNumber pid = 0;
        return MakerOf(name, pid) && ProcessHasEnded(pid);
    });
}

}  // namespace tolvern
