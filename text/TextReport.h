// What a run could not carry over, gathered while it streams, for the report on
// standard error: characters written as "?", input that is not what the mode
// expects (ill-formed UTF-8, or UTF-16).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/BlockPipeline.h"
#include "text/Decoders.h"

namespace tolvern::text {

// One place in the input: line and character, counted from 1.
struct TextPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    char32_t cps[4] = {};  // the first code points of the character there
    int length = 0;        // how many of them are in cps
    bool more = false;     // the character has more code points than cps holds
};

enum class Utf16Sign { None, ByteOrderMark, ZeroBytes };

struct TextReport {
    static constexpr std::size_t kPlacesKept = 5;

    std::uint64_t unwritable = 0;         // characters written as "?"
    std::vector<TextPlace> unwritableAt;  // the first kPlacesKept of them
    std::uint64_t invalid = 0;            // ill-formed UTF-8 pieces (UTF-8 input only)
    TextPlace firstInvalid;
    Utf16Sign utf16 = Utf16Sign::None;

    void NoteUnwritable(std::uint64_t line, std::uint64_t column, const char32_t* cps, int length);
    void NoteInvalid(std::uint64_t line, std::uint64_t column);
    bool Empty() const { return unwritable == 0 && invalid == 0 && utf16 == Utf16Sign::None; }
};

// Looks at the first bytes of an input for the signs of UTF-16: its byte-order mark,
// or a zero byte at every other position.
class Utf16Sniffer {
public:
    void Feed(const unsigned char* data, std::size_t n);
    Utf16Sign Verdict() const;

private:
    static constexpr std::size_t kLook = 64;
    unsigned char head_[kLook] = {};
    std::size_t length_ = 0;
};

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
    const unsigned char* FeedKept(const unsigned char* p, const unsigned char* end);

    TextReport& report_;
    const std::uint16_t* table_;
    std::uint64_t line_ = 1, column_ = 1;
    bool afterCR_ = false;
    bool first_ = true;
    bool fastPaths_;
    unsigned char kept_[4] = {};
    std::size_t keptLength_ = 0;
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
