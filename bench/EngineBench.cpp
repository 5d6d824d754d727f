// Throughput of the re-wrapping engine on real text and on its worst cases.
// The core is fed the same 256 KiB blocks that WrapStream reads.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchInput.h"
#include "engine/WrapCore.h"

namespace tolvern::bench {
namespace {

// A plain number, not tied to the reader's own constant: if the block size there changes, change
// it here as well.
constexpr std::size_t kBlock = 256 * 1024;

// Runs the input through one core per iteration, block by block. The classifier can be forced; by
// default it is the one BestClassifier picks.
void WrapAll(benchmark::State& state, const std::string& input, const WrapSettings& settings,
             steps::Classifier classifier = steps::BestClassifier())
{
    if (input.empty()) {
        state.SkipWithError("no input: run bench/run-bench.sh, or set TOLVERN_BENCH_DATA");
        return;
    }
    // Holds one block's worst case and is reused for each Feed and for Finish, so memory growth
    // stays out of the timing.
    auto out = std::make_unique_for_overwrite<char[]>(WrapCore::MaxOutput(kBlock));
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t written = 0;
    for (auto _ : state) {
        // A new core in each iteration starts at the beginning of a line, whatever the last pass
        // ended with.
        WrapCore core(settings, classifier);
        for (std::size_t at = 0; at < input.size(); at += kBlock) {
            const std::size_t n = std::min(kBlock, input.size() - at);
            char* end = core.Feed(data + at, n, out.get());
            written += static_cast<std::size_t>(end - out.get());
            benchmark::DoNotOptimize(out.get());
        }
        // Output still due after the last block; it goes to the start of the buffer, whose earlier
        // contents are counted by now.
        char* end = core.Finish(out.get());
        written += static_cast<std::size_t>(end - out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // Output bytes per input byte: above 1 when the line ends added outweigh those dropped.
    state.counters["out/in"] = static_cast<double>(written) /
                               static_cast<double>(state.iterations() * input.size());
}

const std::string& RealSjis()
{
    static const std::string text = LoadRealText("ja-sjis.txt");
    return text;
}

// Real text, the usual settings of the tool: 40 per line.
void BM_Engine_Real_Chars40(benchmark::State& s) { WrapAll(s, RealSjis(), {40, false, false, false}); }
// Differs from Chars40 in the last setting alone, so the gap between the two is the price of
// half-width counting.
void BM_Engine_Real_HalfWidth40(benchmark::State& s) { WrapAll(s, RealSjis(), {40, false, false, true}); }
void BM_Engine_Real_AllFlags40(benchmark::State& s) { WrapAll(s, RealSjis(), {40, true, true, true}); }
// A limit never reached: only line ends and pairs are handled.
void BM_Engine_Real_NoBreaks(benchmark::State& s) { WrapAll(s, RealSjis(), {-1, false, true, false}); }

// The same with each classifier the processor runs (0 portable, 1 SSE2, 2 AVX2, 3 AVX-512, 4 AVX-512 with VBMI2).
void BM_Engine_Real_HalfWidth40_Classifier(benchmark::State& s)
{
    // The benchmark argument is cast straight to the enum, so the range registered below must
    // follow the order of its values.
    const auto classifier = static_cast<steps::Classifier>(s.range(0));
    // Shown as skipped instead of run: instructions the processor lacks would end the whole
    // program.
    if (!steps::CanRun(classifier)) return s.SkipWithError("the processor cannot run this classifier");
    WrapAll(s, RealSjis(), {40, false, false, true}, classifier);
}

// Worst cases.
void BM_Engine_AllCrLf(benchmark::State& s)
{
    // Blocks have an even size, so no CR LF pair is split between two of them.
    static const std::string text = RepeatToSize("\r\n");
    WrapAll(s, text, {40, false, true, false});
}
void BM_Engine_AllTab(benchmark::State& s)
{
    static const std::string text = RepeatToSize("\t");
    WrapAll(s, text, {40, false, false, false});
}
void BM_Engine_SingleBytesLimit1(benchmark::State& s)
{
    // With a limit of 1 each letter fills a line, so the engine has to break at almost every byte.
    static const std::string text = RepeatToSize("abcdefghijklmnopqrstuvwxyz0123456789");
    WrapAll(s, text, {1, false, false, false});
}
void BM_Engine_SingleBytesLimit1HalfWidth(benchmark::State& s)
{
    // The same text and limit as above, now counted in half-width units, where a letter is one
    // unit.
    static const std::string text = RepeatToSize("abcdefghijklmnopqrstuvwxyz0123456789");
    WrapAll(s, text, {1, false, false, true});
}
void BM_Engine_DoubleBytesLimit1(benchmark::State& s)
{
    // Four characters of two bytes, eight bytes a unit: blocks are a multiple of eight, so none
    // cuts a character. The full stop also meets the switch for breaking after it.
    static const std::string text = RepeatToSize("\x82\xA0\x82\xA2\x82\xA4\x81\x42");  // あいう。
    WrapAll(s, text, {1, true, false, false});
}

BENCHMARK(BM_Engine_Real_Chars40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_Real_HalfWidth40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_Real_HalfWidth40_Classifier)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_Real_AllFlags40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_Real_NoBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_AllCrLf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_AllTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_SingleBytesLimit1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_SingleBytesLimit1HalfWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_DoubleBytesLimit1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvern::bench

BENCHMARK_MAIN();
