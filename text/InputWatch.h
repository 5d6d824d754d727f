// The report of the default run: what its conversion to 932 could not carry over,
// the signs of UTF-16 in its input, and the encoding its first bytes read as.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codepage/Utf8.h"
#include "codepage/Utf8To932.h"
#include "engine/BlockPipeline.h"
#include "text/TextReport.h"

namespace tolvern::text {

// Notes in the report what the conversion to 932 writes as "?", as the converter
// tells it.
class ConversionLosses final : public Utf8To932Losses {
public:
    explicit ConversionLosses(TextReport& report) : report_(report) {}
    void Lost(std::uint64_t line, std::uint64_t column, char32_t cp) override;
    std::size_t PlacesNeeded() const override { return TextReport::kPlacesKept; }
    void LostMore(std::uint64_t count, std::uint64_t illFormed) override;

private:
    TextReport& report_;
};

// The plain twin of ConversionLosses: the same report from a scan of the UTF-8
// input of its own, without the conversion (for tests).
class Utf8LossScanner {
public:
    // Without `fastPaths` every character goes through the general step.
    explicit Utf8LossScanner(TextReport& report, bool fastPaths = true);
    void Feed(const unsigned char* data, std::size_t n);
    void Finish();

private:
    void Ascii(unsigned char b);
    void NonAscii(char32_t cp);
    const unsigned char* Plain(const unsigned char* p, const unsigned char* end);

    ConversionLosses losses_;
    const std::uint16_t* table_;
    std::uint64_t line_ = 1, column_ = 1;
    bool afterCR_ = false;
    bool first_ = true;
    bool fastPaths_;
    utf8::SplitSequence split_;
};

// Looks at the first bytes of the default pipeline's input for the signs of UTF-16
// and the encoding they read as, passing the input on as it is.
class InputWatchStage final : public BlockStage {
public:
    explicit InputWatchStage(TextReport& report) : report_(report) {}
    std::size_t MaxOutput(std::size_t n) const override { return n; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override;
    char* Finish(char* out) override;
    bool PassesThrough() const override { return true; }
    void Watch(const unsigned char* in, std::size_t n) override { sniffer_.Feed(in, n); }

private:
    TextReport& report_;
    Utf16Sniffer sniffer_;
};

}  // namespace tolvern::text
