// The first stage of the second pipeline: input bytes (UTF-8, code page 932, EUC-JP,
// ISO-2022-JP or UTF-16) to code points, fed in blocks of any size.
#pragma once
#include <cstddef>

#include "codepage/JapaneseDecoders.h"
#include "codepage/Utf8.h"

namespace tolvern::text {

// Stands for one ill-formed piece of the input (a maximal subpart of a UTF-8
// sequence, a sequence of the other encodings that is not well-formed, or a 932
// sequence with no mapping). It is written as U+FFFD in UTF-8
// and as "?" in code page 932; everywhere else it behaves like U+FFFD.
constexpr char32_t kInvalid = utf8::kIllFormed;

// Auto: guessed from the first blocks (text/EncodingGuess.h) before any is decoded.
enum class InputEncoding { Utf8, Cp932, EucJp, Iso2022Jp, Utf16Le, Utf16Be, Auto };

// The name users know the encoding by, as the command line takes it.
const char* EncodingName(InputEncoding encoding);


class Decoder {
public:
    // Without `fastPaths` each code point is read by the general step of its encoding,
    // utf8::Read for UTF-8 (for tests). Not for
    // Auto: the encoding is known by the time a decoder is made.
    explicit Decoder(InputEncoding encoding, bool fastPaths = true)
        : encoding_(encoding),
          fastPaths_(fastPaths),
          eucJp_(fastPaths),
          iso2022Jp_(fastPaths),
          utf16_(encoding == InputEncoding::Utf16Be, fastPaths)
    {
    }
    InputEncoding encoding() const { return encoding_; }

    // Decodes n bytes into at most MaxOutput(n) code points at `out`; returns their
    // end. A sequence cut by the end of the block is completed by the next block.
    char32_t* Feed(const unsigned char* in, std::size_t n, char32_t* out);
    // Ends the input: a kept incomplete sequence becomes kInvalid.
    char32_t* Finish(char32_t* out);

    static constexpr std::size_t MaxOutput(std::size_t n) { return n + 4; }

private:
    char32_t* FeedUtf8(const unsigned char* p, const unsigned char* end, char32_t* out);
    char32_t* FeedUtf8Plain(const unsigned char* p, const unsigned char* end, char32_t* out);
    bool TakeUtf8(const unsigned char*& p, const unsigned char* end, char32_t*& out);
    char32_t* Feed932(const unsigned char* p, const unsigned char* end, char32_t* out);

    InputEncoding encoding_;
    bool fastPaths_;
    utf8::SplitSequence split_;  // UTF-8
    int leadByte_ = -1;          // 932: a lead byte the end of a block cut from its trail byte
    codepage::EucJpDecoder eucJp_;
    codepage::Iso2022JpDecoder iso2022Jp_;
    codepage::Utf16Decoder utf16_;
};

}  // namespace tolvern::text
