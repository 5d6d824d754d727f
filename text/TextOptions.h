// The options that choose the second pipeline, beyond the engine's settings: what
// the run and the command line need to name them, without the pipeline itself.
#pragma once

#include <optional>

#include "text/Decoders.h"
#include "text/LineRules.h"

namespace tolvern::text {

enum class OutputEncoding { Cp932, Utf8 };
enum class Newline { CrLf, Lf };

struct TextOptions {
    OutputEncoding output = OutputEncoding::Cp932;
    Newline newline = Newline::CrLf;
    bool anyLineEnd = false;  // a lone LF or CR ends a line as CR LF does
    LineRules rules;          // Japanese line-breaking rules; none: the plain breaker
    std::optional<InputEncoding> input;  // in place of the run's UTF-8 or ANSI mode
};

}  // namespace tolvern::text
