// The re-wrapping state machine, fed blocks of bytes.
//
// The core keeps its whole state between blocks, so any split of the same input
// into blocks gives the same output. It never calls out per byte: callers hand it
// a block and an output buffer large enough for MaxOutput(n) bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "WrapSettings.h"

namespace tolvern {

class WrapCore {
public:
    explicit WrapCore(const WrapSettings& settings);

    // Upper bound of the bytes one Feed of n bytes writes: a step writes at most
    // one byte, or a pair, plus two CR LF breaks.
    static constexpr std::size_t MaxOutput(std::size_t n) { return 3 * n + 6; }
    // Upper bound of the bytes Finish writes.
    static constexpr std::size_t kMaxFinishOutput = 3;

    // Consumes n input bytes; writes to out and returns the end of what it wrote.
    char* Feed(const unsigned char* in, std::size_t n, char* out);
    // Ends the input: flushes the held byte. The core is spent afterwards.
    char* Finish(char* out);

private:
    // Where the machine stands between two input bytes.
    enum class Phase : std::uint8_t {
        Empty,   // state 0, no byte read yet for the next pair
        Held0,   // state 0, the first byte of the next pair is read (held_)
        Held12,  // state 1 or 2, the pending byte is held_
    };

    char* Step(int second, char* out);
    char* PlainRun(const unsigned char*& in, const unsigned char* end, char* out);
    char* LengthTests(bool stateIsZero, char* out);

    WrapSettings settings_;
    std::int32_t count_ = 0;
    std::int32_t width_ = 0;
    Phase phase_ = Phase::Empty;
    unsigned char held_ = 0;
    bool justBroke_ = false;
};

}  // namespace tolvern
