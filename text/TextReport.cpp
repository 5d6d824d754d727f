#include "text/TextReport.h"

#include <algorithm>
#include <cstring>

#include "platform/Cp932.h"

namespace tolvern::text {

void TextReport::NoteUnwritable(std::uint64_t line, std::uint64_t column, const char32_t* cps, int length)
{
    ++unwritable;
    if (unwritableAt.size() >= kPlacesKept) return;
    TextPlace place;
    place.line = line;
    place.column = column;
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

void Utf16Sniffer::Feed(const unsigned char* data, std::size_t n)
{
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
    bool evenZero = true, oddZero = true;
    for (std::size_t i = 0; i < pairs; ++i) {
        evenZero = evenZero && head_[2 * i] == 0;
        oddZero = oddZero && head_[2 * i + 1] == 0;
    }
    // Text of zero bytes only is not taken for UTF-16.
    return evenZero != oddZero ? Utf16Sign::ZeroBytes : Utf16Sign::None;
}

void Utf8LossScanner::Feed(const unsigned char* data, std::size_t n)
{
    decoded_.resize(Decoder::MaxOutput(n));
    const char32_t* end = decoder_.Feed(data, n, decoded_.data());
    Scan(decoded_.data(), end);
}

void Utf8LossScanner::Finish()
{
    char32_t tail[1];
    const char32_t* end = decoder_.Finish(tail);
    Scan(tail, end);
}

void Utf8LossScanner::Scan(const char32_t* p, const char32_t* end)
{
    static const std::uint16_t* const table = cp932::EncodeTable();
    if (!started_ && p < end) {
        started_ = true;
        if (*p == 0xFEFF) ++p;  // the byte-order mark, which the conversion drops
    }
    for (; p < end; ++p) {
        const char32_t cp = *p;
        if (cp < 0x80) {
            if (cp == '\r' || (cp == '\n' && !afterCR_)) {
                ++line_;
                column_ = 1;
            } else if (cp != '\n') {
                ++column_;
            }
            afterCR_ = cp == '\r';
            continue;
        }
        afterCR_ = false;
        if (cp == kInvalid) report_.NoteInvalid(line_, column_);
        if (cp >= 0x10000 || table[cp] == cp932::kNoMapping) {
            const char32_t shown = cp == kInvalid ? 0xFFFD : cp;
            report_.NoteUnwritable(line_, column_, &shown, 1);
        }
        ++column_;
    }
}

char* InputWatchStage::Feed(const unsigned char* in, std::size_t n, char* out)
{
    sniffer_.Feed(in, n);
    if (scanner_) scanner_->Feed(in, n);
    if (n > 0) std::memcpy(out, in, n);
    return out + n;
}

char* InputWatchStage::Finish(char* out)
{
    if (scanner_) scanner_->Finish();
    report_.utf16 = sniffer_.Verdict();
    return out;
}

}  // namespace tolvern::text
