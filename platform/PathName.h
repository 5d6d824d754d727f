// File names between the disk and code page 932, without loss.
//
// A name on disk is a byte string, nearly always UTF-8. Its 932 form writes each
// character that has an exact 932 form in that form, and gives everything else a code
// of its own from the code page's user-defined area (lead bytes F0-F9, 1,880 codes):
// each character with no exact form, each byte that is not part of valid UTF-8, each
// user-defined character (U+E000-U+E757) and each backslash, which the program's paths
// take for a separator. A code, once given, stands for the same thing for the life of
// the table, so the 932 form turns back into the very bytes on disk, and the codes are
// ordinary double-byte characters to everything that splits a 932 path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvern {

// One table of codes. The program uses the one of the process (below); tests make
// their own.
class PathNameCodes {
public:
    static constexpr std::size_t kCapacity = 1880;  // 10 lead bytes x 188 trail bytes

    // What a backslash in an on-disk name is: a character like any other, which gets
    // a code (Linux), or the separator of the system's paths, kept (Windows).
    enum class Backslash { Coded, Separator };

    explicit PathNameCodes(Backslash backslash = Backslash::Coded);

    // The 932 form of an on-disk path. Nothing when the path holds a zero byte (errno
    // EINVAL) or needs more codes than are left (errno EOVERFLOW); the table is then
    // as it was before the call.
    std::optional<std::string> ToAnsi(std::string_view diskPath);

    // The on-disk bytes of a 932 path; false (errno EILSEQ) when a sequence has no
    // mapping or the path holds a zero byte. A user-defined code not yet given out
    // reads as its own character (U+E000-U+E757) and is kept for that from then on.
    bool ToDisk(std::string_view ansiPath, std::string& diskPath);

    // 932 text for a person, in UTF-8: each code given out shows what it stands for,
    // a byte as \xNN; the rest reads as AnsiToUtf8 reads it.
    // With `names`, control characters are escaped too.
    std::string ToDisplay(std::string_view ansi, bool names = false) const;

    std::size_t CodesUsed() const { return used_; }

private:
    std::optional<std::uint16_t> CodeFor(const std::string& token, char32_t cp,
                                         std::vector<std::string>& added);
    void Assign(std::size_t index, const std::string& token, std::vector<std::string>& added);
    void Undo(const std::vector<std::string>& added);

    std::unordered_map<std::string, std::uint16_t> codeOf_;  // token -> code
    std::vector<std::string> tokenOf_;                       // by index; empty when free
    std::size_t next_ = 0;                                   // no free index below this
    std::size_t used_ = 0;
    Backslash backslash_;
};

// The table of the process, shared by every call below (they may come from any thread).
// On Windows a backslash is a separator there.

// The 932 form of an on-disk path (bytes as the system gives them). std::nullopt when
// the user-defined area is used up (errno EOVERFLOW) or the path holds a zero byte
// (errno EINVAL).
std::optional<std::string> DiskPathToAnsi(std::string_view diskPath);

// Back to the exact on-disk bytes; false (errno EILSEQ) when there are none.
bool AnsiPathToDisk(std::string_view ansiPath, std::string& diskPath);

// A 932 path or text as a person should read it, in UTF-8: the real name, with each
// byte of a name that is not valid UTF-8 escaped as \xNN.
std::string AnsiToDisplay(std::string_view ansi);

// A 932 path as a message should show it: as AnsiToDisplay, and each byte of a
// control character (a line end, a tab, an escape) escaped as \xNN too.
std::string AnsiPathToDisplay(std::string_view ansi);

// An on-disk path as a terminal should show it: valid UTF-8 as it is, control
// characters and every other byte escaped as \xNN.
std::string DiskPathToDisplay(std::string_view diskPath);

// What a person is told when a name needs a code and none is left, in UTF-8.
extern const char* const kPathCodesUsedUpMessage;

}  // namespace tolvern
