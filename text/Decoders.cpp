/*
 * Turns input bytes into code points block by block, so that a sequence may straddle two calls of
 * Feed. Feed picks the routine by encoding: EUC-JP, ISO-2022-JP and UTF-16 go to member decoders,
 * while UTF-8 and 932 are decoded here, with split_ and leadByte_ carrying what a block's end cuts
 * off. Finish has to follow the last Feed, since it turns a piece still held into kInvalid.
 * Nothing checks the room at `out`; the caller provides MaxOutput(n) code points for each block.
 */
#include "text/Decoders.h"

#include <cstdint>
#include <cstring>

#include "codepage/Cp932.h"

namespace tolvern::text {
namespace {

char32_t From932(std::uint16_t cp)
{
    // Tested while still a 16-bit code: once widened, the marker would pass for an ordinary code
    // point.
    return cp == cp932::kNoMapping ? kInvalid : static_cast<char32_t>(cp);
}

}  // namespace

// Reads the code point at p into `out`; false, with the sequence kept for the next
// block, when the end of this one cuts it short.
[[gnu::always_inline]] inline bool Decoder::TakeUtf8(const unsigned char*& p, const unsigned char* end, char32_t*& out)
{
    const std::size_t read = utf8::Read(p, end, *out);
    if (read == 0) {
        split_.Keep(p, end);
        return false;
    }
    ++out;
    p += read;
    return true;
}

char32_t* Decoder::FeedUtf8(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    while (p < end) {
        if (*p < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {  // eight ASCII bytes at a time
                std::memcpy(&word, p, 8);
                // A set top bit in one of the eight bytes stops the word loop; the ASCII bytes
                // before it, seven at most, go through the byte loop below.
                if (word & 0x8080808080808080u) break;
                for (int i = 0; i < 8; ++i) out[i] = p[i];
                out += 8;
                p += 8;
            }
            while (p < end && *p < 0x80) *out++ = *p++;
            continue;
        }
        char32_t cp = 0;
        if (utf8::ReadCommonThreeBytes(p, end, cp)) {
            *out++ = cp;
            p += 3;
            continue;
        }
        if (!TakeUtf8(p, end, out)) break;
    }
    return out;
}

// FeedUtf8's plain twin: every code point read by utf8::Read.
char32_t* Decoder::FeedUtf8Plain(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    while (p < end && TakeUtf8(p, end, out)) {
    }
    return out;
}

char32_t* Decoder::Feed932(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    if (leadByte_ >= 0 && p < end) {
        const unsigned char pair[2] = {static_cast<unsigned char>(leadByte_), *p};
        const unsigned char* q = pair;
        *out++ = From932(cp932::DecodeStep(q, pair + 2));
        // With 0x82 kept and 0xA0 first in this block, the step reads both, q - pair is 2 and p
        // moves by 1. When the step takes the lead byte alone, p stays and the new byte is decoded
        // afresh below.
        p += q - pair - 1;
        leadByte_ = -1;
    }
    while (p < end) {
        if (cp932::IsCodePageLeadByte(*p) && end - p == 1) {
            leadByte_ = *p;
            break;
        }
        *out++ = From932(cp932::DecodeStep(p, end));
    }
    return out;
}

const char* EncodingName(InputEncoding encoding)
{
    switch (encoding) {
    case InputEncoding::Utf8: return "UTF-8";
    case InputEncoding::Cp932: return "CP932";
    case InputEncoding::EucJp: return "EUC-JP";
    case InputEncoding::Iso2022Jp: return "ISO-2022-JP";
    case InputEncoding::Utf16Le: return "UTF-16LE";
    case InputEncoding::Utf16Be: return "UTF-16BE";
    case InputEncoding::Auto: break;
    }
    return "auto";
}

char32_t* Decoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    const unsigned char* const end = in + n;
    switch (encoding_) {
    case InputEncoding::Cp932: return Feed932(in, end, out);
    case InputEncoding::EucJp: return eucJp_.Feed(in, n, out);
    case InputEncoding::Iso2022Jp: return iso2022Jp_.Feed(in, n, out);
    case InputEncoding::Utf16Le:
    case InputEncoding::Utf16Be: return utf16_.Feed(in, n, out);
    default: break;
    }
    // The kept start comes before anything in this block, so it is settled first. A very short
    // block may leave it incomplete still; then the input runs out and split_ waits for the next
    // call.
    for (char32_t cp; !split_.empty() && in < end;)
        if (split_.Complete(in, end, cp)) *out++ = cp;
    return fastPaths_ ? FeedUtf8(in, end, out) : FeedUtf8Plain(in, end, out);
}

char32_t* Decoder::Finish(char32_t* out)
{
    switch (encoding_) {
    case InputEncoding::EucJp: return eucJp_.Finish(out);
    case InputEncoding::Iso2022Jp: return iso2022Jp_.Finish(out);
    case InputEncoding::Utf16Le:
    case InputEncoding::Utf16Be: return utf16_.Finish(out);
    default: break;
    }
    // What is kept is a well-formed start cut short (UTF-8) or a lone lead byte (932).
    if (split_.Finish() || leadByte_ >= 0) *out++ = kInvalid;
    // Cleared so that a second Finish does not report the same byte again.
    leadByte_ = -1;
    return out;
}

}  // namespace tolvern::text
