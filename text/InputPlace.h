// Where a character stands in the input: line and character, counted from 1, in 64
// bits on every path. The pipeline owns one and its loops advance it.
#pragma once
#include <cstdint>

namespace tolvern::text {

struct InputPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;

    // Moves past the character here; returns where it stood.
    InputPlace Take()
    {
        const InputPlace at = *this;
        ++column;
        return at;
    }
    // Moves past n characters of the line.
    void Skip(std::uint64_t n) { column += n; }
    // Moves past n line ends: the next character starts a line.
    void NewLines(std::uint64_t n)
    {
        line += n;
        column = 1;
    }
};

}  // namespace tolvern::text
