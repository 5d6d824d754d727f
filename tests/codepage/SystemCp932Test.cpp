// The program's own code page 932 table against the system's (Windows, or Wine under
// a Japanese locale): every code the table reads, every character it writes, and
// the UTF-8 pre-pass's conversion, which the system would do piece by piece with
// MultiByteToWideChar(CP_UTF8) and WideCharToMultiByte(CP_THREAD_ACP).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage/Cp932.h"
#include "codepage/Utf8To932.h"

namespace {

namespace cp932 = tolvern::cp932;

std::u16string SystemRead(const std::string& bytes)
{
    wchar_t wide[8] = {};
    const int n = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 8);
    return std::u16string(wide, wide + n);
}

std::string SystemWrite(const std::wstring& wide)
{
    std::string bytes(wide.size() * 4 + 4, '\0');
    const int n = ::WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                        static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

std::string CodeBytes(std::uint16_t code)
{
    char out[2];
    return std::string(out, cp932::WriteCode(out, code));
}

TEST(SystemCodePage932, IsTheThreadsAnsiCodePage)
{
    ASSERT_EQ(::GetACP(), 932u) << "run under a Japanese locale (LANG=ja_JP.UTF-8 for Wine)";
}

TEST(SystemCodePage932, ReadsEveryCodeOfTheTableAlike)
{
    std::vector<std::string> codes;
    for (int b = 0; b < 0x100; ++b)
        if (!cp932::IsCodePageLeadByte(static_cast<unsigned char>(b))) codes.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (cp932::IsCodePageLeadByte(static_cast<unsigned char>(lead)) &&
                cp932::IsCodePageTrailByte(static_cast<unsigned char>(trail)))
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    int compared = 0;
    for (const std::string& code : codes) {
        const auto* p = reinterpret_cast<const unsigned char*>(code.data());
        const std::uint16_t ours = cp932::DecodeStep(p, p + code.size());
        if (ours == cp932::kNoMapping) continue;
        ++compared;
        EXPECT_EQ(SystemRead(code), std::u16string(1, static_cast<char16_t>(ours)))
            << "code " << std::hex << (static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code.back()));
    }
    EXPECT_GT(compared, 7000);  // the JIS X 0208 set alone has 6,879 characters
}

// A character the table writes as a code that reads back as another character: a
// best-fit form (U+301C WAVE DASH as 0x8160, which reads as U+FF5E).
bool WrittenAsAnother(char32_t cp)
{
    const std::string code = CodeBytes(cp932::EncodeTable()[cp]);
    const auto* p = reinterpret_cast<const unsigned char*>(code.data());
    return cp932::DecodeStep(p, p + code.size()) != cp;
}

// Every character the table writes as itself is written alike. A best-fit form of the
// table's is the system's too, or "?" where the system has none (Wine has none).
TEST(SystemCodePage932, WritesEveryCharacterOfTheTableAlike)
{
    const std::uint16_t* table = cp932::EncodeTable();
    int compared = 0, bestFit = 0;
    for (char32_t cp = 1; cp < 0x10000; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || table[cp] == cp932::kNoMapping) continue;
        const std::string system = SystemWrite(std::wstring(1, static_cast<wchar_t>(cp)));
        if (WrittenAsAnother(cp)) {
            ++bestFit;
            EXPECT_TRUE(system == CodeBytes(table[cp]) || system == "?") << "U+" << std::hex << static_cast<unsigned>(cp);
            continue;
        }
        ++compared;
        EXPECT_EQ(system, CodeBytes(table[cp])) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
    EXPECT_GT(compared, 7000);
    EXPECT_GT(bestFit, 0);
}

// Every character of the BMP and some beyond, as UTF-8, with ill-formed pieces.
std::string AllCharacters()
{
    std::string text;
    auto append = [&text](char32_t cp) {
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | cp >> 6);
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | cp >> 12);
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | cp >> 18);
            text += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    // The table's best-fit forms are left out: the test above says how the system
    // writes them.
    const std::uint16_t* table = cp932::EncodeTable();
    for (char32_t cp = 1; cp < 0x10000; ++cp)
        if ((cp < 0xD800 || cp > 0xDFFF) && (table[cp] == cp932::kNoMapping || !WrittenAsAnother(cp))) append(cp);
    // (Characters beyond U+FFFF are left out too: the system writes a "?" for each
    // half of their UTF-16 form, the table one for the character.)
    text += "\xE3\x81\r\n\xFF\x80";
    return text;
}

TEST(SystemCodePage932, ConvertsUtf8PieceByPieceAsThePrePass)
{
    const std::string text = AllCharacters();
    std::string ours(tolvern::Utf8To932Converter::MaxOutput(text.size()), '\0');
    tolvern::Utf8To932Converter converter;
    char* end = converter.Feed(reinterpret_cast<const unsigned char*>(text.data()), text.size(), ours.data());
    ours.resize(static_cast<std::size_t>(converter.Finish(end) - ours.data()));

    // The system's calls over pieces that end where a character does.
    std::string system;
    std::size_t at = 0;
    constexpr std::size_t kPiece = 4096;
    while (at < text.size()) {
        std::size_t n = std::min(kPiece, text.size() - at);
        if (at + n < text.size())
            n = tolvern::Utf8To932Converter::Cut(reinterpret_cast<const unsigned char*>(text.data() + at), n);
        std::wstring wide(n, L'\0');
        wide.resize(static_cast<std::size_t>(
            ::MultiByteToWideChar(CP_UTF8, 0, text.data() + at, static_cast<int>(n), wide.data(), static_cast<int>(n))));
        system += SystemWrite(wide);
        at += n;
    }
    ASSERT_EQ(system.size(), ours.size());
    EXPECT_TRUE(system == ours);
}

}  // namespace
