#include "text/TextReport.h"

#include <algorithm>
#include <cstring>

#include "text/Utf16Pattern.h"

namespace tolvern::text {

void TextReport::NoteUnwritable(std::uint64_t line, std::uint64_t column, const char32_t* cps, int length)
{
    ++unwritable;
    if (unwritableAt.size() >= kPlacesKept) return;
    TextPlace place;
    place.line = line;
    place.column = column;
    // A character of six code points keeps four, with more set.
    place.length = std::min(length, 4);
    place.more = length > 4;
    std::copy(cps, cps + place.length, place.cps);
    unwritableAt.push_back(place);
}

void TextReport::NoteInvalid(std::uint64_t line, std::uint64_t column)
{
    if (invalid++ > 0) return;
    firstInvalid.line = line;
    firstInvalid.column = column;
}

void TextReport::NoteUnclosed(std::uint64_t line, std::uint64_t column)
{
    if (unclosed++ > 0) return;
    firstUnclosed.line = line;
    firstUnclosed.column = column;
}

void Utf16Sniffer::Feed(const unsigned char* data, std::size_t n)
{
    // With 1000 bytes held, a block of 100 gives 24; once kLook are held, take is 0.
    const std::size_t take = std::min(n, kLook - length_);
    std::memcpy(head_ + length_, data, take);
    length_ += take;
}

Utf16Sign Utf16Sniffer::Verdict() const
{
    if (length_ >= 2 && ((head_[0] == 0xFF && head_[1] == 0xFE) || (head_[0] == 0xFE && head_[1] == 0xFF)))
        return Utf16Sign::ByteOrderMark;
    const std::size_t pairs = length_ / 2;
    if (pairs < 2) return Utf16Sign::None;
    // 41 00 42 00 leaves oddZero true and evenZero false.
    bool evenZero = true, oddZero = true;
    for (std::size_t i = 0; i < pairs; ++i) {
        evenZero = evenZero && head_[2 * i] == 0;
        oddZero = oddZero && head_[2 * i + 1] == 0;
    }
    // Text of zero bytes only is not taken for UTF-16.
    if (evenZero != oddZero) return Utf16Sign::ZeroBytes;
    // Heads under eight bytes end as None here.
    return GuessUnmarkedUtf16(head_, length_) != Utf16Order::None ? Utf16Sign::BytePattern : Utf16Sign::None;
}

void Utf16Sniffer::Tell(TextReport& report) const
{
    report.utf16 = Verdict();
    const EncodingGuess guess = GuessEncoding(head_, length_);
    if (!guess.fellBack) report.looksLike = guess.encoding;
}

}  // namespace tolvern::text
