// Throughput of the phrase segmenter on real Japanese text, in bytes of UTF-8 input a
// second: the segmenter alone over the decoded code points (a new text at each line
// end), its plain twin, and the whole second pipeline marking phrases or ending
// lines between them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchInput.h"
#include "text/PhraseSegmenter.h"
#include "text/TextPipeline.h"

namespace tolvern::bench {
namespace {

const std::string& RealUtf8()
{
    static const std::string text = LoadRealText("ja-utf8.txt");
    return text;
}

// Decodes the whole text in one call, outside the timed loops, so that Segment measures segmenting
// alone.
std::u32string CodePoints(const std::string& utf8)
{
    text::TextReport report;
    text::TextDecodeStage decode(text::InputEncoding::Utf8, report);
    // A code point takes at least one byte of UTF-8, so the byte count is room enough for valid
    // text; the 16 more are for what DecodeRest may add.
    std::u32string out(utf8.size() + 16, U'\0');
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    char32_t* end = decode.Decode(data, utf8.size(), out.data());
    // Continues where Decode stopped, and must come before the resize that fixes the length.
    end = decode.DecodeRest(end);
    // Cuts the unused tail, which would otherwise be segmented as U+0000 characters.
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

void Segment(benchmark::State& state, bool fast)
{
    const std::string& utf8 = RealUtf8();
    if (utf8.empty()) return state.SkipWithError("TOLVERN_BENCH_DATA has no ja-utf8.txt");
    const std::u32string cps = CodePoints(utf8);
    // One segmenter serves all iterations; Start is what separates one text from the next.
    text::PhraseSegmenter segmenter(text::BuiltInPhraseModel(), fast);
    for (auto _ : state) {
        std::size_t begins = 0;
        segmenter.Start();
        for (const char32_t cp : cps) {
            // The line feed is not pushed. Finish hands out the verdicts still open at the end of
            // the line through the callback, then Start begins a new text. A CR before the line
            // feed is pushed like any character.
            if (cp == U'\n') {
                segmenter.Finish([&](bool b) { begins += b; });
                segmenter.Start();
                continue;
            }
            begins += segmenter.Push(cp) == text::PhraseSegmenter::Verdict::Begins;
        }
        // Closes the last line, which may have no line feed.
        segmenter.Finish([&](bool b) { begins += b; });
        benchmark::DoNotOptimize(begins);
    }
    // Counted in UTF-8 bytes, not code points, so that the figures compare with the pipeline's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}

void BM_Phrase_Segment(benchmark::State& state) { Segment(state, true); }
void BM_Phrase_Segment_Plain(benchmark::State& state) { Segment(state, false); }

void Pipeline(benchmark::State& state, bool mark)
{
    const std::string& utf8 = RealUtf8();
    if (utf8.empty()) return state.SkipWithError("TOLVERN_BENCH_DATA has no ja-utf8.txt");
    text::TextSettings s;
    s.wrap.limit = 40;
    s.options.output = text::OutputEncoding::Utf8;
    s.options.anyLineEnd = true;
    if (mark) {
        s.options.phrases.mark = std::u32string(1, U'\u200B');
    } else {
        s.options.phrases.wrap = true;
        s.options.rules.kinsoku = true;
        s.options.rules.hang = true;
    }
    text::TextReport unused;
    const std::size_t room = text::TextPipeline(s, unused).MaxOutput(utf8.size());
    const auto out = std::make_unique_for_overwrite<char[]>(room);
    for (auto _ : state) {
        text::TextReport report;
        text::TextPipeline pipeline(s, report);
        char* end = pipeline.Feed(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), out.get());
        end = pipeline.Finish(end);
        benchmark::DoNotOptimize(end);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
}

void BM_Phrase_Pipeline_Mark(benchmark::State& state) { Pipeline(state, true); }
void BM_Phrase_Pipeline_Wrap(benchmark::State& state) { Pipeline(state, false); }

}  // namespace

BENCHMARK(BM_Phrase_Segment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phrase_Segment_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phrase_Pipeline_Mark)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phrase_Pipeline_Wrap)->Unit(benchmark::kMillisecond);

}  // namespace tolvern::bench

BENCHMARK_MAIN();
