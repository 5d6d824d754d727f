// The second pipeline: input bytes (UTF-8 or code page 932) are decoded to code
// points, grouped into user-perceived characters, re-broken by the line breaker and
// encoded (code page 932 or UTF-8), block after block with flat memory.
#pragma once
#include <cstddef>
#include <memory>

#include "engine/WrapSettings.h"
#include "text/Decoders.h"
#include "text/Encoder.h"
#include "text/Graphemes.h"
#include "text/LineBreaker.h"
#include "text/TextReport.h"

namespace tolvern::text {

// The options that choose the second pipeline, beyond the engine's settings.
struct TextOptions {
    OutputEncoding output = OutputEncoding::Cp932;
    Newline newline = Newline::CrLf;
    bool anyLineEnd = false;  // a lone LF or CR ends a line as CR LF does
};

struct TextSettings {
    WrapSettings wrap;
    InputEncoding input = InputEncoding::Utf8;
    TextOptions options;
};

// Where a stage hands on its bytes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const char* data, std::size_t n) = 0;
};

class TextPipeline {
public:
    TextPipeline(const TextSettings& settings, TextReport& report);

    // Takes the next n bytes of the input; writes what is ready to `sink`.
    void Feed(const unsigned char* data, std::size_t n, ByteSink& sink);
    // Ends the input and writes the rest. The pipeline is spent afterwards.
    void Finish(ByteSink& sink);

private:
    void FeedChunk(const unsigned char* data, std::size_t n);
    void Segment(const char32_t* p, const char32_t* end);
    const char32_t* Singles(const char32_t* p, const char32_t* end);
    void CompleteSingle(char32_t cp, const CharInfo& info);
    void Complete();
    void Flush(ByteSink& sink);

    TextSettings settings_;
    TextReport& report_;
    Utf16Sniffer sniffer_;
    Decoder decoder_;
    GraphemeSegmenter segmenter_;
    Encoder encoder_;
    BreakerState breaker_;

    std::unique_ptr<char32_t[]> decoded_;
    std::unique_ptr<char[]> output_;
    // The character being gathered; it is whole once the next code point comes.
    Cluster open_;
    char32_t previous_ = 0;
    CharInfo previousInfo_{};
    bool started_ = false;
    std::uint64_t line_ = 1, column_ = 1;
};

}  // namespace tolvern::text
