#pragma once
#include <cstdint>

namespace tolvern {

struct WrapSettings {
    std::int32_t limit = 0;        // characters (or half-width units) per line; 0 and below are allowed
    bool breakAtFullStop = false;  // break after every 。 (81 42)
    bool keepLineEnds = false;     // write the input's CR LF instead of dropping it
    bool countHalfWidth = false;   // measure in half-width units instead of characters
};

}  // namespace tolvern
