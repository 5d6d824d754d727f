// A run of the second pipeline against its plain twin (every fast path off): the
// same bytes and the same report, or a failure that shows where they part.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/Hex.h"
#include "TextRun.h"

namespace tolvern::testing {

inline std::string Describe(const text::TextSettings& s)
{
    const text::LineRules& r = s.options.rules;
    return "limit " + std::to_string(s.wrap.limit) + " fullStop " + std::to_string(s.wrap.breakAtFullStop) +
           " keep " + std::to_string(s.wrap.keepLineEnds) + " halfWidth " + std::to_string(s.wrap.countHalfWidth) +
           " 932in " + std::to_string(s.input == text::InputEncoding::Cp932) + " utf8out " +
           std::to_string(s.options.output == text::OutputEncoding::Utf8) + " lf " +
           std::to_string(s.options.newline == text::Newline::Lf) + " anyLineEnd " +
           std::to_string(s.options.anyLineEnd) + " kinsoku " + std::to_string(r.kinsoku) + " level " +
           std::to_string(static_cast<int>(r.strictness)) + " hang " + std::to_string(r.hang) + " words " +
           std::to_string(r.wholeWords) + " paragraphs " + std::to_string(r.paragraphs) + " phrases " +
           std::to_string(s.options.phrases.wrap) + " slack " + std::to_string(s.options.phrases.slack) + " marks " +
           std::to_string(s.options.phrases.mark.has_value());
}

inline void ExpectSamePlace(const text::TextPlace& got, const text::TextPlace& want, const std::string& what)
{
    EXPECT_EQ(got.line, want.line) << what;
    EXPECT_EQ(got.column, want.column) << what;
    EXPECT_EQ(got.length, want.length) << what;
    EXPECT_EQ(got.more, want.more) << what;
    EXPECT_TRUE(std::equal(got.cps, got.cps + got.length, want.cps)) << what;
}

inline void ExpectSameReport(const text::TextReport& got, const text::TextReport& want)
{
    EXPECT_EQ(got.unwritable, want.unwritable);
    ASSERT_EQ(got.unwritableAt.size(), want.unwritableAt.size());
    for (std::size_t i = 0; i < want.unwritableAt.size(); ++i)
        ExpectSamePlace(got.unwritableAt[i], want.unwritableAt[i], "unwritable place " + std::to_string(i));
    EXPECT_EQ(got.invalid, want.invalid);
    if (want.invalid > 0) ExpectSamePlace(got.firstInvalid, want.firstInvalid, "first ill-formed piece");
    EXPECT_EQ(got.utf16, want.utf16);
    EXPECT_EQ(got.unclosed, want.unclosed);
    if (want.unclosed > 0) ExpectSamePlace(got.firstUnclosed, want.firstUnclosed, "first unclosed notation");
}

// Runs `input` by `fast` and by its plain twin, in different blocks: the bytes and the
// reports must be the same.
inline void ExpectThePlainPathsResult(const std::string& input, const text::TextSettings& fast, unsigned seed)
{
    text::TextSettings plain = fast;
    plain.fastPaths = false;
    const TextRun want = RunText(input, plain, seed % 2 == 0 ? 0 : seed + 7);
    const TextRun got = RunText(input, fast, seed);
    if (got.out != want.out) {
        ASSERT_EQ(Hex(got.out), Hex(want.out)) << "seed " << seed << " " << Describe(fast);
    }
    ExpectSameReport(got.report, want.report);
}

}  // namespace tolvern::testing
