#include "codepage/Utf8.h"

#include <algorithm>
#include <cstring>

namespace tolvern::utf8 {

void SplitSequence::Keep(const unsigned char* p, const unsigned char* end)
{
    length_ = static_cast<std::size_t>(end - p);
    std::memcpy(bytes_, p, length_);
}

bool SplitSequence::Complete(const unsigned char*& in, const unsigned char* end, char32_t& cp)
{
    unsigned char joined[8];
    std::memcpy(joined, bytes_, length_);
    const std::size_t taken = std::min<std::size_t>(4, static_cast<std::size_t>(end - in));
    std::memcpy(joined + length_, in, taken);
    const std::size_t read = Read(joined, joined + length_ + taken, cp);
    if (read == 0) {  // still cut short: a tiny block
        std::memcpy(bytes_ + length_, in, taken);
        length_ += taken;
        in += taken;
        return false;
    }
    // The kept bytes began a well-formed sequence, so the piece read holds them all.
    in += read - length_;
    length_ = 0;
    return true;
}

bool SplitSequence::Finish()
{
    const bool kept = length_ > 0;
    length_ = 0;
    return kept;
}

char32_t DecodeStep(const unsigned char*& p, const unsigned char* end)
{
    char32_t cp = kIllFormed;
    const std::size_t read = Read(p, end, cp);
    p = read == 0 ? end : p + read;  // a start cut short by the end is the whole subpart
    return cp == kIllFormed ? kReplacement : cp;
}

void Append(std::string& out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, Write(bytes, cp));
}

}  // namespace tolvern::utf8
