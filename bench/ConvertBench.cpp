// Throughput of the UTF-8 to code page 932 conversion: the fast block converter
// that the pre-pass runs, and the plain path through UTF-16 for comparison, on
// real Japanese text and on the inputs that are hardest for the converter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchInput.h"
#include "codepage/Utf8To932.h"
#include "run/Utf8PrePass.h"

namespace tolvern::bench {
namespace {

// Losses as a report takes them: the first few places, the count of the rest.
class CountedLosses final : public Utf8To932Losses {
public:
    void Lost(std::uint64_t line, std::uint64_t column, char32_t) override
    {
        if (count_++ < 5) benchmark::DoNotOptimize(line + column);
    }
    std::size_t PlacesNeeded() const override { return 5; }
    void LostMore(std::uint64_t count, std::uint64_t) override { count_ += count; }

private:
    std::uint64_t count_ = 0;
};

void ConvertAll(benchmark::State& state, const std::string& input, bool counting = false)
{
    if (input.empty()) {
        state.SkipWithError("no input: run bench/run-bench.sh, or set TOLVERN_BENCH_DATA");
        return;
    }
    // The block size of the pre-pass.
    constexpr std::size_t kBlock = kPrePassBlockSize;
    auto out = std::make_unique_for_overwrite<char[]>(Utf8To932Converter::MaxOutput(kBlock));
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t written = 0;
    CountedLosses losses;
    for (auto _ : state) {
        Utf8To932Converter converter(counting ? &losses : nullptr);
        for (std::size_t at = 0; at < input.size(); at += kBlock) {
            const std::size_t n = std::min(kBlock, input.size() - at);
            char* end = converter.Feed(data + at, n, out.get());
            written += static_cast<std::size_t>(end - out.get());
            benchmark::DoNotOptimize(out.get());
        }
        written += static_cast<std::size_t>(converter.Finish(out.get()) - out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["out/in"] = static_cast<double>(written) /
                               static_cast<double>(state.iterations() * input.size());
}

const std::string& RealUtf8()
{
    // Read on the first call and kept; an empty result is kept too.
    static const std::string text = LoadRealText("ja-utf8.txt");
    return text;
}

void BM_Convert_Real(benchmark::State& s) { ConvertAll(s, RealUtf8()); }
// As the default run converts: keeping count of lines and characters for the report.
void BM_Convert_Real_Counting(benchmark::State& s) { ConvertAll(s, RealUtf8(), true); }

// Takes the text in a single call, not in blocks, and so needs its own check for missing input.
void BM_Convert_Real_PlainPath(benchmark::State& s)
{
    if (RealUtf8().empty()) {
        s.SkipWithError("no input: run bench/run-bench.sh, or set TOLVERN_BENCH_DATA");
        return;
    }
    for (auto _ : s) benchmark::DoNotOptimize(Utf8ToAnsi(RealUtf8()));
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * RealUtf8().size()));
}

void BM_Convert_Ascii(benchmark::State& s)
{
    // ASCII keeps its length in code page 932, so out/in should be 1.
    static const std::string text = RepeatToSize("plain ASCII text, line after line\r\n");
    ConvertAll(s, text);
}
void BM_Convert_ThreeByteKanjiKana(benchmark::State& s)
{
    static const std::string text = RepeatToSize("漢字と仮名の文、カタカナ。");
    ConvertAll(s, text);
}
void BM_Convert_TwoByteBestFit(benchmark::State& s)
{
    // Ten characters of two bytes each. ± × ÷ have codes of their own in code page 932, the
    // accented letters have none.
    static const std::string text = RepeatToSize("éàüß©«»±×÷");
    ConvertAll(s, text);
}
void BM_Convert_FourByteNoMapping(benchmark::State& s)
{
    static const std::string text = RepeatToSize("\xF0\x9F\x98\x80\xF0\x9F\x8D\xA3");  // emoji
    ConvertAll(s, text);
}
void BM_Convert_IllFormed(benchmark::State& s)
{
    // In order: a byte UTF-8 never uses, a stray continuation byte, an overlong form, a cut
    // three-byte character, an encoded surrogate and the start of a value above U+10FFFF.
    static const std::string text = RepeatToSize("\xFF\x80\xC0\xAF\xE3\x81\xED\xA0\x80\xF4\x90");
    ConvertAll(s, text);
}

BENCHMARK(BM_Convert_Real)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Real_Counting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Real_PlainPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_ThreeByteKanjiKana)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_TwoByteBestFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_FourByteNoMapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_IllFormed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvern::bench

BENCHMARK_MAIN();
