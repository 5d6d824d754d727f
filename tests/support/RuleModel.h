// A plain model of the Japanese line-breaking rules over whole texts, and a checker
// of the lines a breaker wrote: the rules as sets of characters, the text split into
// pieces that end with a kept line end, each piece filled line by line, every line
// as long as the rules allow. Used by the rules' tests and by the text fuzzer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text/LineRules.h"

namespace tolvern::model {

struct ModelRules {
    bool kinsoku = false;
    text::Strictness level = text::Strictness::Normal;
    bool hang = false;
    bool words = false;
    bool paragraphs = false;
    bool keepLineEnds = false;
    bool fullStop = false;
    bool halfWidth = false;
    int limit = 4;
    // Lines end between phrases (the built-in model) where one is at most `slack`
    // before the line's end; with kinsoku.
    bool phrases = false;
    int slack = 8;
};

// A user-perceived character: its code points.
using Character = std::u32string;
using Line = std::vector<Character>;

// The characters of a text of code points, grouped as the second pipeline groups
// them (extended grapheme clusters, cut at its longest).
Line Characters(std::u32string_view cps);
// The lines of a UTF-8 text with "\n" line ends, as characters.
std::vector<Line> SplitLines(std::string_view utf8);

bool MayBreak(const Character& a, const Character& b, const ModelRules& r);
// The character's measure: 1, or its half-width units (as the pipeline classifies it).
int Measure(const Character& c, const ModelRules& r);
bool Hanging(const Character& c);

// What the rules make of `input` (UTF-8, "\n" line ends, read with U+FFFD for each
// ill-formed piece, a byte-order mark at the start left out), as UTF-8 with "\n"
// line ends.
std::string Model(std::string_view input, const ModelRules& r);

// The lines of a text written without kept line ends (UTF-8, "\n" line ends): none
// longer than the rules allow, and none that breaks a rule where the line held a
// legal break that fits (not checked with --whole-words, whose breaks drop spaces).
// The first fault found, or an empty string.
std::string CheckLines(std::string_view out, const ModelRules& r);

}  // namespace tolvern::model
