// The Aozora notation reader, fed any characters, as clusters or as single code
// points: each comes out once, in order, with line ends after the characters before
// them; no more than its limit waits; what does not count is notation; an unclosed
// opening is reported where 《 or ［ stands.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSplit.h"
#include "text/AozoraReader.h"

namespace {

using tolvern::text::AozoraMark;
using tolvern::text::AozoraReader;
using tolvern::text::Cluster;
using tolvern::text::InputPlace;

// The characters drawn from: mostly notation, with kanji, kana and letters.
constexpr char32_t kAlphabet[] = {U'《', U'》', U'｜', U'［', U'］', U'＃', U'※', U'〔', U'〕', U'漢', U'字', U'々',
                                  U'か', U'な', U'「', U'」', U'、', U'e', U'^', U'\'', U'a', U' ', U'\n'};

class Check final : public tolvern::text::AozoraSink {
public:
    explicit Check(const std::vector<char32_t>& text) : text_(text) {}

    void Character(const Cluster& c, const AozoraMark& mark) override
    {
        Next(c);
        if (c.cps[0] == U'\n') tolvern::fuzz::Fail("a line end came out as a character", "", "");
        if (!mark.counted && mark.standIn == 0) tolvern::fuzz::Fail("notation without a stand-in", "", "");
    }
    void Single(char32_t cp, const tolvern::text::CharInfo&, const InputPlace& at, const AozoraMark& mark) override
    {
        Cluster c;
        c.cps[0] = cp;
        c.length = 1;
        c.place = at;
        Character(c, mark);
    }
    void JoinedSingles(const char32_t* cps, std::size_t n, const InputPlace& at, char32_t standIn) override
    {
        for (std::size_t i = 0; i < n; ++i)
            Single(cps[i], tolvern::text::LookUpChar(cps[i]), InputPlace{at.line, at.column + i},
                   {false, true, standIn});
    }
    void LineEnd(const Cluster& c) override
    {
        Next(c);
        if (c.cps[0] != U'\n') tolvern::fuzz::Fail("a character came out as a line end", "", "");
    }
    void OwnLineStarts() override { ++ownLines_; }
    void OwnLineEnds() override
    {
        if (--ownLines_ != 0) tolvern::fuzz::Fail("own line ended without its start", "", "");
    }
    void Unclosed(const InputPlace& at) override
    {
        const char32_t cp = text_.at(at.column - 1);
        if (cp != U'《' && cp != U'［') tolvern::fuzz::Fail("an unclosed opening that is none", "", "");
    }
    std::size_t out = 0;

private:
    void Next(const Cluster& c)
    {
        if (out >= text_.size() || c.place.column != out + 1 || c.cps[0] != text_[out])
            tolvern::fuzz::Fail("characters out of order", "", "");
        ++out;
    }
    const std::vector<char32_t>& text_;
    int ownLines_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<char32_t> text;
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(bytes[i] < 0xF0 ? kAlphabet[bytes[i] % std::size(kAlphabet)] : U'あ' + (bytes[i] & 0x0F));
    Check check(text);
    AozoraReader reader(check);
    for (std::size_t i = 0; i < text.size(); ++i) {
        Cluster c;
        c.cps[0] = text[i];
        c.length = 1;
        c.place.column = i + 1;  // the column counts across lines here: one index for all
        c.kind = text[i] == U'\n' ? tolvern::text::CharKind::LineEnd : tolvern::text::CharKind::Text;
        if (text[i] == U'\n')
            reader.TakeLineEnd(c);
        else if ((bytes[i] & 0x40) != 0)  // as a character of one code point, without its cluster
            reader.TakeSingle(text[i], tolvern::text::LookUpChar(text[i]), c.place);
        else
            reader.Take(c);
        if (i + 1 - check.out > AozoraReader::kMaxPending + 1)
            tolvern::fuzz::Fail("more characters wait than the reader may hold", "", "");
    }
    reader.Finish();
    if (check.out != text.size()) tolvern::fuzz::Fail("characters lost", "", "");
    return 0;
}
