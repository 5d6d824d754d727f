// The fast path from UTF-8 to code page 932, fed in blocks of any size. It gives
// exactly the bytes of the plain path (MultiByteToWideChar with CP_UTF8, then
// WideCharToMultiByte to 932, flags 0) over the whole text: an ill-formed sequence
// becomes one "?" per maximal subpart, a character the code page cannot hold its
// best-fit form or one "?", and a zero byte passes through as 0x00.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codepage/Utf8.h"

namespace tolvern {

// Told by the converter of each character it writes as "?", with its place: line
// and character counted from 1, where a CR, an LF or a CR LF ends a line.
class Utf8To932Losses {
public:
    virtual ~Utf8To932Losses() = default;
    // `cp` is the code point, or utf8::kIllFormed for an ill-formed piece.
    virtual void Lost(std::uint64_t line, std::uint64_t column, char32_t cp) = 0;
    // How many of the first characters lost need their places (the first ill-formed
    // piece's always does). A conversion shared out among threads tells of each of
    // its blocks' losses by Lost only so far, and of the rest by LostMore.
    virtual std::size_t PlacesNeeded() const = 0;
    // Told of `count` more characters written as "?", `illFormed` of them ill-formed
    // pieces, that come after the ones whose places are needed.
    virtual void LostMore(std::uint64_t count, std::uint64_t illFormed) = 0;
};

class Utf8To932Converter {
public:
    // With `losses`, the converter keeps count of lines and characters as it goes and
    // tells `losses` of each character written as "?".
    explicit Utf8To932Converter(Utf8To932Losses* losses = nullptr);

    // Converts `n` bytes, writing at most MaxOutput(n) bytes at `out`; returns the end
    // of what was written. An incomplete sequence at the end of the block is kept and
    // completed by the next block.
    char* Feed(const unsigned char* in, std::size_t n, char* out);

    // Ends the text: a kept incomplete sequence becomes "?". Writes at most
    // MaxOutput(0) bytes. The converter is then ready for a new text.
    char* Finish(char* out);
    // Ends a block cut by Cut in the same way, keeping the place.
    char* Flush(char* out);

    // No character takes more bytes in 932 than in UTF-8, so a block gives at most its
    // own length plus the kept bytes (at most three) of an incomplete sequence.
    static constexpr std::size_t MaxOutput(std::size_t n) { return n + 3; }

    // Where the converter stands in the text when it keeps count.
    struct Place {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
        bool afterCR = false;

        // This place in a block that begins at `start` of the text, as a place of the
        // text.
        Place From(const Place& start) const
        {
            if (line > 1) return {start.line + line - 1, column, afterCR};
            return {start.line, start.column + column - 1, afterCR};
        }
    };
    Place Where() const { return place_; }

    // Where data[0, n) may be cut so that the two sides, converted apart (the first
    // ended by Flush), give the bytes and the losses of the whole, with their places
    // counted from the cut: the length of the first side. A cut falls after ASCII
    // other than CR, or before a byte that no sequence before it can take (one that
    // is not a continuation byte, or the fourth of them in a row), and so never
    // inside a CR LF. It leaves at most kMostLeftByCut bytes (and so may give 0
    // for fewer).
    static std::size_t Cut(const unsigned char* data, std::size_t n);
    static constexpr std::size_t kMostLeftByCut = 5;

private:
    template <bool kCounts>
    char* Convert(const unsigned char* in, std::size_t n, char* out);
    template <bool kCounts>
    char* Put(char32_t cp, char* out, Place& place) const;

    const std::uint16_t* table_;
    utf8::SplitSequence split_;
    Utf8To932Losses* losses_;
    Place place_;
};

// The losses of one block converted apart from the text around it, with places
// counted from the block's start: those whose places the text's losses need, and the
// count of the rest. Tell passes them on once the block's place in the text is known.
class Utf8To932BlockLosses final : public Utf8To932Losses {
public:
    explicit Utf8To932BlockLosses(std::size_t placesNeeded) : placesNeeded_(placesNeeded) {}
    void Lost(std::uint64_t line, std::uint64_t column, char32_t cp) override;
    std::size_t PlacesNeeded() const override { return placesNeeded_; }
    void LostMore(std::uint64_t count, std::uint64_t illFormed) override;

    void Clear();
    void Tell(Utf8To932Losses& losses, const Utf8To932Converter::Place& start) const;

private:
    struct Loss {
        Utf8To932Converter::Place place;
        char32_t cp;
    };
    std::size_t placesNeeded_;
    std::vector<Loss> placed_;
    bool illFormedPlaced_ = false;
    std::uint64_t more_ = 0;
    std::uint64_t moreIllFormed_ = 0;
};

}  // namespace tolvern
