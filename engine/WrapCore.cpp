#include "WrapCore.h"

#include <array>
#include <cstring>
#include <limits>

#include "SjisBytes.h"

namespace tolvern {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kTab = 0x09;

// Counters wrap like the 32-bit integers they stand for, without undefined behaviour.
constexpr std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A plain byte is one whose step is always a counted single byte, whatever follows.
constexpr std::array<bool, 256> MakePlainTable()
{
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = !IsSjisLeadByte(b) && b != kCR && b != kTab;
    return t;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

inline char* Break(char* out)
{
    out[0] = static_cast<char>(kCR);
    out[1] = static_cast<char>(kLF);
    return out + 2;
}

}  // namespace

WrapCore::WrapCore(const WrapSettings& settings) : settings_(settings) {}

char* WrapCore::LengthTests(bool stateIsZero, char* out)
{
    justBroke_ = false;
    if (!settings_.countHalfWidth && count_ == settings_.limit) {
        out = Break(out);
        count_ = width_ = 0;
        justBroke_ = true;
    }
    const std::int32_t w = stateIsZero ? Add(width_, 1) : width_;
    if (settings_.countHalfWidth && w >= settings_.limit) {
        out = Break(out);
        count_ = width_ = 0;
        justBroke_ = true;
    }
    return out;
}

// One step of the machine: held_ is the first byte of the pair, `second` the byte
// that completes it (or -1 at end of input, possible only from Held0).
char* WrapCore::Step(int second, char* out)
{
    const unsigned char first = held_;
    bool pairUsedUp = false;

    if (first == kCR && second == kLF) {
        pairUsedUp = true;
        if (settings_.keepLineEnds && !justBroke_) {
            out = Break(out);
            count_ = width_ = 0;
        }
    } else if (first == kTab) {
        // The TAB is dropped; the byte it was paired with stays pending.
    } else if (IsSjisLeadByte(first) && IsSjisTrailByte(second)) {
        pairUsedUp = true;
        *out++ = static_cast<char>(first);
        *out++ = static_cast<char>(second);
        count_ = Add(count_, 1);
        width_ = Add(width_, 2);
        if (settings_.breakAtFullStop && first == 0x81 && second == 0x42) {
            out = Break(out);
            count_ = width_ = 0;
        }
    } else {
        *out++ = static_cast<char>(first);
        count_ = Add(count_, 1);
        width_ = Add(width_, 1);
    }

    if (pairUsedUp) {
        phase_ = Phase::Empty;
    } else {
        // The second byte becomes the pending one; at end of input it is the marker,
        // which Finish never writes.
        phase_ = second < 0 ? Phase::Empty : Phase::Held12;
        held_ = static_cast<unsigned char>(second);
    }
    return LengthTests(pairUsedUp, out);
}

// Fast path for a run of plain bytes while a plain byte is pending: each step only
// copies the pending byte and counts it, so the run is copied in one piece up to
// the next length break. Gives exactly what Step would, byte by byte.
char* WrapCore::PlainRun(const unsigned char*& in, const unsigned char* end, char* out)
{
    // Steps until the next length break, or no bound when none comes.
    constexpr std::int64_t kNoBreak = std::numeric_limits<std::int64_t>::max();
    std::int64_t untilBreak = kNoBreak;
    const std::int64_t limit = settings_.limit;
    if (settings_.countHalfWidth) {
        untilBreak = limit - width_ <= 1 ? 1 : limit - width_;
    } else if (count_ < limit) {
        untilBreak = limit - count_;
    }
    // Keep the counters away from wrapping here; Step handles those extremes.
    const std::int64_t headroom = std::numeric_limits<std::int32_t>::max() -
                                  static_cast<std::int64_t>(count_ > width_ ? count_ : width_);
    std::int64_t cap = end - in;
    if (cap > headroom) cap = headroom;
    if (cap <= 0) return out;
    if (cap > untilBreak) cap = untilBreak;

    // Each input byte completes one step as long as the byte written by that step
    // (the one before it) is plain; the scan never looks past the cap, so a run cut
    // by many breaks costs no more than its length.
    const unsigned char* const lastStep = in + (cap - 1);
    const unsigned char* scan = in;
    while (scan < lastStep && kPlain[*scan]) ++scan;
    const std::int64_t steps = scan - in + 1;
    const bool breaks = steps == untilBreak;

    *out++ = static_cast<char>(held_);
    std::memcpy(out, in, static_cast<std::size_t>(steps - 1));
    out += steps - 1;
    held_ = in[steps - 1];
    in += steps;
    count_ += static_cast<std::int32_t>(steps);
    width_ += static_cast<std::int32_t>(steps);
    justBroke_ = false;
    if (breaks) {
        out = Break(out);
        count_ = width_ = 0;
        justBroke_ = true;
    }
    return out;
}

char* WrapCore::Feed(const unsigned char* in, std::size_t n, char* out)
{
    const unsigned char* const end = in + n;
    while (in < end) {
        switch (phase_) {
        case Phase::Empty:
            held_ = *in++;
            phase_ = Phase::Held0;
            break;
        case Phase::Held12:
            if (kPlain[held_]) {
                const unsigned char* before = in;
                out = PlainRun(in, end, out);
                if (in != before) break;
            }
            out = Step(*in++, out);
            break;
        case Phase::Held0:
            out = Step(*in++, out);
            break;
        }
    }
    return out;
}

char* WrapCore::Finish(char* out)
{
    if (phase_ == Phase::Held0) out = Step(-1, out);
    if (phase_ == Phase::Held12) *out++ = static_cast<char>(held_);
    phase_ = Phase::Empty;
    return out;
}

}  // namespace tolvern
