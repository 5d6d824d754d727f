// File names between the disk and code page 932 on any bytes: names split at zero
// bytes share one table of codes. Each name turns back into its very bytes, no two
// names share a 932 form, the "-J" path derived from the form is the name with "-J"
// before its extension on disk, and the form shows as the name does on a terminal.
// A name that needs more codes than are left is refused and changes nothing.
#include <cerrno>
#include <map>

#include "FuzzSplit.h"
#include "platform/PathName.h"
#include "run/RunPaths.h"

namespace {

using tolvern::fuzz::Fail;

// The name with "-J" before its extension, on the disk's bytes: the extension starts
// at the last dot after the last slash (and after a leading "X:").
std::string ModelOutputPath(const std::string& disk)
{
    const std::size_t start = disk.size() >= 2 && disk[1] == ':' ? 2 : 0;
    std::size_t dot = disk.size();
    for (std::size_t i = start; i < disk.size(); ++i) {
        if (disk[i] == '/') dot = disk.size();
        if (disk[i] == '.') dot = i;
    }
    return disk.substr(0, dot) + "-J" + disk.substr(dot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    tolvern::PathNameCodes codes;
    std::map<std::string, std::string> owners;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        const std::string disk = input.substr(start, end - start);
        start = end + 1;

        const std::size_t usedBefore = codes.CodesUsed();
        errno = 0;
        const std::optional<std::string> ansi = codes.ToAnsi(disk);
        if (!ansi) {
            if (errno != EOVERFLOW || codes.CodesUsed() != usedBefore)
                Fail("a refused name changed the table or gave another reason", disk, "");
            continue;
        }
        std::string back;
        if (!codes.ToDisk(*ansi, back) || back != disk) Fail("the 932 form does not turn back", disk, back);
        const auto owner = owners.emplace(*ansi, disk).first;
        if (owner->second != disk) Fail("two names share a 932 form", owner->second, disk);
        if (!codes.ToDisk(tolvern::MakeRunPaths(*ansi).outputPath, back) || back != ModelOutputPath(disk))
            Fail("the -J path is not the name with -J before its extension", ModelOutputPath(disk), back);
        if (codes.ToDisplay(*ansi, true) != tolvern::DiskPathToDisplay(disk))
            Fail("the form shows otherwise than the name", tolvern::DiskPathToDisplay(disk),
                 codes.ToDisplay(*ansi, true));
    }
    return 0;
}
