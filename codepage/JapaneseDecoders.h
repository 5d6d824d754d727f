// Decoders of EUC-JP, ISO-2022-JP and UTF-16 for text fed in blocks of any size: each
// takes bytes and writes code points, at most one per byte. An ill-formed piece (a
// byte that starts no sequence, a sequence with no mapping, a lone surrogate, a
// sequence the end of the text cuts short) reads as utf8::kIllFormed, as in UTF-8.
// Each has a fast path for the common sequences; without `fastPaths` every sequence
// is read one at a time by the general step (for tests).
#pragma once
#include <cstddef>

#include "codepage/CarriedBytes.h"

namespace tolvern::codepage {

// EUC-JP: ASCII, JIS X 0208 in two bytes A1-FE, half-width katakana after 8E and
// JIS X 0212 after 8F; the C1 controls 80-8D and 90-9F read as themselves.
class EucJpDecoder {
public:
    explicit EucJpDecoder(bool fastPaths = true) : fastPaths_(fastPaths) {}
    char32_t* Feed(const unsigned char* in, std::size_t n, char32_t* out);
    char32_t* Finish(char32_t* out);

private:
    bool fastPaths_;
    CarriedBytes<3> carried_;
};

// ISO-2022-JP: ASCII, JIS X 0201 Roman, JIS X 0208 (1978 and 1983), and as readers
// of mail take them, JIS X 0212 (ESC $ ( D) and half-width katakana (ESC ( I). The
// set chosen by the last escape sequence holds across blocks. Controls and the space
// read as themselves in every set; an unknown escape is one ill-formed byte.
class Iso2022JpDecoder {
public:
    enum class Set { Ascii, Roman, Kana, Jis0208, Jis0212 };

    explicit Iso2022JpDecoder(bool fastPaths = true) : fastPaths_(fastPaths) {}
    char32_t* Feed(const unsigned char* in, std::size_t n, char32_t* out);
    char32_t* Finish(char32_t* out);
    Set set() const { return set_; }

private:
    std::size_t Read(const unsigned char* p, const unsigned char* end, char32_t*& out);
    std::size_t Escape(const unsigned char* p, const unsigned char* end, char32_t*& out);
    const unsigned char* Run(const unsigned char* p, const unsigned char* end, char32_t*& out) const;

    bool fastPaths_;
    Set set_ = Set::Ascii;
    CarriedBytes<4> carried_;
};

// UTF-16 in the byte order given, or in the order of a byte-order mark at the start
// (the mark itself is left out); a surrogate pair is one code point.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian, bool fastPaths = true) : bigEndian_(bigEndian), fastPaths_(fastPaths) {}
    char32_t* Feed(const unsigned char* in, std::size_t n, char32_t* out);
    char32_t* Finish(char32_t* out);

private:
    std::size_t Read(const unsigned char* p, const unsigned char* end, char32_t*& out);
    const unsigned char* Run(const unsigned char* p, const unsigned char* end, char32_t*& out) const;

    bool bigEndian_;
    bool fastPaths_;
    bool started_ = false;
    CarriedBytes<4> carried_;
};

}  // namespace tolvern::codepage
