// Throughput of the second pipeline's two stages on real Japanese text, each on its
// own as a threaded pass runs them: decoding (UTF-8 to code points), and breaking
// (segmenting, the line breaker, encoding) plain or with the line-breaking rules.
// The breaking stage is fed the code points decoded beforehand, in blocks of the
// size the decoding stage hands on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchInput.h"
#include "engine/BlockPipeline.h"
#include "text/TextPipeline.h"

namespace tolvern::bench {
namespace {

// The reading thread decodes half a stream block at a time.
constexpr std::size_t kReadBlock = kStreamBlockSize / 2;

const std::string& RealUtf8()
{
    static const std::string text = LoadRealText("ja-utf8.txt");
    return text;
}

text::TextSettings Settings(bool rules, text::OutputEncoding output)
{
    text::TextSettings s;
    s.wrap.limit = 40;
    s.wrap.countHalfWidth = true;
    s.input = text::InputEncoding::Utf8;
    s.options.output = output;
    s.options.anyLineEnd = true;
    if (rules) {
        s.options.rules.kinsoku = true;
        s.options.rules.hang = true;
        s.options.rules.wholeWords = true;
        s.options.rules.paragraphs = true;
    }
    return s;
}

// Decodes `input` block by block as the decoding stage does; each block's code points
// as the bytes the breaking stage is fed.
std::vector<std::string> DecodedBlocks(const std::string& input)
{
    text::TextReport report;
    text::TextDecodeStage decode(text::InputEncoding::Utf8, report);
    std::vector<std::string> blocks;
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    for (std::size_t at = 0; at < input.size(); at += kReadBlock) {
        const std::size_t n = std::min(kReadBlock, input.size() - at);
        std::string block(decode.MaxOutput(n), '\0');
        char* end = decode.Feed(data + at, n, block.data());
        block.resize(static_cast<std::size_t>(end - block.data()));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void BM_Text_Decode_Real(benchmark::State& state)
{
    const std::string& input = RealUtf8();
    if (input.empty()) {
        state.SkipWithError("no input: run bench/run-bench.sh, or set TOLVERN_BENCH_DATA");
        return;
    }
    text::TextReport report;
    text::TextDecodeStage sizing(text::InputEncoding::Utf8, report);
    auto out = std::make_unique_for_overwrite<char[]>(sizing.MaxOutput(kReadBlock));
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    for (auto _ : state) {
        text::TextDecodeStage decode(text::InputEncoding::Utf8, report);
        for (std::size_t at = 0; at < input.size(); at += kReadBlock) {
            benchmark::DoNotOptimize(decode.Feed(data + at, std::min(kReadBlock, input.size() - at), out.get()));
        }
        benchmark::DoNotOptimize(decode.Finish(out.get()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Break(benchmark::State& state, bool rules, text::OutputEncoding output)
{
    const std::string& input = RealUtf8();
    if (input.empty()) {
        state.SkipWithError("no input: run bench/run-bench.sh, or set TOLVERN_BENCH_DATA");
        return;
    }
    static const std::vector<std::string> blocks = DecodedBlocks(input);
    std::size_t largest = 0;
    for (const std::string& block : blocks) largest = std::max(largest, block.size());
    const text::TextSettings settings = Settings(rules, output);
    std::size_t written = 0;
    for (auto _ : state) {
        text::TextReport report;
        text::TextPipeline pipeline(settings, report);
        BlockStage& breaking = pipeline.Breaking();
        std::vector<char> out(breaking.MaxOutput(largest));
        for (const std::string& block : blocks) {
            char* end = breaking.Feed(reinterpret_cast<const unsigned char*>(block.data()), block.size(), out.data());
            written += static_cast<std::size_t>(end - out.data());
            benchmark::DoNotOptimize(out.data());
        }
        written += static_cast<std::size_t>(breaking.Finish(out.data()) - out.data());
        benchmark::ClobberMemory();
    }
    // Against the UTF-8 input, so that the figures compare with the whole run's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["out/in"] =
        static_cast<double>(written) / static_cast<double>(state.iterations() * input.size());
}

void BM_Text_Break_Plain_932(benchmark::State& s) { Break(s, false, text::OutputEncoding::Cp932); }
void BM_Text_Break_Rules_932(benchmark::State& s) { Break(s, true, text::OutputEncoding::Cp932); }
void BM_Text_Break_Rules_Utf8(benchmark::State& s) { Break(s, true, text::OutputEncoding::Utf8); }

}  // namespace

BENCHMARK(BM_Text_Decode_Real)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Break_Plain_932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Break_Rules_932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Break_Rules_Utf8)->Unit(benchmark::kMillisecond);

}  // namespace tolvern::bench

BENCHMARK_MAIN();
