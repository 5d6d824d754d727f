#include "text/PhraseModelReader.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "text/PhraseWeights.h"

namespace tolvern::text {
namespace {

using Json = nlohmann::json;
using Problem = PhraseModelProblem;

// Reads the bytes for the parser and notes the last one read, so that a problem
// can say where it lies.
class NotingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The position is written through a pointer, not kept in the iterator, because the parser
    // works on copies.
    NotingIterator(const char* p, const char** last) : p_(p), last_(last) {}
    const char& operator*() const
    {
        *last_ = p_;
        return *p_;
    }
    NotingIterator& operator++()
    {
        ++p_;
        return *this;
    }
    NotingIterator operator++(int)
    {
        NotingIterator was = *this;
        ++p_;
        return was;
    }
    bool operator==(const NotingIterator& o) const { return p_ == o.p_; }

private:
    const char* p_;
    const char** last_;
};

// Decodes well-formed UTF-8 (the parser has checked it) into `out`.
void DecodeInto(const std::string& s, std::u32string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(n);
    }
}

// The parser's events, checked against the format: depth 1 holds groups, depth 2
// their weights.
class ModelSax {
public:
    ModelSax(std::string_view text, const char** last) : text_(text), last_(last) {}

    std::optional<Problem> problem;
    PhraseWeights weights;

    bool null() { return NotAWeight(); }
    bool boolean(bool) { return NotAWeight(); }
    bool number_integer(Json::number_integer_t v) { return Weight(v, true); }
    bool number_unsigned(Json::number_unsigned_t v)
    {
        return Weight(v > std::uint64_t{INT32_MAX} ? std::int64_t{INT64_MAX} : static_cast<std::int64_t>(v), true);
    }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Weight(0, false); }
    bool string(Json::string_t&) { return NotAWeight(); }
    bool binary(Json::binary_t&) { return NotAWeight(); }
    bool start_object(std::size_t)
    {
        if (depth_ == 2) return NotAWeight();
        ++depth_;
        if (depth_ == 2) weights.Clear(group_);  // a group met twice: the last one counts
        return true;
    }
    bool end_object()
    {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) { return NotAWeight(); }
    bool end_array() { return true; }
    bool key(Json::string_t& k)
    {
        if (depth_ == 1) {
            group_ = PhraseGroupIndex(k);
            if (group_ < 0) return Fail(Problem::Kind::UnknownGroup, k);
        } else {
            key_ = k;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return Fail(Problem::Kind::NotJson, "");
    }

private:
    bool Weight(std::int64_t v, bool integer)
    {
        if (depth_ != 2) return NotAWeight(true);
        if (!integer || v < INT32_MIN || v > INT32_MAX) return Fail(Problem::Kind::NotAnInteger, key_, true);
        DecodeInto(key_, points_);
        for (const char32_t c : points_) {
            characters_ += !seen_[c];
            seen_[c] = true;
        }
        if (characters_ > 0xFFFF) return Fail(Problem::Kind::TooManyCharacters, "", true);
        weights.Set(group_, points_, static_cast<std::int32_t>(v));
        return true;
    }
    // A value that is not where the format wants it, or not what it wants there.
    bool NotAWeight(bool number = false)
    {
        if (depth_ == 2) return Fail(Problem::Kind::NotAnInteger, key_, number);
        return Fail(Problem::Kind::NotAnObject, "", number);
    }
    // `number`: the parser read one character past the number.
    bool Fail(Problem::Kind kind, const std::string& detail, bool number = false)
    {
        const char* at = *last_;
        if (at != nullptr && number && at > text_.data() && (*at < '0' || *at > '9')) --at;
        std::size_t line = 1, column = 1;
        for (const char* p = text_.data(); at != nullptr && p < at; ++p) {
            if (*p == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
                ++column;
            }
        }
        problem = Problem{kind, line, column, detail};
        return false;
    }

    std::string_view text_;
    const char** last_;
    int depth_ = 0;
    int group_ = 0;
    std::string key_;
    std::u32string points_;  // of key_
    std::vector<bool> seen_ = std::vector<bool>(0x110000);  // the characters of the keys so far
    std::size_t characters_ = 0;
};

}  // namespace

std::variant<PhraseWeights, PhraseModelProblem> ReadPhraseWeights(std::string_view json)
{
    const char* last = nullptr;
    ModelSax sax(json, &last);
    const bool ok = Json::sax_parse(NotingIterator(json.data(), &last), NotingIterator(json.data() + json.size(), &last),
                                    &sax);
    if (!ok || sax.problem) {
        if (sax.problem) return *sax.problem;
        return Problem{Problem::Kind::NotJson, 1, 1, ""};
    }
    return std::move(sax.weights);
}

PhraseModelResult ReadPhraseModel(std::string_view json)
{
    auto result = ReadPhraseWeights(json);
    if (auto* problem = std::get_if<Problem>(&result)) return *problem;
    return std::make_shared<const PhraseModel>(std::move(std::get<PhraseWeights>(result)));
}

}  // namespace tolvern::text
