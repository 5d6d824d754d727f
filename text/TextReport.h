// What a run could not carry over, gathered while it streams, for the report on
// standard error and in the dialog: characters written as "?", input that is not
// what the mode expects (ill-formed UTF-8, UTF-16, or text that reads as another
// encoding). The default run gathers it with the watch of text/InputWatch.h, the
// second pipeline as it goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/Decoders.h"
#include "text/EncodingGuess.h"

namespace tolvern::text {

// One place in the input: line and character, counted from 1.
struct TextPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    char32_t cps[4] = {};  // the first code points of the character there
    int length = 0;        // how many of them are in cps
    bool more = false;     // the character has more code points than cps holds
};

enum class Utf16Sign { None, ByteOrderMark, ZeroBytes, BytePattern };

struct TextReport {
    static constexpr std::size_t kPlacesKept = 5;

    std::uint64_t unwritable = 0;         // characters written as "?"
    std::vector<TextPlace> unwritableAt;  // the first kPlacesKept of them
    std::uint64_t invalid = 0;            // ill-formed pieces (not for code page 932 input)
    TextPlace firstInvalid;
    Utf16Sign utf16 = Utf16Sign::None;
    // Default run: CRs without an LF after them and LFs without a CR before them,
    // which it takes for ordinary characters.
    std::uint64_t loneLineEnds = 0;
    InputEncoding readAs = InputEncoding::Utf8;  // the encoding the input was read in
    // What the first bytes read as, by GuessEncoding, when they tell it; only where
    // the encoding was not guessed, and only UTF-8 and code page 932 are watched.
    std::optional<InputEncoding> looksLike;
    bool guessed = false;                        // readAs was guessed from the first blocks
    bool guessFellBack = false;                  // ... and told nothing: UTF-8
    std::uint64_t unclosed = 0;           // 《 or ［＃ of Aozora notation not closed on its line
    TextPlace firstUnclosed;

    void NoteUnwritable(std::uint64_t line, std::uint64_t column, const char32_t* cps, int length);
    void NoteInvalid(std::uint64_t line, std::uint64_t column);
    void NoteUnclosed(std::uint64_t line, std::uint64_t column);
    // The first bytes read as another encoding than the one the input was read in.
    bool LooksLikeAnother() const { return looksLike && *looksLike != readAs; }
    bool Empty() const { return unwritable == 0 && invalid == 0 && unclosed == 0 && utf16 == Utf16Sign::None; }
};

// Looks at the first bytes of an input for the signs of UTF-16: its byte-order mark,
// a zero byte at every other position, or the pattern of its bytes (Utf16Pattern.h);
// and for the encoding they read as.
class Utf16Sniffer {
public:
    void Feed(const unsigned char* data, std::size_t n);
    Utf16Sign Verdict() const;
    // Notes both in the report: its utf16 and its looksLike.
    void Tell(TextReport& report) const;

private:
    static constexpr std::size_t kLook = 1024;
    unsigned char head_[kLook] = {};
    std::size_t length_ = 0;
};

}  // namespace tolvern::text
