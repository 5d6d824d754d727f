// Inputs shared by the benchmarks: the real Japanese text made by make-inputs.sh,
// and generated worst cases.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tolvern::bench {

// Size of the in-memory inputs: large enough to leave the caches, small enough to
// keep each iteration short.
constexpr std::size_t kInputBytes = 8u << 20;

// Reads `name` from the folder named by TOLVERN_BENCH_DATA and repeats it up to
// about kInputBytes. Empty when the folder or the file is missing.
inline std::string LoadRealText(const char* name)
{
    const char* dir = std::getenv("TOLVERN_BENCH_DATA");
    if (dir == nullptr) return {};
    std::ifstream file(std::string(dir) + "/" + name, std::ios::binary);
    const std::string one((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (one.empty()) return {};
    std::string text;
    while (text.size() < kInputBytes) text += one;
    return text;
}

inline std::string RepeatToSize(const std::string& unit, std::size_t size = kInputBytes)
{
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size) text += unit;
    return text;
}

}  // namespace tolvern::bench
