// A temporary folder for tests that work on real files.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <algorithm>

namespace tolvern::testing {

// Makes a uniquely named folder when constructed and deletes it with all it holds when destroyed,
// while the free functions write, read and list files there.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so they must stay last and the buffer writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvern-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // A test may have taken away the folder's own permissions, without which its entries could
        // not be removed. Errors go to `ec`, since a throw from a destructor would end the run.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes)
{
    // The unnamed stream closes at the end of this statement, so the bytes are flushed before a
    // test reads them.
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted, for checking that nothing stray was left.
inline std::string Listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    // Each name gets a space after it, the last too: files b and a give "a b ", an empty folder
    // "".
    for (const auto& n : names) joined += n + " ";
    return joined;
}

}  // namespace tolvern::testing
