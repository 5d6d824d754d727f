#include "app/ReportNote.h"

#include <cstdio>

#include "codepage/AnsiText.h"
#include "text/Decoders.h"

namespace {

using tolvern::text::InputEncoding;
using tolvern::text::TextReport;
using tolvern::text::Utf16Sign;
using ull = unsigned long long;

// A text written in UTF-8 here, in code page 932.
std::string Ansi(const std::string& utf8) { return tolvern::Utf8ToAnsiText(utf8); }

// The same with each %llu filled in.
template <typename... Numbers>
std::string Said(const char* utf8, Numbers... numbers)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, utf8, static_cast<ull>(numbers)...);
    return Ansi(buffer);
}

// The encoding's name as the dialog's user knows it.
const char* Named(InputEncoding encoding)
{
    return encoding == InputEncoding::Cp932 ? "Shift_JIS" : tolvern::text::EncodingName(encoding);
}

// The input is not what the chosen encoding reads: UTF-16, another encoding, or
// ill-formed UTF-8. Adds its lines to the whole report and returns the short line.
std::optional<std::string> EncodingNote(const TextReport& r, std::vector<std::string>& whole)
{
    const std::string convert = "UTF-8 か Shift_JIS に直してから変換してください。";
    if (r.utf16 != Utf16Sign::None) {
        whole.push_back(Ansi("警告: 入力は UTF-16 のファイルのようです。" + convert));
        return Ansi("※ UTF-16 のようです");
    }
    if (!r.LooksLikeAnother() && r.invalid == 0) return std::nullopt;
    if (r.invalid > 0)
        whole.push_back(Said("警告: 入力は正しい UTF-8 ではありません (%llu か所、最初は %llu 行 %llu 文字目)。",
                             r.invalid, r.firstInvalid.line, r.firstInvalid.column));
    if (!r.LooksLikeAnother()) return Ansi("※ 不正な UTF-8");
    const std::string name = Named(*r.looksLike);
    const std::string looks = "警告: 入力は " + name + " のファイルのようです。";
    if (*r.looksLike == InputEncoding::Utf8)
        whole.push_back(Ansi(looks + "UTF-8 を選んでください。"));
    else if (*r.looksLike == InputEncoding::Cp932)
        whole.push_back(Ansi(looks + "ANSI を選んでください。"));
    else
        whole.push_back(Ansi(looks + convert));
    return Ansi("※ " + name + " のようです");
}

}  // namespace

std::optional<CReportNote> NoteOfReport(const TextReport& r)
{
    CReportNote note;
    std::optional<std::string> line = EncodingNote(r, note.whole);
    if (r.unwritable > 0) {
        note.whole.push_back(Said("警告: %llu 文字はコードページ 932 で表せないため「?」と書きました。", r.unwritable));
        for (const tolvern::text::TextPlace& place : r.unwritableAt) {
            // The character itself has no form in code page 932: only its code point.
            const auto cp = place.cps[0] == tolvern::text::kInvalid ? 0xFFFDu : static_cast<unsigned>(place.cps[0]);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", cp);
            note.whole.push_back(Said("  %llu 行 %llu 文字目: ", place.line, place.column) + code);
        }
        if (r.unwritable > r.unwritableAt.size())
            note.whole.push_back(Said("  ほかに %llu 文字", r.unwritable - r.unwritableAt.size()));
        if (!line) line = Said("※ %llu 文字を「?」に", r.unwritable);
    }
    if (r.loneLineEnds > 0) {
        note.whole.push_back(Said("警告: LF だけ、または CR だけの改行が %llu か所あり、文字として扱いました。"
                                  "改行になるのは CR LF だけです。",
                                  r.loneLineEnds));
        if (!line) line = Said("※ LF/CR 改行 %llu か所", r.loneLineEnds);
    }
    if (!line) return std::nullopt;
    note.line = *line;
    return note;
}
