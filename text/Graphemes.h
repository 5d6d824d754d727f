// User-perceived characters: code points grouped into extended grapheme clusters
// (a base with its combining marks and variation selectors, emoji sequences, CR LF)
// by utf8proc's rules, with what the line breaker and the encoders need of each.
#pragma once
#include <cstdint>

#include "text/CharTable.h"
#include "text/InputPlace.h"

namespace tolvern::text {

// A cluster longer than this is cut (a base followed by hundreds of marks is not
// text anyone reads), so memory stays the same whatever the input holds.
constexpr int kMaxClusterLength = 32;

enum class CharKind : std::uint8_t { Text, LineEnd, Tab };

struct Cluster {
    char32_t cps[kMaxClusterLength];
    std::uint8_t length = 0;
    CharKind kind = CharKind::Text;
    std::uint8_t width = 1;  // half-width units
    bool fullStop = false;   // the ideographic full stop 。
    InputPlace place;  // where it stands in the input
};

// Fills in kind, width and fullStop from the code points. `anyLineEnd`: a lone CR
// or LF ends a line as CR LF does; otherwise only CR LF does. `tabIsText`: a TAB is
// an ordinary character instead of one the breaker drops.
void Classify(Cluster& c, bool anyLineEnd, bool tabIsText);

// Composes the code points to NFC in place (utf8proc), returning the new length.
int ComposeNfc(char32_t* cps, int length);

// Decides, code point after code point, where a new cluster begins.
class GraphemeSegmenter {
public:
    // True when a cluster boundary falls before `cp`, which follows `previous`.
    bool BreaksBefore(char32_t previous, const CharInfo& previousInfo, char32_t cp, const CharInfo& info)
    {
        if (previousInfo.simple() && info.simple()) {
            state_ = 0;  // nothing before a break between two "Other" code points matters
            return true;
        }
        return Slow(previous, cp);
    }
    void Reset() { state_ = 0; }

private:
    bool Slow(char32_t previous, char32_t cp);
    std::int32_t state_ = 0;
};

}  // namespace tolvern::text
