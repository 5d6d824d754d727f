#include "text/InputWatch.h"

#include <cstring>

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"
#include "text/Decoders.h"

namespace tolvern::text {

void ConversionLosses::Lost(std::uint64_t line, std::uint64_t column, char32_t cp)
{
    // An ill-formed piece is noted twice, as invalid input and as a character that cannot be
    // written.
    if (cp == kInvalid) report_.NoteInvalid(line, column);
    const char32_t shown = cp == kInvalid ? 0xFFFD : cp;
    report_.NoteUnwritable(line, column, &shown, 1);
}

void ConversionLosses::LostMore(std::uint64_t count, std::uint64_t illFormed)
{
    // The first ill-formed piece came by Lost, with its place.
    report_.unwritable += count;
    report_.invalid += illFormed;
}

Utf8LossScanner::Utf8LossScanner(TextReport& report, bool fastPaths)
    : losses_(report), table_(cp932::EncodeTable()), fastPaths_(fastPaths)
{
}

void Utf8LossScanner::Ascii(unsigned char b)
{
    first_ = false;
    if (b == '\r' || (b == '\n' && !afterCR_)) {
        ++line_;
        column_ = 1;
    } else if (b != '\n') {
        ++column_;
    }
    afterCR_ = b == '\r';
}

[[gnu::always_inline]] inline void Utf8LossScanner::NonAscii(char32_t cp)
{
    afterCR_ = false;
    if (first_) {
        first_ = false;
        if (cp == 0xFEFF) return;  // the byte-order mark, which the conversion drops
    }
    // The range test comes first because the table is indexed by BMP code points only.
    if (cp >= 0x10000 || table_[cp] == cp932::kNoMapping) losses_.Lost(line_, column_, cp);
    ++column_;
}

// The common case, with the count in a register: ASCII other than CR and LF, and
// characters of the common three-byte form that the code page holds. Returns where
// something else begins.
const unsigned char* Utf8LossScanner::Plain(const unsigned char* p, const unsigned char* end)
{
    const std::uint16_t* const table = table_;
    std::uint64_t column = column_;
    const unsigned char* const start = p;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b == '\r' || b == '\n') break;
            ++column;
            ++p;
            continue;
        }
        char32_t cp = 0;
        if (!utf8::ReadCommonThreeBytes(p, end, cp) || table[cp] == cp932::kNoMapping) break;  // U+FEFF among them
        ++column;
        p += 3;
    }
    // When nothing was consumed the flags must survive: first_ for a byte-order mark that opens
    // the input, afterCR_ for an LF that completes a CR LF, perhaps across two blocks.
    if (p != start) {
        column_ = column;
        afterCR_ = first_ = false;
    }
    return p;
}

void Utf8LossScanner::Feed(const unsigned char* data, std::size_t n)
{
    const unsigned char* const end = data + n;
    for (char32_t cp; !split_.empty() && data < end;)
        if (split_.Complete(data, end, cp)) NonAscii(cp);
    const unsigned char* p = data;
    while (p < end) {
        // Tried again after each character handled below, so one line end or lost character does
        // not end the fast run for the block.
        if (fastPaths_) p = Plain(p, end);
        if (p == end) break;
        if (*p < 0x80) {
            Ascii(*p++);
            continue;
        }
        char32_t cp = 0;
        const std::size_t read = utf8::Read(p, end, cp);
        if (read == 0) {
            split_.Keep(p, end);
            break;
        }
        NonAscii(cp);
        p += read;
    }
}

void Utf8LossScanner::Finish()
{
    if (split_.Finish()) NonAscii(kInvalid);  // a well-formed start cut short by the end
}

char* InputWatchStage::Feed(const unsigned char* in, std::size_t n, char* out)
{
    Watch(in, n);
    // An empty block may come with null pointers, which memcpy does not allow even for zero bytes.
    if (n > 0) std::memcpy(out, in, n);
    return out + n;
}

char* InputWatchStage::Finish(char* out)
{
    sniffer_.Tell(report_);
    return out;
}

}  // namespace tolvern::text
