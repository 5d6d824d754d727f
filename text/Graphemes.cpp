/*
 * Measures and classifies grapheme clusters, and finds their boundaries where the header's quick
 * test cannot decide. Widths come from the NFC form, looked up in the character table, so that
 * they agree with the 932 bytes where an exact form exists. kInvalid is passed to utf8proc as
 * U+FFFD.
 */
#include "text/Graphemes.h"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>

#include "text/Decoders.h"

namespace tolvern::text {
namespace {

constexpr char32_t kCR = 0x0D, kLF = 0x0A, kTab = 0x09, kFullStop = 0x3002;

utf8proc_int32_t ForLibrary(char32_t cp)
{
    return static_cast<utf8proc_int32_t>(cp == kInvalid ? 0xFFFD : cp);
}

// Width of a cluster of several code points: the exact 932 form's length when its
// NFC form has one (か + U+3099 is が), otherwise by East Asian Width.
std::uint8_t ClusterWidth(const Cluster& c)
{
    char32_t nfc[kMaxClusterLength];
    std::copy(c.cps, c.cps + c.length, nfc);
    const int n = ComposeNfc(nfc, c.length);
    int bytes = 0;
    bool exact = true;
    std::uint8_t wide = 1;
    for (int i = 0; i < n; ++i) {
        const CharInfo info = LookUpChar(nfc[i]);
        exact = exact && info.exact();
        bytes += info.code < 0x100 ? 1 : 2;
        wide = std::max(wide, info.width);
    }
    // Half-width ｶ followed by ﾞ stays two code points in NFC, one byte each, so the width is 2.
    // Longer clusters are capped at 2 as well.
    if (exact) return static_cast<std::uint8_t>(std::min(bytes, 2));
    return wide;
}

}  // namespace

int ComposeNfc(char32_t* cps, int length)
{
    utf8proc_int32_t buffer[kMaxClusterLength * 4];
    utf8proc_ssize_t n = 0;
    for (int i = 0; i < length; ++i) {
        const utf8proc_ssize_t got = utf8proc_decompose_char(
            ForLibrary(cps[i]), buffer + n, static_cast<utf8proc_ssize_t>(std::size(buffer)) - n,
            static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE), nullptr);
        // The library returns the count it needs even when that exceeds the room given, so the sum
        // is checked before n grows. cps is untouched until the end, which lets each early return
        // leave the input intact.
        if (got < 0 || n + got > static_cast<utf8proc_ssize_t>(std::size(buffer))) return length;  // left as is
        n += got;
    }
    n = utf8proc_normalize_utf32(buffer, n, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // Some characters do not recompose, so the result can be longer than the input; the caller's
    // array is only known to hold `length`. On success a kInvalid comes back as U+FFFD.
    if (n < 0 || n > length) return length;
    for (utf8proc_ssize_t i = 0; i < n; ++i) cps[i] = static_cast<char32_t>(buffer[i]);
    return static_cast<int>(n);
}

void Classify(Cluster& c, bool anyLineEnd, bool tabIsText)
{
    c.fullStop = false;
    const char32_t first = c.cps[0];
    if (c.length == 2 && first == kCR && c.cps[1] == kLF) {
        c.kind = CharKind::LineEnd;
        c.width = 1;
        return;
    }
    if (c.length == 1 && (first == kCR || first == kLF) && anyLineEnd) {
        c.kind = CharKind::LineEnd;
        c.width = 1;
        return;
    }
    if (c.length == 1 && first == kTab && !tabIsText) {
        c.kind = CharKind::Tab;
        c.width = 1;
        return;
    }
    c.kind = CharKind::Text;
    c.width = c.length == 1 ? LookUpChar(first).width : ClusterWidth(c);
    c.fullStop = c.length == 1 && first == kFullStop;
}

bool GraphemeSegmenter::Slow(char32_t previous, char32_t cp)
{
    // state_ carries over from pair to pair: four regional indicators in a row make two flags only
    // if the pairs are passed in order, none skipped.
    return utf8proc_grapheme_break_stateful(ForLibrary(previous), ForLibrary(cp), &state_);
}

}  // namespace tolvern::text
