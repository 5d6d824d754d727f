// The parts of the reference model that are the C library's converters (iconv).
// Linux only: the Windows build of the tests has no such converters.
#include "support/CodepageReference.h"

#include <iconv.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvern::reference {
namespace {

bool IsScalar(char32_t cp)
{
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// One iconv descriptor used for whole, short conversions.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            std::abort();
    }
    ~Converter() { iconv_close(cd_); }

    std::optional<std::string> Convert(std::string_view in)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

std::string Utf32(char32_t cp)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(cp >> (8 * i) & 0xFF);
    return s;
}

}  // namespace

std::optional<std::string> GlibcEncode(char32_t cp)
{
    static Converter converter("CP932", "UTF-32LE");
    return converter.Convert(Utf32(cp));
}

std::optional<char32_t> GlibcDecode(std::string_view bytes)
{
    static Converter converter("UTF-32LE", "CP932");
    const auto out = converter.Convert(bytes);
    if (!out || out->size() != 4)
        return std::nullopt;
    char32_t cp = 0;
    for (int i = 3; i >= 0; --i)
        cp = cp << 8 | static_cast<unsigned char>((*out)[i]);
    return cp;
}

std::optional<std::string> GlibcUtf8To932(std::string_view utf8)
{
    static Converter converter("CP932", "UTF-8");
    return converter.Convert(utf8);
}

std::string Expected932(char32_t cp)
{
    static const auto bmp = [] {
        std::vector<std::string> table(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (!IsScalar(c)) {
                table[c] = "?";
            } else if (auto bytes = GlibcEncode(c)) {
                table[c] = *bytes;
            } else {
                auto fit = BestFit().find(c);
                table[c] = fit != BestFit().end() ? fit->second : "?";
            }
        }
        return table;
    }();
    return cp < 0x10000 ? bmp[cp] : "?";
}

std::string Utf8To932(std::string_view text)
{
    std::string out;
    for (const char32_t cp : DecodeUtf8(text))
        out += Expected932(cp);
    return out;
}

std::optional<std::string> GlibcConvert(std::string_view text, const char* from, const char* to)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> converters;
    const std::lock_guard lock(mutex);
    auto& converter = converters[{from, to}];
    if (!converter) converter = std::make_unique<Converter>(to, from);
    return converter->Convert(text);
}

}  // namespace tolvern::reference
