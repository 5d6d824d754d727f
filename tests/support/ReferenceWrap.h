// A plain model of the re-wrapping rules, one byte at a time, written to read like
// the rules themselves rather than to be fast. The engine must match it exactly.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/SjisBytes.h"
#include "engine/WrapSettings.h"

namespace tolvern::reference {

// Adds with wraparound by going through unsigned, because signed overflow is undefined: 2147483647
// plus 1 gives -2147483648.
inline std::int32_t Plus(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::string ReferenceWrap(std::string_view input, const WrapSettings& s)
{
    constexpr int kEnd = -1;
    std::size_t pos = 0;
    auto read = [&]() -> int {
        return pos < input.size() ? static_cast<unsigned char>(input[pos++]) : kEnd;
    };
    std::string out;
    auto write = [&](int b) { out.push_back(static_cast<char>(b)); };
    auto lineBreak = [&] { write(0x0D); write(0x0A); };

    std::int32_t count = 0, width = 0;
    // In state 0 a step reads both bytes of its pair. In states 1 and 2, which are handled alike,
    // the first byte is the pending one, already read but not yet written.
    int state = 0;
    int pending = kEnd;
    bool justBroke = false;

    int c = read();
    if (c == kEnd) return out;
    do {
        int first, second;
        if (state == 0) {
            first = c;
            second = read();
        } else {
            first = pending;
            second = c;
        }

        int next;
        if (first == 0x0D && second == 0x0A) {
            next = 0;
            // A line end right after a break at the limit adds no second one. A break after a full
            // stop doesn't set justBroke, so a line end kept there does add another.
            if (s.keepLineEnds && !justBroke) {
                lineBreak();
                count = width = 0;
            }
        } else if (first == 0x09) {
            // The TAB is dropped; the byte it took as second is kept pending.
            pending = state == 0 ? second : c;
            next = state == 0 ? 1 : 2;
        } else if (IsSjisLeadByte(first) && IsSjisTrailByte(second)) {
            write(first);
            write(second);
            count = Plus(count, 1);
            width = Plus(width, 2);
            next = 0;
            if (s.breakAtFullStop && first == 0x81 && second == 0x42) {
                lineBreak();
                count = width = 0;
            }
        } else {
            write(first);
            count = Plus(count, 1);
            width = Plus(width, 1);
            pending = state == 0 ? second : c;
            next = state == 0 ? 1 : 2;
        }
        state = next;

        justBroke = false;
        if (!s.countHalfWidth && count == s.limit) {
            lineBreak();
            count = width = 0;
            justBroke = true;
        }
        // In state 0 one column is added, so the line breaks when only one is left. With a limit
        // of 10, width 9 breaks in state 0 but not while a byte is pending.
        const std::int32_t w = state != 0 ? width : Plus(width, 1);
        if (s.countHalfWidth && w >= s.limit) {
            lineBreak();
            width = count = 0;
            justBroke = true;
        }

        c = read();
    } while (c != kEnd);

    // The last byte may still be waiting as the first of a pair. For "ab" the loop writes "a" and
    // this line writes "b"; for "a" pending is kEnd and nothing is added.
    if (state != 0 && pending != kEnd) write(pending);
    return out;
}

}  // namespace tolvern::reference
