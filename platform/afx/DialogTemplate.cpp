/*
 * Turns the script text into a ResourceScript in one pass, line by line. ParseResourceScript cuts
 * off a line, SplitLine breaks it into tokens, and a Statement hands these out in order to the
 * reader for its keyword. Between lines it carries the script built so far and whether a dialog is
 * open, which decides the keywords that are accepted. Readers take their arguments in script
 * order, so the order of those calls is the file format. The first mistake throws, and no partial
 * script is returned.
 */
#include "platform/afx/DialogTemplate.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "codepage/AnsiText.h"

namespace tolvern::afx {
namespace {

// The quotes are remembered because the characters alone do not tell: "12" is a text and 12 a
// number, and an empty text "" still counts as a token.
struct Token {
    std::string text;
    bool quoted = false;
};

struct StyleName {
    std::string_view name;
    DWORD value;
};

constexpr StyleName kStyleNames[] = {
    {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
    {"WS_SYSMENU", WS_SYSMENU}, {"WS_GROUP", WS_GROUP}, {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
    {"WS_TABSTOP", WS_TABSTOP}, {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_CENTER", DS_CENTER}, {"WS_EX_ACCEPTFILES", WS_EX_ACCEPTFILES},
    {"WS_EX_APPWINDOW", WS_EX_APPWINDOW}, {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON}, {"ES_LEFT", ES_LEFT},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
};

// Reads one quoted text starting after its opening quote; `i` ends after the closing one.
std::string ReadQuoted(std::string_view line, std::size_t& i, int lineNo)
{
    std::string text;
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\') {
            // A backslash that ends the line leaves the loop with `i` at the end, so the check
            // below reports the missing closing quote.
            if (i >= line.size()) break;
            char e = line[i++];
            if (e == 'n') text += '\n';
            else if (e == '"' || e == '\\') text += e;
            else throw ResourceScriptError(lineNo, std::string("unknown escape \\") + e);
            continue;
        }
        text += c;
    }
    if (i >= line.size()) throw ResourceScriptError(lineNo, "text without its closing quote");
    ++i;
    return text;
}

// A word ends at a blank or a quote, so CAPTION"Hi" gives two tokens without a space between. A
// bar is skipped only where a token would begin: A | B gives two words, while A|B stays one.
std::vector<Token> SplitLine(std::string_view line, int lineNo)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as a blank because lines are cut at the newline alone, which
        // leaves it at the end of a CRLF line.
        if (c == ' ' || c == '\t' || c == '\r' || c == '|') { ++i; continue; }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
        if (c == '"') {
            ++i;
            tokens.push_back({ReadQuoted(line, i, lineNo), true});
            continue;
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
            ++i;
        tokens.push_back({std::string(line.substr(start, i - start)), false});
    }
    return tokens;
}

// The tokens of one statement, read front to back with the line number at hand for errors.
class Statement {
public:
    Statement(std::vector<Token> tokens, int lineNo) : tokens_(std::move(tokens)), lineNo_(lineNo) {}

    const std::string& Keyword() const { return tokens_[0].text; }
    bool AtEnd() const { return next_ >= tokens_.size(); }
    int Line() const { return lineNo_; }

    // Takes an optional minus, then decimal digits or 0x and hexadecimal digits. The whole token
    // must be used up: -0x10 gives -16, while 12px is refused.
    int Number()
    {
        const Token& t = Take("a number");
        std::string_view s = t.text;
        bool negative = !s.empty() && s[0] == '-';
        if (negative) s.remove_prefix(1);
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) { s.remove_prefix(2); base = 16; }
        // Read as unsigned so that a style such as 0x80000000, too large for a signed int, still
        // fits; Styles casts the result back to DWORD and gets the same bits.
        std::uint32_t value = 0;
        auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value, base);
        if (t.quoted || s.empty() || err != std::errc() || end != s.data() + s.size())
            throw ResourceScriptError(lineNo_, "expected a number, found \"" + t.text + "\"");
        return negative ? -static_cast<int>(value) : static_cast<int>(value);
    }

    std::string Text()
    {
        const Token& t = Take("a quoted text");
        if (!t.quoted) throw ResourceScriptError(lineNo_, "expected a quoted text, found " + t.text);
        return t.text;
    }

    std::string Word()
    {
        const Token& t = Take("a name");
        if (t.quoted) throw ResourceScriptError(lineNo_, "expected a name, found \"" + t.text + "\"");
        return t.text;
    }

    // The rest of the line as style names or numbers, joined.
    DWORD Styles()
    {
        DWORD styles = 0;
        while (!AtEnd()) {
            DWORD value = 0;
            const Token& t = tokens_[next_];
            // Whatever is not a known name goes to Number, which moves on by itself or throws, so
            // a misspelt style is reported as a bad number. The values are or-ed: 0x10 0x3 gives
            // 0x13.
            if (!t.quoted && LookUpStyleName(t.text, value)) ++next_;
            else value = static_cast<DWORD>(Number());
            styles |= value;
        }
        return styles;
    }

    void ExpectEnd() const
    {
        if (!AtEnd()) throw ResourceScriptError(lineNo_, "unexpected \"" + tokens_[next_].text + "\"");
    }

private:
    // The reference points into tokens_, which does not change after construction, so it holds as
    // long as the Statement does.
    const Token& Take(const char* what)
    {
        if (AtEnd()) throw ResourceScriptError(lineNo_, std::string("expected ") + what + " after " + Keyword());
        return tokens_[next_++];
    }

    std::vector<Token> tokens_;
    // Starts at 1 because token 0 is the keyword.
    std::size_t next_ = 1;
    int lineNo_;
};

DialogItemTemplate ReadControl(Statement& s)
{
    DialogItemTemplate item;
    item.id = s.Number();
    item.className = s.Word();
    if (item.className != "EDIT" && item.className != "STATIC" && item.className != "BUTTON")
        throw ResourceScriptError(s.Line(), "unknown control class " + item.className);
    item.text = Utf8ToAnsiText(s.Text());
    item.x = s.Number();
    item.y = s.Number();
    item.cx = s.Number();
    item.cy = s.Number();
    // Must be read last: Styles runs to the end of the line and would take a later argument for a
    // style.
    item.style = s.Styles();
    return item;
}

// One statement inside DIALOG ... END.
void ReadDialogStatement(Statement& s, DialogTemplate& dialog)
{
    const std::string& key = s.Keyword();
    if (key == "POSITION") {
        dialog.x = s.Number();
        dialog.y = s.Number();
    } else if (key == "SIZE") {
        dialog.cx = s.Number();
        dialog.cy = s.Number();
    } else if (key == "STYLE") {
        dialog.style = s.Styles();
    } else if (key == "EXSTYLE") {
        dialog.exStyle = s.Styles();
    } else if (key == "CAPTION") {
        dialog.caption = Utf8ToAnsiText(s.Text());
    } else if (key == "FONT") {
        dialog.pointSize = s.Number();
        dialog.fontName = Utf8ToAnsiText(s.Text());
        dialog.weight = s.Number();
        dialog.italic = s.Number() != 0;
        dialog.charset = s.Number();
    } else if (key == "CONTROL") {
        dialog.items.push_back(ReadControl(s));
    } else {
        throw ResourceScriptError(s.Line(), "unknown statement " + key + " in a dialog");
    }
    s.ExpectEnd();
}

std::vector<int> ReadVersion(Statement& s)
{
    std::vector<int> parts;
    const std::string word = s.Word();  // the view below must not outlive it
    std::string_view text = word;
    while (true) {
        std::size_t dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        int value = 0;
        auto [end, err] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || err != std::errc() || end != part.data() + part.size() || value < 0 || value > 0xFFFF)
            throw ResourceScriptError(s.Line(), "a version is four numbers joined by dots");
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (parts.size() != 4) throw ResourceScriptError(s.Line(), "a version is four numbers joined by dots");
    return parts;
}

// One statement outside a dialog; true when it opened a dialog.
bool ReadTopStatement(Statement& s, ResourceScript& script)
{
    const std::string& key = s.Keyword();
    bool opensDialog = false;
    if (key == "LANGUAGE") {
        script.language = s.Word();
    } else if (key == "ICON") {
        IconResource icon;
        icon.id = s.Number();
        icon.fileName = s.Text();
        script.icons.push_back(icon);
    } else if (key == "VERSION") {
        script.version = ReadVersion(s);
    } else if (key == "DIALOG") {
        DialogTemplate dialog;
        dialog.id = s.Number();
        // Copied at this moment, so a LANGUAGE line applies to the dialogs after it and not to
        // earlier ones.
        dialog.language = script.language;
        script.dialogs.push_back(dialog);
        opensDialog = true;
    } else {
        throw ResourceScriptError(s.Line(), "unknown statement " + key);
    }
    s.ExpectEnd();
    return opensDialog;
}

}  // namespace

ResourceScriptError::ResourceScriptError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line)
{
}

// Names match exactly, case included. Success is reported apart from the value because some
// styles, such as ES_LEFT, are 0 in Win32, so a 0 cannot mean unknown. On failure `value` is left
// as it was.
bool LookUpStyleName(std::string_view name, DWORD& value)
{
    for (const StyleName& s : kStyleNames) {
        if (s.name == name) {
            value = s.value;
            return true;
        }
    }
    return false;
}

ResourceScript ParseResourceScript(std::string_view utf8Text)
{
    ResourceScript script;
    bool inDialog = false;
    int lineNo = 0;
    while (!utf8Text.empty()) {
        std::size_t eol = utf8Text.find('\n');
        std::string_view line = utf8Text.substr(0, eol);
        utf8Text.remove_prefix(eol == std::string_view::npos ? utf8Text.size() : eol + 1);
        // Counted before blank and comment lines are skipped, so that errors name the line as an
        // editor shows it.
        ++lineNo;
        std::vector<Token> tokens = SplitLine(line, lineNo);
        if (tokens.empty()) continue;
        if (tokens[0].quoted) throw ResourceScriptError(lineNo, "a statement begins with a name");
        Statement s(std::move(tokens), lineNo);
        if (s.Keyword() == "END") {
            if (!inDialog) throw ResourceScriptError(lineNo, "END without DIALOG");
            s.ExpectEnd();
            inDialog = false;
        } else if (inDialog) {
            // The open dialog is the last one in the list, since DIALOG is not accepted until END
            // has closed it.
            ReadDialogStatement(s, script.dialogs.back());
        } else {
            inDialog = ReadTopStatement(s, script);
        }
    }
    if (inDialog) throw ResourceScriptError(lineNo, "DIALOG without END");
    return script;
}

}  // namespace tolvern::afx
