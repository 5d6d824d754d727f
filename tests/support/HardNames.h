// File names that code page 932 writes differently or not at all, for the tests that
// run the conversion on them: each case's folder holds the input, "abcdef", and files
// whose names look like it in 932, which no run may read or write.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "codepage/AnsiText.h"

namespace tolvern::testing {

struct HardName {
    const char* what;
    std::string folder;  // bytes on disk, under the test's folder; may be empty
    std::string name;    // bytes on disk
    std::string output;  // the "-J" name beside it
};

inline std::vector<HardName> HardNames()
{
    return {
        {"wave dash U+301C", "", "〜.txt", "〜-J.txt"},
        {"fullwidth tilde U+FF5E", "", "～.txt", "～-J.txt"},
        {"minus sign U+2212", "", "−1.txt", "−1-J.txt"},
        {"é", "", "café.txt", "café-J.txt"},
        {"é in the folder only", "café", "a.txt", "a-J.txt"},
        {"Korean", "", "한국어.txt", "한국어-J.txt"},
        {"emoji", "", "😀.txt", "😀-J.txt"},
        {"no-break space", "", "a\u00A0b.txt", "a\u00A0b-J.txt"},
        {"raw Shift_JIS name", "", "\x95\x5C.txt", "\x95\x5C-J.txt"},
        {"raw Shift_JIS folder", "\x95\x5C", "\x95\x5C.txt", "\x95\x5C-J.txt"},
        {"raw Shift_JIS dot before 5C", "", "x.\x95\x5C", "x-J.\x95\x5C"},
        {"trail byte 5C in 932", "ソ", "ソース.表", "ソース-J.表"},
        {"user-defined character", "", "\uE000.txt", "\uE000-J.txt"},
        {"a mix", "〜 café", "〜メモ😀\x93.テキスト", "〜メモ😀\x93-J.テキスト"},
    };
}

inline constexpr const char* kHardNameInput = "abcdef";
inline constexpr const char* kHardNameOutput = "abc\r\ndef";  // at 3 characters a line

// Names that read like `name` once it has passed through 932 the lossy way.
inline std::vector<std::string> LookAlikes(const std::string& name)
{
    std::vector<std::string> names = {"～.txt", "cafe.txt", "?.txt"};
    names.push_back(AnsiToUtf8(Utf8ToAnsiText(name)));
    std::erase(names, name);
    return names;
}

// Every file under `root`, path relative to it, with its bytes (a folder: "/").
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string key = e.path().lexically_relative(root).string();
        files[key] = e.is_directory() ? "/" : ReadFile(e.path());
    }
    return files;
}

// Makes the case's folder under `root` with the input and the look-alikes beside it;
// returns the input's path.
inline std::filesystem::path MakeHardNameCase(const std::filesystem::path& root, const HardName& c)
{
    const std::filesystem::path folder = c.folder.empty() ? root : root / c.folder;
    std::filesystem::create_directories(folder);
    WriteFile(folder / c.name, kHardNameInput);
    for (const std::string& other : LookAlikes(c.name)) WriteFile(folder / other, "a look-alike: " + other);
    return folder / c.name;
}

// The tree the run must leave: what was there, and the "-J" file beside the input.
inline std::map<std::string, std::string> TreeAfterRun(std::map<std::string, std::string> before,
                                                        const HardName& c)
{
    const std::filesystem::path output = std::filesystem::path(c.folder) / c.output;
    before[output.lexically_normal().string()] = kHardNameOutput;
    return before;
}

}  // namespace tolvern::testing
