#include "text/Decoders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"

namespace tolvern::text {
namespace {

// The length a well-formed UTF-8 sequence starting with `b` would have.
int SequenceLength(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

enum class Step { Done, Incomplete };

Step DecodeOne(const unsigned char*& p, const unsigned char* end, char32_t& cp)
{
    return DecodeUtf8(p, end, cp) ? Step::Done : Step::Incomplete;
}

char32_t From932(std::uint16_t cp)
{
    return cp == cp932::kNoMapping ? kInvalid : static_cast<char32_t>(cp);
}

}  // namespace

// utf8::DecodeStep reads an ill-formed piece as U+FFFD; told apart here from a real
// U+FFFD and from a sequence that the end of the block cut short.
bool DecodeUtf8(const unsigned char*& p, const unsigned char* end, char32_t& cp)
{
    const unsigned char* start = p;
    cp = utf8::DecodeStep(p, end);
    if (cp != utf8::kReplacement) return true;
    const auto used = p - start;
    if (used == 3 && start[0] == 0xEF && start[1] == 0xBF && start[2] == 0xBD) return true;
    if (p == end && used < SequenceLength(start[0])) {
        p = start;
        return false;
    }
    cp = kInvalid;
    return true;
}

// Completes the sequence kept from the previous block.
char32_t* Decoder::FeedKept(const unsigned char*& in, const unsigned char* end, char32_t* out)
{
    unsigned char joined[8];
    std::memcpy(joined, kept_, keptLength_);
    const std::size_t taken = std::min<std::size_t>(4, static_cast<std::size_t>(end - in));
    std::memcpy(joined + keptLength_, in, taken);
    const unsigned char* p = joined;
    const unsigned char* joinedEnd = joined + keptLength_ + taken;

    char32_t cp = 0;
    if (encoding_ == InputEncoding::Utf8) {
        if (DecodeOne(p, joinedEnd, cp) == Step::Incomplete) {
            std::memcpy(kept_, joined, keptLength_ + taken);  // still short: a tiny block
            keptLength_ += taken;
            in += taken;
            return out;
        }
    } else {
        cp = From932(cp932::DecodeStep(p, joinedEnd));
    }
    *out++ = cp;
    // The kept bytes began a well-formed sequence, so the piece read takes them all.
    in += static_cast<std::size_t>(p - joined) - keptLength_;
    keptLength_ = 0;
    return out;
}

char32_t* Decoder::FeedUtf8(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {  // eight ASCII bytes at a time
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080u) break;
                for (int i = 0; i < 8; ++i) out[i] = p[i];
                out += 8;
                p += 8;
            }
            while (p < end && *p < 0x80) *out++ = *p++;
            continue;
        }
        if (b >= 0xE1 && b <= 0xEF && b != 0xED && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            *out++ = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            p += 3;
            continue;
        }
        if (!TakeUtf8(p, end, out)) break;
    }
    return out;
}

// FeedUtf8's plain twin: every code point read by DecodeUtf8.
char32_t* Decoder::FeedUtf8Plain(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    while (p < end && TakeUtf8(p, end, out)) {
    }
    return out;
}

// Reads the code point at p into `out`; false, with the sequence kept for the next
// block, when the end of this one cuts it short.
bool Decoder::TakeUtf8(const unsigned char*& p, const unsigned char* end, char32_t*& out)
{
    char32_t cp = 0;
    if (DecodeOne(p, end, cp) == Step::Incomplete) {
        keptLength_ = static_cast<std::size_t>(end - p);
        std::memcpy(kept_, p, keptLength_);
        return false;
    }
    *out++ = cp;
    return true;
}

char32_t* Decoder::Feed932(const unsigned char* p, const unsigned char* end, char32_t* out)
{
    while (p < end) {
        if (cp932::IsCodePageLeadByte(*p) && end - p == 1) {
            kept_[0] = *p;
            keptLength_ = 1;
            break;
        }
        *out++ = From932(cp932::DecodeStep(p, end));
    }
    return out;
}

char32_t* Decoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    const unsigned char* end = in + n;
    while (keptLength_ > 0 && in < end) out = FeedKept(in, end, out);
    if (encoding_ == InputEncoding::Cp932) return Feed932(in, end, out);
    return fastPaths_ ? FeedUtf8(in, end, out) : FeedUtf8Plain(in, end, out);
}

char32_t* Decoder::Finish(char32_t* out)
{
    if (keptLength_ == 0) return out;
    // What is kept is a well-formed start cut short (UTF-8) or a lone lead byte (932).
    keptLength_ = 0;
    *out++ = kInvalid;
    return out;
}

}  // namespace tolvern::text
