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

// The spans of `utf8` to keep each on one line, in order: each line of the text ('\n'
// ends one) cut where a phrase begins, except where that would put a character at a
// line's start that may not start one, or end a line with one that may not end it
// (kinsoku, normal level); spaces after a phrase stay with it. A phrase that does not fit is cut into pieces that do,
// each as long as it can be and ending where a line may end (where no such end fits,
// after as many characters as fit, one at least). The line breaks themselves belong
// to no span.
std::vector<TextSpan> PhraseSpans(std::string_view utf8, const FitsOnALine& fits);

}  // namespace tolvern::platform::gtk
