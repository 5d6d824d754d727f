// Which encoding a Japanese text is in, told from its first bytes: a byte-order
// mark, then the pattern of UTF-16, then which decoders read the bytes without an
// ill-formed piece, then, between EUC-JP and code page 932, which reading gives more
// of what Japanese text is made of.
#pragma once
#include <cstddef>

#include "text/Decoders.h"

namespace tolvern::text {

struct EncodingGuess {
    InputEncoding encoding = InputEncoding::Utf8;
    // The bytes were too few, told nothing apart, or fit none: read as UTF-8.
    bool fellBack = false;
};

// Guesses from the first n bytes of a text (a piece cut short at the end counts
// for nothing); never Auto.
EncodingGuess GuessEncoding(const unsigned char* data, std::size_t n);

}  // namespace tolvern::text
