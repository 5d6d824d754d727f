// The report of the default run, gathered by watching its input as it streams: the
// default run uses it without the second pipeline.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codepage/Utf8.h"
#include "engine/BlockPipeline.h"
#include "text/TextReport.h"

namespace tolvern::text {

// Gathers the report of the default pipeline in UTF-8 mode from the input as it
// streams: the code points that the conversion to 932 writes as "?" (no form in the
// code page, best fit included) and the ill-formed pieces, by line and code point.
class Utf8LossScanner {
public:
    // Without `fastPaths` every character goes through the general step (for tests).
    explicit Utf8LossScanner(TextReport& report, bool fastPaths = true);
    void Feed(const unsigned char* data, std::size_t n);
    void Finish();

private:
    void Ascii(unsigned char b);
    void NonAscii(char32_t cp);
    void Lost(char32_t cp);
    const unsigned char* Plain(const unsigned char* p, const unsigned char* end);

    TextReport& report_;
    const std::uint16_t* table_;
    std::uint64_t line_ = 1, column_ = 1;
    bool afterCR_ = false;
    bool first_ = true;
    bool fastPaths_;
    utf8::SplitSequence split_;
};

// Watches the input of the default pipeline for the report, passing it on as it
// is: the signs of UTF-16 always, and with `utf8` what the conversion to 932 will
// write as "?".
class InputWatchStage final : public BlockStage {
public:
    InputWatchStage(TextReport& report, bool utf8) : report_(report)
    {
        if (utf8) scanner_.emplace(report);
    }
    std::size_t MaxOutput(std::size_t n) const override { return n; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override;
    char* Finish(char* out) override;
    bool PassesThrough() const override { return true; }
    void Watch(const unsigned char* in, std::size_t n) override;

private:
    TextReport& report_;
    Utf16Sniffer sniffer_;
    std::optional<Utf8LossScanner> scanner_;
};

}  // namespace tolvern::text
