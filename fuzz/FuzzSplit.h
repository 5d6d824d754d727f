// Helpers shared by the fuzz targets.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/Hex.h"

namespace tolvern::fuzz {

// Block boundaries inside a text of `size` bytes, drawn from a seed the input gives:
// none, a few, or one after every byte.
inline std::vector<std::size_t> ConsumeCuts(FuzzedDataProvider& data, std::size_t size)
{
    std::minstd_rand rng(data.ConsumeIntegral<std::uint32_t>());
    std::vector<std::size_t> cuts;
    const unsigned mode = rng() % 8;
    if (mode == 0) return cuts;
    if (mode == 1) {
        for (std::size_t i = 1; i < size; ++i) cuts.push_back(i);
        return cuts;
    }
    cuts.resize(rng() % 24);
    for (auto& cut : cuts) cut = size == 0 ? 0 : rng() % (size + 1);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

using testing::Hex;

// Reports a broken property with the bytes involved, then stops the fuzzer.
[[noreturn]] inline void Fail(const char* what, std::string_view expected, std::string_view actual)
{
    std::fprintf(stderr, "%s\n  expected: %s\n  actual:   %s\n", what, Hex(expected).c_str(),
                 Hex(actual).c_str());
    std::abort();
}

}  // namespace tolvern::fuzz
