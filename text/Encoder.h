// The last stage of the second pipeline: characters and line ends to output bytes,
// in code page 932 or UTF-8.
#pragma once
#include <cstddef>

#include "codepage/Cp932.h"
#include "codepage/Utf8.h"
#include "text/Decoders.h"
#include "text/Graphemes.h"
#include "text/TextOptions.h"
#include "text/TextReport.h"

namespace tolvern::text {

// Writes a 932 code at `out`, or "?" for kNoCode; returns the end.
inline char* WriteCp932OrQuestionMark(char* out, std::uint16_t code)
{
    return cp932::WriteCodeOr(out, code, '?');
}

// Writes a line end at `out`, CR LF or LF; returns the end.
inline char* WriteLineEnd(char* out, bool crlf)
{
    if (crlf) *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Writes the UTF-8 form of a code point (kInvalid as U+FFFD) at `out`; returns the end.
char* WriteUtf8(char* out, char32_t cp);

class Encoder {
public:
    Encoder(OutputEncoding encoding, Newline newline, TextReport& report)
        : encoding_(encoding), newline_(newline), report_(report)
    {
    }

    // Most bytes one character can take (32 code points of 4 bytes in UTF-8).
    static constexpr std::size_t kMaxCharacterBytes = 4 * kMaxClusterLength;
    static constexpr std::size_t kMaxLineEndBytes = 2;

    // The encoder writes at `cursor`, which the caller points at room enough.
    void Start(char* cursor) { cursor_ = cursor; }
    char* cursor() const { return cursor_; }

    // 932: the best-fit form as the default run writes it, after NFC (か + U+3099 is
    // が); variation selectors are left out; a character that still has no form is
    // one "?", noted in the report. UTF-8: the code points as they came.
    void Character(const Cluster& c)
    {
        if (c.length == 1 && c.cps[0] < 0x80) {
            *cursor_++ = static_cast<char>(c.cps[0]);
            return;
        }
        if (encoding_ == OutputEncoding::Utf8)
            Utf8(c);
        else
            Cp932(c);
    }

    // A character of one code point; `info` is LookUpChar(cp).
    void Single(char32_t cp, const CharInfo& info, const InputPlace& at)
    {
        if (cp < 0x80) {
            *cursor_++ = static_cast<char>(cp);
        } else if (encoding_ == OutputEncoding::Utf8) {
            PutUtf8(cp);
        } else {
            const bool unwritable = info.code == kNoCode || cp == kInvalid;
            if (unwritable) report_.NoteUnwritable(at.line, at.column, &cp, 1);
            Put932(unwritable ? kNoCode : info.code);
        }
    }

    // The same for n of them one after another on a line, the first at `at`; UTF-8
    // written in line, for runs of notation.
    void Singles(const char32_t* cps, std::size_t n, const InputPlace& at)
    {
        if (encoding_ != OutputEncoding::Utf8) {
            for (std::size_t i = 0; i < n; ++i) Single(cps[i], LookUpChar(cps[i]), InputPlace{at.line, at.column + i});
            return;
        }
        char* out = cursor_;
        for (std::size_t i = 0; i < n; ++i) out = utf8::Write(out, cps[i] == kInvalid ? utf8::kReplacement : cps[i]);
        cursor_ = out;
    }

    void Byte(char b) { *cursor_++ = b; }

    // Whether a character written as "?" needs more than a count in the report: its
    // place is kept while the report keeps the first few.
    bool UnwritablePlaceWanted() const { return report_.unwritableAt.size() < TextReport::kPlacesKept; }
    // Counts characters written as "?" whose places are not kept.
    void CountUnwritable(std::uint64_t n) { report_.unwritable += n; }

    std::size_t LineEndBytes() const { return newline_ == Newline::CrLf ? 2 : 1; }
    void LineEnd() { cursor_ = WriteLineEnd(cursor_, newline_ == Newline::CrLf); }

private:
    void Utf8(const Cluster& c);
    void Cp932(const Cluster& c);
    void Put932(std::uint16_t code) { cursor_ = WriteCp932OrQuestionMark(cursor_, code); }
    void PutUtf8(char32_t cp) { cursor_ = WriteUtf8(cursor_, cp); }

    OutputEncoding encoding_;
    Newline newline_;
    TextReport& report_;
    char* cursor_ = nullptr;
};

}  // namespace tolvern::text
