// The options that choose the second pipeline, beyond the engine's settings: what
// the run and the command line need to name them, without the pipeline itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "text/Decoders.h"
#include "text/LineRules.h"

namespace tolvern::text {

class PhraseModel;

enum class OutputEncoding { Cp932, Utf8 };
enum class Newline { CrLf, Lf };

// Phrases (文節) found by a phrase model: lines end between them where the rules
// allow, or they are only marked.
struct PhraseOptions {
    static constexpr int kDefaultSlack = 8;
    bool wrap = false;      // a line ends at a phrase boundary where one is near enough
    int slack = kDefaultSlack;  // ... leaving the line at least N - slack long
    std::optional<std::u32string> mark;  // no wrapping: this between the phrases of each line
    std::shared_ptr<const PhraseModel> model;  // none: the built-in Japanese model
    bool Any() const { return wrap || mark.has_value(); }
};

struct TextOptions {
    OutputEncoding output = OutputEncoding::Cp932;
    Newline newline = Newline::CrLf;
    bool anyLineEnd = false;  // a lone LF or CR ends a line as CR LF does
    LineRules rules;          // Japanese line-breaking rules; none: the plain breaker
    PhraseOptions phrases;
    std::optional<InputEncoding> input;  // in place of the run's UTF-8 or ANSI mode
    bool aozora = false;  // Aozora Bunko's notation: readings, notes and gaiji counted as a reader sees them
};

}  // namespace tolvern::text
