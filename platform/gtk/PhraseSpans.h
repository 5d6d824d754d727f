// Where the lines of a label's text may end: between phrases, found by the phrase
// segmenter of text/ with the built-in model, where the line-breaking rules let the
// two characters part, and at the text's own line breaks. Plain C++, in UTF-8 as the
// toolkit holds the text; the backend keeps each span on one line.
#pragma once
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace tolvern::platform::gtk {

// Bytes [begin, end) of a text.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Whether a span of the text fits on one line.
using FitsOnALine = std::function<bool(TextSpan)>;

// The lines of `utf8` as they are to be shown, in order, each one span that fits a
// line; each line of the text ('\n' ends one) begins a shown line. Shown lines end
// where a phrase begins, unless that would put a character at a line's start that may
// not start one, or end a line with one that may not end it (kinsoku, normal level);
// spaces after a phrase stay with it. Where the text would then need more than
// `maxLines` lines, or a phrase does not fit a line, as few lines as can be end inside
// a phrase, where a line may end if one such place fits, otherwise after as many
// characters as fit. Where no way fits `maxLines`, the text takes the fewest lines it
// can. The line breaks themselves belong to no span.
constexpr std::size_t kAnyNumberOfLines = static_cast<std::size_t>(-1);
std::vector<TextSpan> PhraseSpans(std::string_view utf8, const FitsOnALine& fits,
                                  std::size_t maxLines = kAnyNumberOfLines);

}  // namespace tolvern::platform::gtk
