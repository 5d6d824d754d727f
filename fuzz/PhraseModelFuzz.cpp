// The reader of phrase models takes any bytes: it refuses them with a place inside the
// text, or gives a model. A model it gives segments text (the input's own bytes read
// as code points) the same way through the segmenter's fast path and its plain twin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "text/PhraseModelReader.h"
#include "text/PhraseSegmenter.h"

namespace {

void SameVerdicts(const tolvern::text::PhraseModel& model, std::string_view text)
{
    using tolvern::text::PhraseSegmenter;
    PhraseSegmenter fast(model, true), plain(model, false);
    for (const char c : text) {
        // Bytes as code points, some of them beyond U+FFFF.
        const char32_t cp = static_cast<unsigned char>(c) < 0xF0 ? static_cast<unsigned char>(c) : 0x1F600 + (c & 7);
        if (fast.Push(cp) != plain.Push(cp)) std::abort();
    }
    std::vector<bool> a, b;
    fast.Finish([&](bool begins) { a.push_back(begins); });
    plain.Finish([&](bool begins) { b.push_back(begins); });
    if (a != b) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    auto result = tolvern::text::ReadPhraseModel(json);
    if (const auto* problem = std::get_if<tolvern::text::PhraseModelProblem>(&result)) {
        std::size_t lines = 1;
        for (const char c : json) lines += c == '\n';
        if (problem->line < 1 || problem->line > lines || problem->column < 1 || problem->column > size + 1)
            std::abort();
        return 0;
    }
    SameVerdicts(*std::get<std::shared_ptr<const tolvern::text::PhraseModel>>(result), json);
    return 0;
}
