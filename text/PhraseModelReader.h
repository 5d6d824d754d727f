// Reads a phrase model in the JSON format of BudouX: one object of groups (UW1–UW6,
// BW1–BW3, TW1–TW4), each an object of strings with integer weights. Keys met twice
// count once, the last one, as in JavaScript; a group left out has no weights.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "text/PhraseModel.h"
#include "text/PhraseWeights.h"

namespace tolvern::text {

struct PhraseModelProblem {
    enum class Kind {
        NotJson,            // not a JSON text
        NotAnObject,        // the text, or a group, is not an object
        UnknownGroup,       // `detail`: the name
        NotAnInteger,       // a weight that is not an integer of 32 bits; `detail`: its key
        TooManyCharacters,  // more than 65,535 distinct characters in the keys
    };
    Kind kind;
    // Where the reader stopped: the last character it read, counted from 1 (the
    // column in characters).
    std::size_t line;
    std::size_t column;
    std::string detail;
};

using PhraseModelResult = std::variant<std::shared_ptr<const PhraseModel>, PhraseModelProblem>;

// `json`: the bytes of the file.
PhraseModelResult ReadPhraseModel(std::string_view json);
// The same, the weights only, so that a caller can let go of the bytes before the
// model is built from them.
std::variant<PhraseWeights, PhraseModelProblem> ReadPhraseWeights(std::string_view json);

}  // namespace tolvern::text
