// Output and temporary paths derived from the dropped path (code page 932 bytes).
#pragma once
#include <string>
#include <string_view>

namespace tolvern {

// A path split the way the dialog's platform splits one.
struct PathParts {
    std::string drive;      // "C:" when the second byte is a colon, else empty
    std::string directory;  // up to and including the last '\' or '/'
    std::string name;       // the file name up to its last dot
    std::string extension;  // from the last dot of the file name, or empty
};

struct RunPaths {
    std::string outputPath;  // the name with "-J" before the extension
    std::string tempPath;    // the name with "-temp" before the extension
};

// Splits a path; separators and dots inside double-byte characters don't count.
PathParts SplitPath(std::string_view path);

// The path with `suffix` inserted between the file name and its extension.
std::string InsertBeforeExtension(const PathParts& parts, std::string_view suffix);

RunPaths MakeRunPaths(std::string_view droppedPath);
RunPaths MakeRunPaths(const PathParts& dropped);

}  // namespace tolvern
