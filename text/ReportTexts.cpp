/*
 * Turns the counts and places of a TextReport into Japanese warning lines, in a fixed order: at
 * most one about the input's encoding, then unclosed annotations, then characters that could not
 * be written. A report with nothing to warn of gives an empty list. Format fills the patterns, and
 * Describe spells out an unwritable character.
 */
#include "text/ReportTexts.h"

#include <cstdio>

#include "codepage/Utf8.h"
#include "text/Decoders.h"

namespace tolvern::text {
namespace {

// Every message of the report; each may be translated as a whole.
constexpr const char* kUnwritable = "警告: %llu 文字はコードページ 932 で表せないため「?」と書きました。";
constexpr const char* kUnwritablePlace = "  %llu 行 %llu 文字目: %s";
constexpr const char* kUnwritableMore = "  ほかに %llu 文字";
constexpr const char* kInvalidUtf8 =
    "警告: 入力は正しい UTF-8 ではありません (%llu か所、最初は %llu 行 %llu 文字目)。"
    "Shift_JIS (コードページ 932) のファイルなら --ansi を付けてください。";
constexpr const char* kInvalidInput = "警告: 入力は正しい %s ではありません (%llu か所、最初は %llu 行 %llu 文字目)。";
constexpr const char* kUtf16Mark =
    "警告: 入力は UTF-16 のようです (UTF-16 のバイト順マークで始まっています)。"
    "UTF-8 か Shift_JIS に直してから変換してください。";
constexpr const char* kUtf16Pattern =
    "警告: 入力は BOM のない UTF-16 のようです (バイトの並びが UTF-16 の文字の並びです)。"
    "UTF-8 か Shift_JIS に直してから変換してください。";
constexpr const char* kUtf16Zeros =
    "警告: 入力は UTF-16 のようです (1 バイトおきにゼロのバイトがあります)。"
    "UTF-8 か Shift_JIS に直してから変換してください。";
constexpr const char* kUnclosedAozora =
    "警告: 閉じていない青空文庫の注記 (《 か ［＃) が %llu か所あり、文字として扱いました (最初は %llu 行 %llu 文字目)。";

// The compiler does not check the pattern against the arguments, so a translation must keep the
// placeholders in number, type and order. Text beyond 511 bytes is cut.
template <typename... Args>
std::string Format(const char* pattern, Args... args)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// "U+1F468 U+200D … (👨‍…)": the code points, then the character itself.
std::string Describe(const TextPlace& place)
{
    std::string codes, shown;
    for (int i = 0; i < place.length; ++i) {
        // An invalid unit is shown as the replacement character, U+FFFD.
        const char32_t cp = place.cps[i] == kInvalid ? 0xFFFD : place.cps[i];
        char code[16];
        std::snprintf(code, sizeof code, "%sU+%04X", i > 0 ? " " : "", static_cast<unsigned>(cp));
        codes += code;
        // Control characters appear by code alone, so a newline cannot break the report's line: it
        // gives just "U+000A".
        if (cp >= 0x20 && cp != 0x7F) utf8::Append(shown, cp);
    }
    if (place.more) codes += " …";
    return shown.empty() ? codes : codes + " (" + shown + ")";
}

using ull = unsigned long long;

}  // namespace

std::vector<std::string> ReportLines(const TextReport& r)
{
    std::vector<std::string> lines;
    // A UTF-16 sign takes precedence: the count of invalid places is then left out.
    if (r.utf16 != Utf16Sign::None)
        lines.push_back(r.utf16 == Utf16Sign::ByteOrderMark ? kUtf16Mark
                        : r.utf16 == Utf16Sign::ZeroBytes   ? kUtf16Zeros
                                                            : kUtf16Pattern);
    else if (r.invalid > 0 && r.readAs == InputEncoding::Utf8)
        lines.push_back(Format(kInvalidUtf8, ull{r.invalid}, ull{r.firstInvalid.line}, ull{r.firstInvalid.column}));
    else if (r.invalid > 0)
        lines.push_back(Format(kInvalidInput, EncodingName(r.readAs), ull{r.invalid}, ull{r.firstInvalid.line},
                               ull{r.firstInvalid.column}));

    if (r.unclosed > 0)
        lines.push_back(Format(kUnclosedAozora, ull{r.unclosed}, ull{r.firstUnclosed.line}, ull{r.firstUnclosed.column}));
    if (r.unwritable > 0) {
        lines.push_back(Format(kUnwritable, ull{r.unwritable}));
        // The string from Describe is a temporary that lasts until the full expression ends, long
        // enough for Format to copy it.
        for (const TextPlace& place : r.unwritableAt)
            lines.push_back(Format(kUnwritablePlace, ull{place.line}, ull{place.column}, Describe(place).c_str()));
        // The list may hold fewer places than were counted: with 12 counted and 10 listed, the
        // last line says 2. The test also keeps the unsigned subtraction from wrapping.
        if (r.unwritable > r.unwritableAt.size())
            lines.push_back(Format(kUnwritableMore, ull{r.unwritable - r.unwritableAt.size()}));
    }
    return lines;
}

}  // namespace tolvern::text
