// The reader of phrase models in JSON: the built-in model written as JSON reads back
// into the same phrases, keys met twice count once, random models of up to a few MB
// (fixed seeds) read into the weights and phrases of the plain model of the same
// weights, the most characters a model may have, and each kind of bad file is refused
// with its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <variant>

#include "support/CaseName.h"
#include "support/CodepageReference.h"
#include "support/PhraseReference.h"
#include "text/PhraseModelReader.h"
#include "text/PhraseSegmenter.h"

namespace tolvern {
namespace {

using Kind = text::PhraseModelProblem::Kind;

// Works byte by byte, which is sound for UTF-8, as the bytes of longer sequences never equal a
// quote or a backslash. Control characters are not escaped, though JSON requires it, so the
// strings given must hold none.
std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string AsJson(const reference::PlainPhraseModel& model)
{
    std::string json = "{";
    for (const auto& [group, weights] : model) {
        // A size above 1 means that a group already follows the opening brace, so a comma is due.
        // The line feeds between groups spread the model over several lines.
        json += (json.size() > 1 ? ",\n" : "\n") + Quoted(group) + ": {";
        bool first = true;
        for (const auto& [key, weight] : weights) {
            json += (first ? "" : ", ") + Quoted(key) + ": " + std::to_string(weight);
            first = false;
        }
        json += "}";
    }
    return json + "\n}\n";
}

// Returns null after recording a failure, because the fatal assertions of GoogleTest work only in
// functions returning void. Callers must therefore check the pointer before they use it.
std::shared_ptr<const text::PhraseModel> Read(const std::string& json)
{
    auto result = text::ReadPhraseModel(json);
    if (auto* p = std::get_if<text::PhraseModelProblem>(&result)) {
        ADD_FAILURE() << "refused at " << p->line << ":" << p->column << ": " << p->detail;
        return nullptr;
    }
    return std::get<std::shared_ptr<const text::PhraseModel>>(result);
}

// Gives one entry for each code point, in the order of the text. A verdict can depend on
// characters further on, so Push may answer Undecided; such answers are skipped, and Finish
// delivers the verdicts still owed at the end.
std::vector<bool> Starts(const text::PhraseModel& model, const std::u32string& s)
{
    text::PhraseSegmenter segmenter(model);
    std::vector<bool> starts;
    for (const char32_t cp : s)
        if (const auto v = segmenter.Push(cp); v != text::PhraseSegmenter::Verdict::Undecided)
            starts.push_back(v == text::PhraseSegmenter::Verdict::Begins);
    segmenter.Finish([&](bool begins) { starts.push_back(begins); });
    return starts;
}

TEST(PhraseModelReader, TheBuiltInModelAsJsonFindsTheSamePhrases)
{
    const auto model = Read(AsJson(reference::PlainBuiltInModel()));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Total(), text::BuiltInPhraseModel().Total());
    std::ifstream in(TOLVERN_TEXT_DATA_DIR "/phrases-budoux.txt", std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        std::erase(line, '\x1f');
        const std::u32string s = reference::DecodeUtf8(line);
        // Both sides are segmented here, so this compares the two models with each other and not
        // with the marks of the file, which were erased above.
        ASSERT_EQ(Starts(*model, s), Starts(text::BuiltInPhraseModel(), s)) << line;
        ++lines;
    }
    // If the file could not be opened, the loop would not run at all and the test would pass
    // without comparing anything; this count prevents that.
    EXPECT_GT(lines, 500);
}

TEST(PhraseModelReader, AKeyMetTwiceCountsOnceTheLastOne)
{
    const auto model = Read(R"({"UW4": {"b": 100, "b": -7}, "UW1": {"a": 1}, "UW1": {"c": 2}})");
    ASSERT_TRUE(model);
    // The sum tells the ways of treating repeats apart: keeping the first "b" would give 102,
    // adding both 95, and merging the two UW1 objects -4.
    EXPECT_EQ(model->Total(), -7 + 2);
    // "a" went with the first UW1. The sum of all weights is below 0, so a gap with no
    // feature begins a phrase; one before "b" does not (2 * -7 + 5 < 0), not even with
    // "c" three before it (2 * (-7 + 2) + 5 < 0).
    EXPECT_EQ(Starts(*model, U"xb"), (std::vector<bool>{false, false}));
    // The code point beyond U+FFFF counts as one place, which puts "c" exactly three before "b".
    EXPECT_EQ(Starts(*model, U"c\U0001F600xb"), (std::vector<bool>{false, true, true, false}));
}

// A random model as JSON, and the plain model of what it says: a group may come twice
// (the last one counts), a key may come twice in a group (the last one counts). Keys
// are drawn from `letters`, the first ones more often, so that texts of the same
// letters meet them; `fitting`: each key as long as its group's place, otherwise of 0
// to 5 code points. Each weight's sign keeps the sum of all weights near 0, so that
// gaps both begin phrases and do not.
struct RandomJsonModel {
    std::string json;
    reference::PlainPhraseModel plain;
};

std::u32string RandomKey(std::mt19937& rng, const std::u32string& letters, std::size_t length)
{
    std::u32string key;
    std::uniform_real_distribution<double> u(0, 1);
    for (std::size_t k = 0; k < length; ++k) {
        const double x = u(rng);
        key += letters[static_cast<std::size_t>(static_cast<double>(letters.size()) * x * x * x)];
    }
    return key;
}

RandomJsonModel MakeRandomModel(std::mt19937& rng, const std::u32string& letters, std::size_t keys, bool fitting)
{
    RandomJsonModel m;
    std::uniform_int_distribution<int> group(0, text::kPhraseGroupCount - 1), length(0, 5), weight(-3000, 3000);
    std::int64_t total = 0;
    m.json = "{";
    for (std::size_t written = 0; written < keys;) {
        const text::PhraseGroupPlace& place = text::kPhraseGroups[static_cast<std::size_t>(group(rng))];
        auto& weights = m.plain[std::string(place.name)];
        for (const auto& [key, w] : weights) total -= w;
        weights.clear();
        m.json += (m.json.size() > 1 ? ",\n" : "\n") + Quoted(std::string(place.name)) + ": {";
        const std::size_t count = std::min<std::size_t>(keys - written, 1 + rng() % (keys / 8 + 1));
        for (std::size_t k = 0; k < count; ++k, ++written) {
            const int n = fitting ? place.last - place.first : length(rng);
            std::string key;
            for (const char32_t c : RandomKey(rng, letters, static_cast<std::size_t>(n)))
                key += reference::EncodeUtf8(c);
            const int w = total > 0 ? -std::abs(weight(rng)) : std::abs(weight(rng));
            total += w - (weights.contains(key) ? weights[key] : 0);
            weights[key] = w;
            m.json += (k > 0 ? ", " : "") + Quoted(key) + ": " + std::to_string(w);
        }
        m.json += "}";
    }
    m.json += "\n}\n";
    return m;
}

// Kana, kanji, punctuation, ASCII and characters beyond U+FFFF.
std::u32string ModelLetters(std::size_t count)
{
    std::u32string letters = U"のにはをた。、「」aZ\U0001F600\U00020BB7";
    for (char32_t c = 0x3041; letters.size() < count / 2; ++c) letters += c;
    for (char32_t c = 0x4E00; letters.size() < count; ++c) letters += c;
    return letters;
}

std::vector<std::size_t> StartIndices(const std::vector<bool>& starts)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (starts[i]) out.push_back(i);
    return out;
}

std::vector<std::size_t> StartsBy(const text::PhraseModel& model, const std::u32string& s, bool fast)
{
    text::PhraseSegmenter segmenter(model, fast);
    std::vector<bool> starts;
    for (const char32_t cp : s)
        if (const auto v = segmenter.Push(cp); v != text::PhraseSegmenter::Verdict::Undecided)
            starts.push_back(v == text::PhraseSegmenter::Verdict::Begins);
    segmenter.Finish([&](bool begins) { starts.push_back(begins); });
    return StartIndices(starts);
}

// The model's weight of `key` (up to three code points) in group `g`, against the plain
// model's; a key longer than the group's place, which no lookup there asks for, weighs 0.
void ExpectSameWeight(const text::PhraseModel& model, const reference::PlainPhraseModel& plain,
                      const std::u32string& key, int g)
{
    text::PhraseModel::Id ids[text::kPhraseMaxKey] = {};
    for (std::size_t k = 0; k < key.size(); ++k) ids[k] = model.IdOf(key[k]);
    std::string utf8;
    for (const char32_t c : key) utf8 += reference::EncodeUtf8(c);
    std::int32_t expected = 0;
    if (const auto group = plain.find(std::string(text::kPhraseGroups[g].name)); group != plain.end())
        if (const auto w = group->second.find(utf8); w != group->second.end()) expected = w->second;
    if (key.size() > static_cast<std::size_t>(text::PlaceLength(g))) expected = 0;
    ASSERT_EQ(model.Weight(ids, static_cast<int>(key.size()), g), expected)
        << utf8 << " in " << text::kPhraseGroups[g].name;
}

struct RandomModelCase {
    unsigned seed;
    std::size_t keys, letters;
    bool fitting;
};

TEST(PhraseModelReader, RandomModelsReadIntoThePlainModelOfTheirWeights)
{
    const RandomModelCase cases[] = {
        {1, 300, 20, false}, {6, 3000, 6, true}, {2, 2000, 40, true}, {3, 2000, 40, false}, {4, 5000, 400, false},
        {5, 250000, 3000, true},  // about 4 MB of JSON
    };
    for (const RandomModelCase& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        const std::u32string letters = ModelLetters(c.letters);
        const RandomJsonModel m = MakeRandomModel(rng, letters, c.keys, c.fitting);
        const auto model = Read(m.json);
        ASSERT_TRUE(model);
        std::int64_t total = 0;
        bool fit = true;
        for (const auto& [name, weights] : m.plain)
            for (const auto& [key, weight] : weights) {
                total += weight;
                const text::PhraseGroupPlace& place = text::kPhraseGroups[text::PhraseGroupIndex(name)];
                fit = fit && reference::DecodeUtf8(key).size() == static_cast<std::size_t>(place.last - place.first);
            }
        EXPECT_EQ(model->Total(), total);
        EXPECT_EQ(model->KeysFitTheirPlaces(), fit);
        for (const auto& [name, weights] : m.plain)
            for (const auto& [key, weight] : weights)
                if (const std::u32string k = reference::DecodeUtf8(key); k.size() <= text::kPhraseMaxKey)
                    for (int g = 0; g < text::kPhraseGroupCount; ++g) ExpectSameWeight(*model, m.plain, k, g);
        for (int t = 0; t < 2000; ++t) ExpectSameWeight(*model, m.plain, RandomKey(rng, letters, rng() % 4), t % 13);
        std::size_t starts = 0, gaps = 0;
        for (int t = 0; t < 300; ++t) {
            const std::u32string s = RandomKey(rng, letters, rng() % 40);
            const auto expected = reference::PlainPhraseStarts(m.plain, s);
            ASSERT_EQ(StartsBy(*model, s, true), expected) << t;
            ASSERT_EQ(StartsBy(*model, s, false), expected) << t;
            starts += expected.size();
            gaps += s.empty() ? 0 : s.size() - 1;
        }
        EXPECT_GT(starts, gaps / 10);  // the texts test both verdicts
        EXPECT_LT(starts, gaps - gaps / 10);
    }
}

// 65,535 distinct characters in the keys are taken; the next one is refused where
// its weight ends.
TEST(PhraseModelReader, TakesAtMost65535Characters)
{
    for (const std::size_t characters : {std::size_t{0xFFFF}, std::size_t{0x10000}}) {
        std::string json = "{\"UW1\": {\n";
        for (std::size_t k = 0; k < characters; ++k)
            json += Quoted(reference::EncodeUtf8(static_cast<char32_t>(0x10000 + k))) + ": 1" +
                    (k + 1 < characters ? ",\n" : "\n");
        json += "}}\n";
        auto result = text::ReadPhraseModel(json);
        const auto* p = std::get_if<text::PhraseModelProblem>(&result);
        if (characters == 0xFFFF) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, Kind::TooManyCharacters);
        EXPECT_EQ(p->line, characters + 1);
        EXPECT_EQ(p->column, 6u);
    }
}

struct BadModel {
    const char* what;
    const char* json;
    Kind kind;
    // Both count from 1, and the column counts characters, not bytes: in the case of the stray
    // comma, the three bytes of the kana advance it by one.
    std::size_t line, column;
    // The name of the unknown group, or the key whose value is refused; empty for the other kinds.
    const char* detail;
};

// For a refused number, string or null the column is that of its last character: 1.5 starts at
// column 17 and is reported at 19. For an object or array it is the opening bracket, and for an
// unknown group the closing quote of its name. Text cut short is reported at its last character.
// The form of a number counts as well as its value, so 1e3 is refused although it is whole.
const BadModel kBadModels[] = {
    {"empty file", "", Kind::NotJson, 1, 1, ""},
    {"cut short", "{\"UW1\": {\"a\": 1}", Kind::NotJson, 1, 16, ""},
    {"a stray comma", "{\n  \"UW1\": {\"あ\": 1,,}\n}", Kind::NotJson, 2, 18, ""},
    {"text after the model", "{} x", Kind::NotJson, 1, 4, ""},
    {"not an object", "[1, 2]", Kind::NotAnObject, 1, 1, ""},
    {"a group that is not an object", "{\"UW1\": 5}", Kind::NotAnObject, 1, 9, ""},
    {"unknown group", "{\n \"UW1\": {},\n \"XX1\": {}}", Kind::UnknownGroup, 3, 6, "XX1"},
    {"a fraction", "{\"TW1\": {\"abc\": 1.5}}", Kind::NotAnInteger, 1, 19, "abc"},
    {"an exponent", "{\"TW1\": {\"abc\": 1e3}}", Kind::NotAnInteger, 1, 19, "abc"},
    {"beyond 32 bits", "{\"UW2\": {\"x\": 2147483648}}", Kind::NotAnInteger, 1, 24, "x"},
    {"below 32 bits", "{\"UW2\": {\"x\": -2147483649}}", Kind::NotAnInteger, 1, 25, "x"},
    {"a string", "{\"UW2\": {\"漢\": \"1\"}}", Kind::NotAnInteger, 1, 17, "漢"},
    {"null", "{\"UW2\": {\"x\": null}}", Kind::NotAnInteger, 1, 18, "x"},
    {"an object", "{\"UW2\": {\"x\": {}}}", Kind::NotAnInteger, 1, 15, "x"},
};

class BadModels : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModels, AreRefusedWithTheirPlace)
{
    const BadModel& b = GetParam();
    auto result = text::ReadPhraseModel(b.json);
    const auto* p = std::get_if<text::PhraseModelProblem>(&result);
    // Fatal, because the lines below dereference the pointer, which is null when the model was
    // accepted.
    ASSERT_NE(p, nullptr) << b.what;
    EXPECT_EQ(p->kind, b.kind) << b.what;
    EXPECT_EQ(p->line, b.line) << b.what;
    EXPECT_EQ(p->column, b.column) << b.what;
    EXPECT_EQ(p->detail, b.detail) << b.what;
}

INSTANTIATE_TEST_SUITE_P(PhraseModelReader, BadModels, ::testing::ValuesIn(kBadModels),
                         testing::NamedBy<&BadModel::what>());

}  // namespace
}  // namespace tolvern
