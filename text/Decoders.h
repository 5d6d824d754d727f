// The first stage of the second pipeline: input bytes, UTF-8 or code page 932, to
// code points, fed in blocks of any size.
#pragma once
#include <cstddef>

namespace tolvern::text {

// Stands for one ill-formed piece of the input (a maximal subpart of a UTF-8
// sequence, or a 932 sequence with no mapping). It is written as U+FFFD in UTF-8
// and as "?" in code page 932; everywhere else it behaves like U+FFFD.
constexpr char32_t kInvalid = 0x110000;

enum class InputEncoding { Utf8, Cp932 };

// Reads one UTF-8 character at p (p < end) into `cp` and advances p past it; an
// ill-formed piece reads as kInvalid. False, with p left as it was, when the
// sequence is a well-formed start that `end` cuts short.
bool DecodeUtf8(const unsigned char*& p, const unsigned char* end, char32_t& cp);

class Decoder {
public:
    // Without `fastPaths` each code point is read by DecodeUtf8 (for tests).
    explicit Decoder(InputEncoding encoding, bool fastPaths = true) : encoding_(encoding), fastPaths_(fastPaths) {}

    // Decodes n bytes into at most MaxOutput(n) code points at `out`; returns their
    // end. A sequence cut by the end of the block is completed by the next block.
    char32_t* Feed(const unsigned char* in, std::size_t n, char32_t* out);
    // Ends the input: a kept incomplete sequence becomes kInvalid.
    char32_t* Finish(char32_t* out);

    static constexpr std::size_t MaxOutput(std::size_t n) { return n + 4; }

private:
    char32_t* FeedKept(const unsigned char*& in, const unsigned char* end, char32_t* out);
    char32_t* FeedUtf8(const unsigned char* p, const unsigned char* end, char32_t* out);
    char32_t* FeedUtf8Plain(const unsigned char* p, const unsigned char* end, char32_t* out);
    bool TakeUtf8(const unsigned char*& p, const unsigned char* end, char32_t*& out);
    char32_t* Feed932(const unsigned char* p, const unsigned char* end, char32_t* out);

    InputEncoding encoding_;
    bool fastPaths_;
    unsigned char kept_[4] = {};
    std::size_t keptLength_ = 0;
};

}  // namespace tolvern::text
