#include "cli/ReportLines.h"

#include <cstdio>

#include "cli/Messages.h"
#include "codepage/Utf8.h"
#include "text/Decoders.h"

namespace tolvern::cli {
namespace {

using text::InputEncoding;
using text::TextPlace;
using text::TextReport;
using text::Utf16Sign;

std::string Number(std::uint64_t n) { return std::to_string(n); }

// The count that picks a message's plural form, as the catalogue's language counts.
unsigned long Count(std::uint64_t n) { return static_cast<unsigned long>(n); }

// The option that reads the input as `encoding`: the dialog's --utf8 and --ansi
// where they can be given, --input-encoding otherwise.
std::string OptionReading(InputEncoding encoding, bool encodingNamed)
{
    if (!encodingNamed && encoding == InputEncoding::Utf8) return "--utf8";
    if (!encodingNamed && encoding == InputEncoding::Cp932) return "--ansi";
    std::string value = text::EncodingName(encoding);
    for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return "--input-encoding=" + value;
}

// "U+1F468 U+200D … (👨‍…)": the code points, then the character itself.
std::string Describe(const TextPlace& place)
{
    std::string codes, shown;
    for (int i = 0; i < place.length; ++i) {
        const char32_t cp = place.cps[i] == text::kInvalid ? 0xFFFD : place.cps[i];
        char code[16];
        std::snprintf(code, sizeof code, "%sU+%04X", i > 0 ? " " : "", static_cast<unsigned>(cp));
        codes += code;
        if (cp >= 0x20 && cp != 0x7F) utf8::Append(shown, cp);
    }
    if (place.more) codes += " …";
    return shown.empty() ? codes : codes + " (" + shown + ")";
}

std::string GuessLine(const TextReport& r)
{
    const std::string name = text::EncodingName(r.readAs);
    return r.guessFellBack ? FillIn(_("the encoding could not be told (too little text, or it reads alike in "
                                      "several); read as %s"),
                                    {name})
                           : FillIn(_("read as %s (guessed)"), {name});
}

std::string Utf16Line(Utf16Sign sign)
{
    switch (sign) {
    case Utf16Sign::ByteOrderMark:
        return _("warning: the input looks like UTF-16 (it begins with a UTF-16 byte-order mark); convert it to "
                 "UTF-8 or Shift_JIS first");
    case Utf16Sign::ZeroBytes:
        return _("warning: the input looks like UTF-16 (every other byte is a zero byte); convert it to UTF-8 or "
                 "Shift_JIS first");
    case Utf16Sign::BytePattern:
    case Utf16Sign::None: break;
    }
    return _("warning: the input looks like UTF-16 without a byte-order mark (its bytes run as UTF-16 "
             "characters do); convert it to UTF-8 or Shift_JIS first");
}

// What to do about input that is not valid UTF-8, by what its first bytes read as;
// nothing where the encoding was guessed already.
std::string Utf8Hint(const TextReport& r, bool encodingNamed)
{
    if (r.guessed) return "";
    // TRANSLATORS: the hints below follow the warning that the input is not valid UTF-8.
    if (r.looksLike == InputEncoding::Cp932)
        return FillIn(_("; if it is a Shift_JIS (code page 932) file, give %s"),
                      {OptionReading(InputEncoding::Cp932, encodingNamed)});
    if (r.LooksLikeAnother())
        return FillIn(_("; it looks like %s: give %s"),
                      {text::EncodingName(*r.looksLike), OptionReading(*r.looksLike, encodingNamed)});
    return _("; if it is in another encoding, --input-encoding=auto guesses which");
}

std::string InvalidLine(const TextReport& r, bool encodingNamed)
{
    const std::vector<std::string> where = {Number(r.invalid), Number(r.firstInvalid.line),
                                            Number(r.firstInvalid.column)};
    if (r.readAs == InputEncoding::Utf8)
        return FillIn(ngettext("warning: the input is not valid UTF-8 (%s place, the first at line %s, character %s)",
                               "warning: the input is not valid UTF-8 (%s places, the first at line %s, character %s)", Count(r.invalid)),
                      where) +
               Utf8Hint(r, encodingNamed);
    return FillIn(ngettext("warning: the input is not valid %s (%s place, the first at line %s, character %s)",
                           "warning: the input is not valid %s (%s places, the first at line %s, character %s)", Count(r.invalid)),
                  {text::EncodingName(r.readAs), where[0], where[1], where[2]});
}

// Input that reads well enough, but looks like another encoding than the one read.
std::string LooksLikeLine(const TextReport& r, bool encodingNamed)
{
    return FillIn(_("warning: the input looks like %s but was read as %s (%s reads it so)"),
                  {text::EncodingName(*r.looksLike), text::EncodingName(r.readAs),
                   OptionReading(*r.looksLike, encodingNamed)});
}

void AddUnwritable(std::vector<std::string>& lines, const TextReport& r)
{
    lines.push_back(FillIn(ngettext("warning: %s character has no form in code page 932 and was written as \"?\"",
                                    "warning: %s characters have no form in code page 932 and were written as \"?\"", Count(r.unwritable)),
                           {Number(r.unwritable)}));
    for (const TextPlace& place : r.unwritableAt)
        lines.push_back(FillIn(_("  line %s, character %s: %s"),
                               {Number(place.line), Number(place.column), Describe(place)}));
    if (r.unwritable > r.unwritableAt.size()) {
        const std::uint64_t more = r.unwritable - r.unwritableAt.size();
        lines.push_back(FillIn(ngettext("  and %s more", "  and %s more", Count(more)), {Number(more)}));
    }
}

}  // namespace

std::vector<std::string> ReportLines(const TextReport& r, bool encodingNamed, bool quiet)
{
    std::vector<std::string> lines;
    if (r.guessed && (r.guessFellBack || !quiet)) lines.push_back(GuessLine(r));
    if (r.utf16 != Utf16Sign::None)
        lines.push_back(Utf16Line(r.utf16));
    else if (r.invalid > 0)
        lines.push_back(InvalidLine(r, encodingNamed));
    else if (r.LooksLikeAnother())
        lines.push_back(LooksLikeLine(r, encodingNamed));

    if (r.unclosed > 0)
        lines.push_back(FillIn(ngettext("warning: Aozora Bunko notation (%s or %s) left unclosed in %s place was "
                                        "taken as text (the first at line %s, character %s)",
                                        "warning: Aozora Bunko notation (%s or %s) left unclosed in %s places was "
                                        "taken as text (the first at line %s, character %s)",
                                        Count(r.unclosed)),
                               {"《", "［＃", Number(r.unclosed), Number(r.firstUnclosed.line),
                                Number(r.firstUnclosed.column)}));
    if (r.unwritable > 0) AddUnwritable(lines, r);
    if (r.loneLineEnds > 0)
        lines.push_back(FillIn(ngettext("warning: %s line end was a lone LF or CR, which counts as a character "
                                        "here, as in the dialog; with --any-line-end it ends a line",
                                        "warning: %s line ends were a lone LF or CR, which count as characters "
                                        "here, as in the dialog; with --any-line-end they end lines", Count(r.loneLineEnds)),
                               {Number(r.loneLineEnds)}));
    return lines;
}

}  // namespace tolvern::cli
