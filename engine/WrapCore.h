// The re-wrapping state machine, fed blocks of bytes.
//
// The core keeps its whole state between blocks, so any split of the same input
// into blocks gives the same output. It never calls out per byte: callers hand it
// a block and an output buffer large enough for MaxOutput(n) bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "StepScan.h"
#include "WrapRules.h"
#include "WrapSettings.h"

namespace tolvern {

class WrapCore {
public:
    // Scans with the fastest classifier the processor runs.
    explicit WrapCore(const WrapSettings& settings);
    // Scans with `classifier`, or the portable one when the processor can't run it.
    WrapCore(const WrapSettings& settings, steps::Classifier classifier);

    // Upper bound of the bytes one Feed of n bytes writes: a step writes at most
    // one byte, or a pair, plus two CR LF breaks.
    static constexpr std::size_t MaxOutput(std::size_t n) { return 3 * n + 6; }
    // Upper bound of the bytes Finish writes.
    static constexpr std::size_t kMaxFinishOutput = 3;

    // Consumes n input bytes; writes to out and returns the end of what it wrote.
    // Beyond that end it may leave scratch bytes, within MaxOutput(n) of out.
    char* Feed(const unsigned char* in, std::size_t n, char* out);
    // Ends the input: flushes the held byte. The core is spent afterwards.
    char* Finish(char* out);

    // The CRs without an LF after them and the LFs without a CR before them so far:
    // the engine takes them for ordinary characters.
    std::uint64_t LoneLineEnds() const { return loneLineEnds_; }

private:
    WrapSettings settings_;
    steps::Classifier classifier_;
    WrapLineState line_;
    // The last byte of the previous block, the first of a pair not yet complete.
    bool hasHeld_ = false;
    unsigned char held_ = 0;
    std::uint64_t loneLineEnds_ = 0;
};

}  // namespace tolvern
