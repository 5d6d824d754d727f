// The reader of phrase models in JSON: the built-in model written as JSON reads back
// into the same phrases, keys met twice count once, and each kind of bad file is
// refused with its place.
#include <gtest/gtest.h>

#include <fstream>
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

std::shared_ptr<const text::PhraseModel> Read(const std::string& json)
{
    auto result = text::ReadPhraseModel(json);
    if (auto* p = std::get_if<text::PhraseModelProblem>(&result)) {
        ADD_FAILURE() << "refused at " << p->line << ":" << p->column << ": " << p->detail;
        return nullptr;
    }
    return std::get<std::shared_ptr<const text::PhraseModel>>(result);
}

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
        ASSERT_EQ(Starts(*model, s), Starts(text::BuiltInPhraseModel(), s)) << line;
        ++lines;
    }
    EXPECT_GT(lines, 500);
}

TEST(PhraseModelReader, AKeyMetTwiceCountsOnceTheLastOne)
{
    const auto model = Read(R"({"UW4": {"b": 100, "b": -7}, "UW1": {"a": 1}, "UW1": {"c": 2}})");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->Total(), -7 + 2);
    // "a" went with the first UW1. The sum of all weights is below 0, so a gap with no
    // feature begins a phrase; one before "b" does not (2 * -7 + 5 < 0), not even with
    // "c" three before it (2 * (-7 + 2) + 5 < 0).
    EXPECT_EQ(Starts(*model, U"xb"), (std::vector<bool>{false, false}));
    EXPECT_EQ(Starts(*model, U"c\U0001F600xb"), (std::vector<bool>{false, true, true, false}));
}

struct BadModel {
    const char* what;
    const char* json;
    Kind kind;
    std::size_t line, column;
    const char* detail;
};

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
