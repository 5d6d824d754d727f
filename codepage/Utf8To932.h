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

class Utf8To932Converter {
public:
    Utf8To932Converter();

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

private:
    char* Put(char32_t cp, char* out) const;

    const std::uint16_t* table_;
    utf8::SplitSequence split_;
};

}  // namespace tolvern
