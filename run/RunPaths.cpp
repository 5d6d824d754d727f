/*
 * Derives a run's output and temporary paths from the dropped path, purely on its bytes and
 * without touching the disk. SplitPath cuts the path into four parts that give the same bytes when
 * joined again, and InsertBeforeExtension joins them with a suffix added. An empty path therefore
 * yields just "-J" and "-temp".
 */
#include "run/RunPaths.h"

#include "codepage/Cp932.h"

namespace tolvern {

PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }

    // One pass over the rest, stepping over double-byte characters whole, so the
    // 0x5C inside a character such as ソ (83 5C) is never a separator.
    std::size_t nameStart = start;
    std::size_t lastDot = std::string_view::npos;
    for (std::size_t i = start; i < path.size();) {
        const unsigned char b = static_cast<unsigned char>(path[i]);
        if (cp932::IsCodePageLeadByte(b)) {
            // A lead byte at the very end has no second byte, so it counts as one and i never
            // passes the size.
            i += (i + 1 < path.size()) ? 2 : 1;
            continue;
        }
        if (b == '\\' || b == '/') {
            nameStart = i + 1;
            // Forgets a dot in a folder name: a.b\c has the name "c" and no extension.
            lastDot = std::string_view::npos;
        } else if (b == '.') {
            lastDot = i;
        }
        ++i;
    }

    parts.directory = path.substr(start, nameStart - start);
    if (lastDot == std::string_view::npos) {
        parts.name = path.substr(nameStart);
    } else {
        parts.name = path.substr(nameStart, lastDot - nameStart);
        parts.extension = path.substr(lastDot);
    }
    return parts;
}

std::string InsertBeforeExtension(const PathParts& parts, std::string_view suffix)
{
    std::string joined = parts.drive;
    joined += parts.directory;
    joined += parts.name;
    joined += suffix;
    joined += parts.extension;
    return joined;
}

RunPaths MakeRunPaths(std::string_view droppedPath)
{
    return MakeRunPaths(SplitPath(droppedPath));
}

RunPaths MakeRunPaths(const PathParts& dropped)
{
    return RunPaths{InsertBeforeExtension(dropped, "-J"), InsertBeforeExtension(dropped, "-temp")};
}

}  // namespace tolvern
