// UTF-8 one character at a time, for the plain conversion calls and the edge helpers.
#pragma once
#include <string>

namespace tolvern::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one character at `p` (p < end) and advances `p` past it. An ill-formed
// sequence (overlong form, surrogate, value above U+10FFFF, stray continuation byte,
// truncated sequence) reads as U+FFFD once per maximal subpart: the longest run of
// bytes that starts a well-formed sequence, or one byte when none does.
char32_t DecodeStep(const unsigned char*& p, const unsigned char* end);

// Appends the UTF-8 form of a Unicode scalar value.
void Append(std::string& out, char32_t cp);

}  // namespace tolvern::utf8
