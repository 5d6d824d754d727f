// The fast path from UTF-8 to code page 932, fed in blocks of any size. It gives
// exactly the bytes of the plain path (MultiByteToWideChar with CP_UTF8, then
// WideCharToMultiByte to 932, flags 0) over the whole text: an ill-formed sequence
// becomes one "?" per maximal subpart, a character the code page cannot hold its
// best-fit form or one "?", and a zero byte passes through as 0x00.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codepage/Utf8.h"

namespace tolvern {

// Told by the converter of each character it writes as "?", with its place: line
// and character counted from 1, where a CR, an LF or a CR LF ends a line.
class Utf8To932Losses {
public:
    virtual ~Utf8To932Losses() = default;
    // `cp` is the code point, or utf8::kIllFormed for an ill-formed piece.
    virtual void Lost(std::uint64_t line, std::uint64_t column, char32_t cp) = 0;
};

class Utf8To932Converter {
public:
    // With `losses`, the converter keeps count of lines and characters as it goes and
    // tells `losses` of each character written as "?".
    explicit Utf8To932Converter(Utf8To932Losses* losses = nullptr);

    // Converts `n` bytes, writing at most MaxOutput(n) bytes at `out`; returns the end
    // of what was written. An incomplete sequence at the end of the block is kept and
    // completed by the next block.
    char* Feed(const unsigned char* in, std::size_t n, char* out);

    // Ends the text: a kept incomplete sequence becomes "?". Writes at most
    // MaxOutput(0) bytes. The converter is then ready for a new text.
    char* Finish(char* out);

    // No character takes more bytes in 932 than in UTF-8, so a block gives at most its
    // own length plus the kept bytes (at most three) of an incomplete sequence.
    static constexpr std::size_t MaxOutput(std::size_t n) { return n + 3; }

    // Where the converter stands in the text when it keeps count.
    struct Place {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
        bool afterCR = false;
    };

private:
    template <bool kCounts>
    char* Convert(const unsigned char* in, std::size_t n, char* out);
    template <bool kCounts>
    char* Put(char32_t cp, char* out, Place& place) const;

    const std::uint16_t* table_;
    utf8::SplitSequence split_;
    Utf8To932Losses* losses_;
    Place place_;
};

}  // namespace tolvern
