#include "platform/PathName.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"

namespace tolvern {
namespace {

constexpr unsigned char kFirstLead = 0xF0;  // the user-defined area: F040-F9FC
constexpr unsigned char kLastLead = 0xF9;
constexpr std::size_t kTrailsPerLead = 188;
constexpr std::size_t kLowTrails = 0x7F - 0x40;  // 40-7E, then 80-FC
constexpr char32_t kFirstUserDefined = 0xE000;   // the character of F040, and on in order

// The inverse of IndexOf. Trail bytes skip 7F: index 62 gives F07E, 63 gives F080, and 188 starts
// the next lead byte with F140.
std::uint16_t CodeAt(std::size_t index)
{
    const std::size_t lead = kFirstLead + index / kTrailsPerLead;
    const std::size_t t = index % kTrailsPerLead;
    const std::size_t trail = t < kLowTrails ? 0x40 + t : 0x80 + (t - kLowTrails);
    return static_cast<std::uint16_t>(lead << 8 | trail);
}

// The index of a user-defined code; nothing for any other pair of bytes.
std::optional<std::size_t> IndexOf(unsigned char lead, unsigned char trail)
{
    if (lead < kFirstLead || lead > kLastLead || !cp932::IsCodePageTrailByte(trail))
        return std::nullopt;
    // Trail 80 follows 7E without a gap, so F9FC gives 9 * 188 + 187 = 1879, the last index.
    const std::size_t t = trail <= 0x7E ? trail - 0x40u : trail - 0x80u + kLowTrails;
    return (lead - kFirstLead) * kTrailsPerLead + t;
}

// Needs two bytes to look at: a lead byte that ends the text is left to the caller's ordinary
// decoding.
std::optional<std::size_t> IndexAt(const unsigned char* p, const unsigned char* end)
{
    return end - p < 2 ? std::nullopt : IndexOf(p[0], p[1]);
}

bool IsUserDefined(char32_t cp)
{
    return cp >= kFirstUserDefined && cp < kFirstUserDefined + PathNameCodes::kCapacity;
}

void AppendCode(std::string& out, std::uint16_t code)
{
    // A code up to FF is one byte; writing its high half too would put a zero byte in the name.
    if (code > 0xFF)
        out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

// The 932 code of `cp` when reading that code gives `cp` back.
std::optional<std::uint16_t> ExactCode(char32_t cp, PathNameCodes::Backslash backslash)
{
    if (cp >= 0x10000 || (cp == '\\' && backslash == PathNameCodes::Backslash::Coded) || IsUserDefined(cp))
        return std::nullopt;
    const std::uint16_t code = cp932::EncodeTable()[cp];
    if (code == cp932::kNoMapping)
        return std::nullopt;
    std::string bytes;
    AppendCode(bytes, code);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (cp932::DecodeStep(p, p + bytes.size()) != cp)
        return std::nullopt;
    return code;
}

// One piece of an on-disk name: a well-formed UTF-8 character, or one byte that is
// not part of one (cp is then nothing).
struct Piece {
    std::string bytes;
    std::optional<char32_t> cp;
};

Piece NextPiece(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char* start = p;
    const char32_t cp = utf8::DecodeStep(p, end);
    std::string bytes(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    // The decoder returns the replacement character for malformed input, but a name may also
    // really contain U+FFFD; only its own three bytes tell the two apart.
    if (cp != utf8::kReplacement || bytes == "\xEF\xBF\xBD")
        return {std::move(bytes), cp};
    // Steps back to just after the first byte, whatever the decoder consumed, so that no byte is
    // lost: E3 81 before an "A" gives the pieces E3, 81 and "A".
    p = start + 1;
    return {bytes.substr(0, 1), std::nullopt};
}

void AppendEscaped(std::string& out, unsigned char byte)
{
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// C0 and C1 controls and DEL: shown raw they would move the cursor or end the line.
bool IsControl(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// A character (its UTF-8 bytes) as a person reads it: a control escaped byte by byte.
void AppendCharacter(std::string& out, const std::string& bytes, char32_t cp)
{
    if (!IsControl(cp)) {
        out += bytes;
        return;
    }
    // U+0085, stored as C2 85, comes out as \xc2\x85.
    for (const char b : bytes) AppendEscaped(out, static_cast<unsigned char>(b));
}

// A token as a person reads it: a lone byte escaped, a character as itself.
void AppendShown(std::string& out, const std::string& token, bool names)
{
    const auto first = static_cast<unsigned char>(token[0]);
    // A well-formed character of one byte is below 80, so this token can only be a stray byte.
    if (token.size() == 1 && first >= 0x80) {
        AppendEscaped(out, first);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(token.data());
    if (names)
        AppendCharacter(out, token, utf8::DecodeStep(p, p + token.size()));
    else
        out += token;
}

}  // namespace

PathNameCodes::PathNameCodes(Backslash backslash) : tokenOf_(kCapacity), backslash_(backslash) {}

// The slot must be free. Both maps change together, and `added` records the token so that Undo can
// take it out again.
void PathNameCodes::Assign(std::size_t index, const std::string& token, std::vector<std::string>& added)
{
    tokenOf_[index] = token;
    codeOf_.emplace(token, CodeAt(index));
    added.push_back(token);
    ++used_;
}

void PathNameCodes::Undo(const std::vector<std::string>& added)
{
    for (const std::string& token : added) {
        const std::uint16_t code = codeOf_.at(token);
        const std::size_t index = *IndexOf(static_cast<unsigned char>(code >> 8), code & 0xFF);
        tokenOf_[index].clear();
        codeOf_.erase(token);
        --used_;
        // Keeps the rule CodeFor's search relies on: no index below next_ is free.
        next_ = std::min(next_, index);
    }
}

// A user-defined character keeps its own code while that is free, so a name holding
// one keeps the form it has without the table; everything else takes the next free code.
std::optional<std::uint16_t> PathNameCodes::CodeFor(const std::string& token, char32_t cp,
                                                    std::vector<std::string>& added)
{
    // A token keeps the code it was first given, so the same disk name gives the same 932 name
    // each time.
    if (const auto found = codeOf_.find(token); found != codeOf_.end())
        return found->second;
    // kCapacity stands for "no code of its own". In an empty table a stray FF byte takes index 0
    // (F040); U+E000, which would own that slot, then moves on to F041.
    std::size_t index = IsUserDefined(cp) ? cp - kFirstUserDefined : kCapacity;
    if (index == kCapacity || !tokenOf_[index].empty()) {
        while (next_ < kCapacity && !tokenOf_[next_].empty())
            ++next_;
        if (next_ == kCapacity)
            return std::nullopt;
        index = next_;
    }
    Assign(index, token, added);
    return CodeAt(index);
}

std::optional<std::string> PathNameCodes::ToAnsi(std::string_view diskPath)
{
    std::string ansi;
    std::vector<std::string> added;
    const auto* p = reinterpret_cast<const unsigned char*>(diskPath.data());
    const auto* end = p + diskPath.size();
    while (p < end) {
        const Piece piece = NextPiece(p, end);
        if (piece.cp == U'\0') {
            Undo(added);
            errno = EINVAL;
            return std::nullopt;
        }
        if (const auto exact = piece.cp ? ExactCode(*piece.cp, backslash_) : std::nullopt) {
            AppendCode(ansi, *exact);
            continue;
        }
        const auto code = CodeFor(piece.bytes, piece.cp.value_or(0), added);
        if (!code) {
            Undo(added);
            errno = EOVERFLOW;
            return std::nullopt;
        }
        AppendCode(ansi, *code);
    }
    return ansi;
}

bool PathNameCodes::ToDisk(std::string_view ansiPath, std::string& diskPath)
{
    // Cleared first, so `ansiPath` must not view `diskPath`. After a failure it holds the part
    // converted so far.
    diskPath.clear();
    std::vector<std::string> added;
    const auto* p = reinterpret_cast<const unsigned char*>(ansiPath.data());
    const auto* end = p + ansiPath.size();
    while (p < end) {
        if (const auto index = IndexAt(p, end)) {
            // A code nobody has been lent means its own character, F040 being U+E000. Recording
            // that here stops a later disk name from borrowing the code for something else.
            if (tokenOf_[*index].empty()) {
                std::string own;
                utf8::Append(own, kFirstUserDefined + static_cast<char32_t>(*index));
                Assign(*index, own, added);
            }
            diskPath += tokenOf_[*index];
            p += 2;
            continue;
        }
        const std::uint16_t cp = cp932::DecodeStep(p, end);
        // A zero byte would cut the name short in a system call.
        if (cp == cp932::kNoMapping || cp == 0) {
            Undo(added);
            errno = EILSEQ;
            return false;
        }
        utf8::Append(diskPath, cp);
    }
    return true;
}

// Never fails and never assigns: a user-defined code not in the table is decoded as plain 932.
// `names` also escapes controls; stray bytes are escaped either way.
std::string PathNameCodes::ToDisplay(std::string_view ansi, bool names) const
{
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(ansi.data());
    const auto* end = p + ansi.size();
    while (p < end) {
        const auto index = IndexAt(p, end);
        if (index && !tokenOf_[*index].empty()) {
            AppendShown(shown, tokenOf_[*index], names);
            p += 2;
            continue;
        }
        const std::uint16_t decoded = cp932::DecodeStep(p, end);
        const char32_t cp = decoded == cp932::kNoMapping ? cp932::kUnmappedRead : decoded;
        if (names && IsControl(cp)) {
            std::string bytes;
            utf8::Append(bytes, cp);
            AppendCharacter(shown, bytes, cp);
        } else {
            utf8::Append(shown, cp);
        }
    }
    return shown;
}

namespace {

// Not recursive: the PathNameCodes methods don't lock, and the functions below must not call one
// another while holding it. Display needs it too, as another thread may be assigning.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

PathNameCodes& ProcessTable()
{
#ifdef _WIN32
    static PathNameCodes codes(PathNameCodes::Backslash::Separator);
#else
    static PathNameCodes codes;
#endif
    return codes;
}

}  // namespace

std::optional<std::string> DiskPathToAnsi(std::string_view diskPath)
{
    const std::lock_guard<std::mutex> hold(TableLock());
    return ProcessTable().ToAnsi(diskPath);
}

bool AnsiPathToDisk(std::string_view ansiPath, std::string& diskPath)
{
    const std::lock_guard<std::mutex> hold(TableLock());
    return ProcessTable().ToDisk(ansiPath, diskPath);
}

// Leaves control characters as they are, so line breaks in a longer text survive;
// AnsiPathToDisplay escapes them.
std::string AnsiToDisplay(std::string_view ansi)
{
    const std::lock_guard<std::mutex> hold(TableLock());
    return ProcessTable().ToDisplay(ansi);
}

std::string AnsiPathToDisplay(std::string_view ansi)
{
    const std::lock_guard<std::mutex> hold(TableLock());
    return ProcessTable().ToDisplay(ansi, true);
}

// Works from the disk bytes without table or lock, so it can still show a name when the codes have
// run out.
std::string DiskPathToDisplay(std::string_view diskPath)
{
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(diskPath.data());
    const auto* end = p + diskPath.size();
    while (p < end) {
        const Piece piece = NextPiece(p, end);
        if (piece.cp)
            AppendCharacter(shown, piece.bytes, *piece.cp);
        else
            AppendEscaped(shown, static_cast<unsigned char>(piece.bytes[0]));
    }
    return shown;
}

// For the EOVERFLOW case of ToAnsi. Codes taken by successful conversions are never given back,
// hence the restart. The count in the text is 10 lead bytes times 188 and must follow those
// constants.
const char* const kPathCodesUsedUpMessage =
    "ファイル名に使える外字 (コードページ 932 のユーザー定義領域、1,880 文字) を使い切りました。"
    "起動し直してください。";

}  // namespace tolvern
