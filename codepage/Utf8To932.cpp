#include "codepage/Utf8To932.h"

#include <algorithm>
#include <cstring>

#include "codepage/Cp932.h"

namespace tolvern {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Whether an 8-byte word of ASCII holds a CR or an LF.
inline bool HasLineEnd(std::uint64_t word)
{
    const std::uint64_t lf = word ^ (kOnes * 0x0A);
    const std::uint64_t cr = word ^ (kOnes * 0x0D);
    return (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighBits;
}

// An ASCII byte moves the place: CR, LF and CR LF end a line.
inline void Step(Utf8To932Converter::Place& place, unsigned char b)
{
    if (b == '\r' || (b == '\n' && !place.afterCR)) {
        ++place.line;
        place.column = 1;
    } else if (b != '\n') {
        ++place.column;
    }
    place.afterCR = b == '\r';
}

}  // namespace

Utf8To932Converter::Utf8To932Converter(Utf8To932Losses* losses) : table_(cp932::EncodeTable()), losses_(losses) {}

// Writes the 932 form of a character, or "?" (for an ill-formed piece too).
template <bool kCounts>
[[gnu::always_inline]] inline char* Utf8To932Converter::Put(char32_t cp, char* out, Place& place) const
{
    const std::uint16_t code = cp < 0x10000 ? table_[cp] : cp932::kNoMapping;
    if constexpr (kCounts) {
        if (code == cp932::kNoMapping) losses_->Lost(place.line, place.column, cp);
        ++place.column;
        place.afterCR = false;
    }
    return cp932::WriteCodeOr(out, code, '?');
}

char* Utf8To932Converter::Feed(const unsigned char* in, std::size_t n, char* out)
{
    return losses_ ? Convert<true>(in, n, out) : Convert<false>(in, n, out);
}

// Without counts, runs of ASCII go by 8 bytes at a time; with them, by 8 bytes
// without a line end, the rest byte by byte.
template <bool kCounts>
char* Utf8To932Converter::Convert(const unsigned char* in, std::size_t n, char* out)
{
    Place place = place_;
    const unsigned char* const end = in + n;
    for (char32_t cp; !split_.empty() && in < end;)
        if (split_.Complete(in, end, cp)) out = Put<kCounts>(cp, out, place);
    const unsigned char* p = in;
    while (p < end) {
        if (*p < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {
                std::memcpy(&word, p, 8);
                if ((word & kHighBits) || (kCounts && HasLineEnd(word))) break;
                std::memcpy(out, p, 8);
                p += 8;
                out += 8;
                if constexpr (kCounts) {
                    place.column += 8;
                    place.afterCR = false;
                }
            }
            const unsigned char* const stop = kCounts ? std::min(end, p + 8) : end;
            while (p < stop && *p < 0x80) {
                if constexpr (kCounts) Step(place, *p);
                *out++ = static_cast<char>(*p++);
            }
            continue;
        }
        char32_t cp = 0;
        if (utf8::ReadCommonThreeBytes(p, end, cp)) {
            out = Put<kCounts>(cp, out, place);
            p += 3;
            continue;
        }
        const std::size_t read = utf8::Read(p, end, cp);
        if (read == 0) {
            split_.Keep(p, end);
            break;
        }
        out = Put<kCounts>(cp, out, place);
        p += read;
    }
    place_ = place;
    return out;
}

char* Utf8To932Converter::Flush(char* out)
{
    if (split_.Finish()) out = losses_ ? Put<true>(utf8::kIllFormed, out, place_) : Put<false>(utf8::kIllFormed, out, place_);
    return out;
}

char* Utf8To932Converter::Finish(char* out)
{
    out = Flush(out);
    place_ = {};
    return out;
}

std::size_t Utf8To932Converter::Cut(const unsigned char* data, std::size_t n)
{
    auto continues = [data](std::size_t i) { return (data[i] & 0xC0) == 0x80; };
    for (std::size_t p = n; p > 0 && n - p <= kMostLeftByCut; --p) {
        if (data[p - 1] < 0x80 && data[p - 1] != '\r') return p;
        if (p == n) continue;  // what follows is not known
        // No cut falls here between a CR and its LF: the one after the LF came first.
        if (!continues(p) || (p >= 3 && continues(p - 1) && continues(p - 2) && continues(p - 3))) return p;
    }
    return 0;
}

void Utf8To932BlockLosses::Lost(std::uint64_t line, std::uint64_t column, char32_t cp)
{
    const bool illFormed = cp == utf8::kIllFormed;
    if (placed_.size() < placesNeeded_ || (illFormed && !illFormedPlaced_)) {
        placed_.push_back({{line, column, false}, cp});
        illFormedPlaced_ = illFormedPlaced_ || illFormed;
    } else {
        LostMore(1, illFormed ? 1 : 0);
    }
}

void Utf8To932BlockLosses::LostMore(std::uint64_t count, std::uint64_t illFormed)
{
    more_ += count;
    moreIllFormed_ += illFormed;
}

void Utf8To932BlockLosses::Clear()
{
    placed_.clear();
    illFormedPlaced_ = false;
    more_ = moreIllFormed_ = 0;
}

void Utf8To932BlockLosses::Tell(Utf8To932Losses& losses, const Utf8To932Converter::Place& start) const
{
    for (const Loss& loss : placed_) {
        const Utf8To932Converter::Place at = loss.place.From(start);
        losses.Lost(at.line, at.column, loss.cp);
    }
    if (more_ > 0) losses.LostMore(more_, moreIllFormed_);
}

}  // namespace tolvern
