// MakeRunPaths on any byte string: it never crashes, and the output and temporary
// paths differ from the dropped path, and from each other, only by "-J" or "-temp"
// inserted at one and the same place: after the last separator, at the last dot of
// the file name or at the end. Double-byte characters are read whole, so their
// second byte is never taken for a separator or a dot.
#include <vector>

#include "FuzzSplit.h"
#include "run/RunPaths.h"

namespace {

using tolvern::fuzz::Fail;

// The places where `suffix` can be inserted into `path` to give `joined`.
std::vector<std::size_t> InsertionPoints(const std::string& path, const std::string& joined,
                                         const std::string& suffix)
{
    std::vector<std::size_t> points;
    if (joined.size() != path.size() + suffix.size()) return points;
    for (std::size_t k = 0; k <= path.size(); ++k) {
        if (joined.compare(0, k, path, 0, k) == 0 && joined.compare(k, suffix.size(), suffix) == 0 &&
            joined.compare(k + suffix.size(), std::string::npos, path, k) == 0)
            points.push_back(k);
    }
    return points;
}

// Where the extension of `path` starts (its size when it has none), reading it one
// character at a time.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    std::size_t dot = std::string::npos;
    for (std::size_t i = start; i < path.size();) {
        const unsigned char b = static_cast<unsigned char>(path[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);  // F0-FC too
        if (lead) {
            i += 2;
            continue;
        }
        if (b == '\\' || b == '/') dot = std::string::npos;
        if (b == '.') dot = i;
        ++i;
    }
    return dot == std::string::npos ? path.size() : dot;
}

bool Contains(const std::vector<std::size_t>& points, std::size_t k)
{
    for (const std::size_t p : points)
        if (p == k) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(bytes), size);
    const tolvern::RunPaths paths = tolvern::MakeRunPaths(path);
    if (paths.outputPath == path || paths.tempPath == path || paths.outputPath == paths.tempPath)
        Fail("run paths are not distinct", path, paths.outputPath + "|" + paths.tempPath);

    const std::size_t k = ExtensionStart(path);
    if (!Contains(InsertionPoints(path, paths.outputPath, "-J"), k))
        Fail("output path is not the path with -J before its extension", path, paths.outputPath);
    if (!Contains(InsertionPoints(path, paths.tempPath, "-temp"), k))
        Fail("temporary path is not the path with -temp before its extension", path, paths.tempPath);
    return 0;
}
