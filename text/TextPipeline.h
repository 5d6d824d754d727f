// The second pipeline: input bytes (UTF-8, code page 932, EUC-JP, ISO-2022-JP or
// UTF-16, named or guessed) are decoded to code points, grouped into user-perceived
// characters, re-broken by the line breaker and encoded (code page 932 or UTF-8),
// block after block with flat memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BlockPipeline.h"
#include "engine/WrapSettings.h"
#include "text/AozoraReader.h"
#include "text/Decoders.h"
#include "text/Encoder.h"
#include "text/Graphemes.h"
#include "text/LineBreaker.h"
#include "text/LineMarker.h"
#include "text/LineRules.h"
#include "text/PhraseFinder.h"
#include "text/PhraseMarker.h"
#include "text/RuleBreaker.h"
#include "text/TextOptions.h"
#include "text/TextReport.h"

namespace tolvern::text {

struct TextSettings {
    WrapSettings wrap;
    InputEncoding input = InputEncoding::Utf8;
    TextOptions options;
    // For tests: false takes the plain twin of every fast path (the runs of single
    // code points, the rule breaker's quiet run with its ASCII copies and word mover,
    // the decoder's shortcuts), which must give the same bytes and the same report.
    bool fastPaths = true;
    // Where lines end at phrases (but in Aozora text): in how many parts at once each
    // block's phrase starts are marked as it is decoded (see PhraseMarker), for a pass
    // whose decoding runs on a thread of its own; with 0 they are found as the breaker
    // takes the characters. And from how many code points a block is cut into parts
    // (smaller for tests).
    std::size_t phraseMarkParts = 0;
    std::size_t phraseMarkSplitFrom = PhraseMarker::kSplitFrom;
};

// The pipeline's first step as a stage of its own: input bytes to code points
// (char32_t, as they lie in memory), with the look for the signs of UTF-16 where
// the input is read as UTF-8 or code page 932. With InputEncoding::Auto the first
// bytes (kGuessBytes at most) are held until the encoding is guessed from them.
// Where phrase starts are marked (MarkPhrases), each block it writes is n code points
// followed by their n marks, a byte each (see PhraseMarker).
class TextDecodeStage final : public BlockStage {
public:
    static constexpr std::size_t kGuessBytes = 64 * 1024;

    TextDecodeStage(InputEncoding input, TextReport& report, bool fastPaths = true);

    // Code points for n bytes, with the bytes held while guessing.
    static constexpr std::size_t MaxPoints(std::size_t n, bool guessing)
    {
        return Decoder::MaxOutput(guessing ? n + kGuessBytes : n);
    }
    std::size_t MaxOutput(std::size_t n) const override
    {
        return marker_ ? (MaxPoints(n, guessing_) + PhraseMarker::kMaxWaiting) * (sizeof(char32_t) + 1)
                       : MaxPoints(n, guessing_) * sizeof(char32_t);
    }
    char* Feed(const unsigned char* data, std::size_t n, char* out) override;
    char* Finish(char* out) override;
    // Marks where phrases begin, as PhraseMarker says, in what the stage writes.
    void MarkPhrases(const PhraseModel& model, bool anyLineEnd, bool keepLineEnds, std::size_t parts,
                     std::size_t splitFrom)
    {
        marker_.emplace(model, anyLineEnd, keepLineEnds, parts, splitFrom);
    }
    bool MarksPhrases() const { return marker_.has_value(); }

    char32_t* Decode(const unsigned char* data, std::size_t n, char32_t* out);
    char32_t* DecodeRest(char32_t* out);
    // The encoding read; Auto until it has been guessed.
    InputEncoding encoding() const { return guessing_ ? InputEncoding::Auto : decoder_.encoding(); }

private:
    char32_t* Guess(char32_t* out);
    char* Marked(char32_t* points, const char32_t* end, bool ends);

    std::optional<Utf16Sniffer> sniffer_;
    std::optional<PhraseMarker> marker_;
    std::vector<PhraseMarker::Mark> marks_;  // the marks of a block, before they follow its code points
    Decoder decoder_;
    bool guessing_;
    std::vector<unsigned char> held_;  // the first bytes, while guessing
    bool fastPaths_;
    TextReport& report_;
};

class TextPipeline final : public BlockStage {
public:
    TextPipeline(const TextSettings& settings, TextReport& report);

    // A code point written takes at most four bytes, and brings at most three line
    // ends (one kept, two breaks); the characters still open or held come on top.
    static constexpr std::size_t MaxOutputFor(std::size_t n)
    {
        return (n + 4 + kMaxClusterLength) * (4 + 3 * Encoder::kMaxLineEndBytes) + 1;
    }
    // With line-breaking rules, the characters held back come on top.
    std::size_t MaxOutput(std::size_t n) const override
    {
        return MaxOutputFor(n) + (rules_ ? RuleBreaker::kMaxHeldBytes : 0) + (phrases_ ? PhraseRoom(n) : 0) +
               (aozora_ ? AozoraRoom() : 0);
    }

    // Takes the next n bytes of the input; writes what is ready at `out`.
    char* Feed(const unsigned char* data, std::size_t n, char* out) override;
    // Ends the input and writes the rest. The pipeline is spent afterwards.
    char* Finish(char* out) override;

    // The pipeline as two stages, for a pass that runs them on two threads: the first
    // takes the input bytes, the second the code points the first wrote. Fed this way,
    // the pipeline itself is not fed.
    BlockStage& Decoding() { return decode_; }
    BlockStage& Breaking() { return breaking_; }

private:
    class BreakingStage final : public BlockStage {
    public:
        explicit BreakingStage(TextPipeline& pipeline) : pipeline_(pipeline) {}
        std::size_t MaxOutput(std::size_t n) const override
        {
            return pipeline_.MaxOutput(n / sizeof(char32_t));
        }
        char* Feed(const unsigned char* data, std::size_t n, char* out) override;
        char* Finish(char* out) override;

    private:
        TextPipeline& pipeline_;
    };

    void FinishBreaking();
    void TakeDecoded(const char* data, const char* end);
    // Each Feed and Finish writes its output between these two.
    void StartOutput(char* out);
    char* EndOutput();
    void Segment(const char32_t* p, const char32_t* end);
    const char32_t* LineEndRun(const char32_t* p, const char32_t* end);
    // With Aozora notation, within a block: the next code point that may begin it, and
    // where the quiet run before it ends, each found once for that code point.
    struct AozoraAhead {
        const char32_t* trigger = nullptr;
        const char32_t* quietEnd = nullptr;
    };
    const char32_t* AozoraSingles(const char32_t* p, const char32_t* end, AozoraAhead& ahead);
    const char32_t* ReadSingles(const char32_t* p, const char32_t* end, AozoraAhead& ahead);
    const char32_t* AozoraQuietEnd(const char32_t* p, const char32_t* end, char32_t previous,
                                   AozoraAhead& ahead) const;
    class SinglesRun;
    const char32_t* Singles(const char32_t* p, const char32_t* end);
    const char32_t* RuledSingles(const char32_t* p, const char32_t* end);
    bool OpenIsSingle(char32_t next) const;
    void ResumeAfterSingles(const InputPlace& place, char32_t last, const CharInfo& lastInfo);
    bool IllFormedQuiet() const;
    void CountIllFormedTaken(bool illFormedQuiet, char32_t open, const char32_t* from, const char32_t* to);
    void CompleteSingle(char32_t cp, const CharInfo& info);
    void Complete();
    void NoteIfInvalid(char32_t cp, const InputPlace& at);
    // With phrases: characters go through the phrase finder first.
    std::size_t PhraseRoom(std::size_t n) const;
    // With Aozora notation: the characters waiting in its reader, and after the
    // phrases waiting, may all come out at once (each with a line end and a mark).
    std::size_t AozoraRoom() const;
    void TakePhrased(const Cluster& c);
    void TakePhrasedLineEnd();
    const char32_t* PhrasedSingles(const char32_t* p, const char32_t* end);
    const char32_t* MarkWholeLines(const char32_t* p, const char32_t* end, char32_t& open, CharInfo& openInfo,
                                   InputPlace& place);
    void EmitPhrased(const PhraseFinder::Item& item, bool begins, int lineEnds);
    void PhrasedLineEnd();
    // What the phrase finder gives its characters to.
    struct PhraseSink {
        TextPipeline& pipeline;
        void Emit(const PhraseFinder::Item& item, bool begins, int lineEnds)
        {
            pipeline.EmitPhrased(item, begins, lineEnds);
        }
        bool WantsVerdict() const { return pipeline.markOnly_ || pipeline.rules_->WantsPhraseStart(); }
    };
    PhraseSink Phrased() { return PhraseSink{*this}; }
    // With Aozora notation: whole characters go through its reader to the rule breaker.
    class AozoraOut final : public AozoraSink {
    public:
        explicit AozoraOut(TextPipeline& pipeline) : pipeline_(pipeline) {}
        void Character(const Cluster& c, const AozoraMark& mark) override;
        void Single(char32_t cp, const CharInfo& info, const InputPlace& at, const AozoraMark& mark) override;
        void JoinedSingles(const char32_t* cps, std::size_t n, const InputPlace& at, char32_t standIn) override;
        void LineEnd(const Cluster& c) override;
        void OwnLineStarts() override;
        void OwnLineEnds() override;
        void Unclosed(const InputPlace& at) override;
        // With phrases: a counted character comes out of the phrase finder, with the
        // line ends taken after it.
        void EmitPhrased(const Cluster& c, bool begins, int lineEnds);

    private:
        void Out(const Cluster& c, const AozoraMark& mark, bool begins);
        void EndPhrases();

        TextPipeline& pipeline_;
        bool ownLineEnded_ = false;  // the input's line end after it is not taken again
        // With phrases, only counted characters go through the phrase finder: their
        // marks wait in order, and so do the characters that do not count after them,
        // each with the number of counted ones taken before it and of the line ends
        // taken since the last of those.
    public:
        // The most characters that do not count waiting so; past it the phrases of what
        // waits are settled at once.
        static constexpr std::size_t kMaxTrailing = 4 * AozoraReader::kMaxPending;

    private:
        std::deque<AozoraMark> marks_;
        struct Trailing {
            std::uint64_t after;
            int lineEnds;
            Cluster c;
            AozoraMark mark;
        };
        std::deque<Trailing> trailing_;
        std::uint64_t taken_ = 0, emitted_ = 0;
        int lineEndsTaken_ = 0;  // since the last counted character
    };

    TextSettings settings_;
    TextReport& report_;
    TextDecodeStage decode_;
    BreakingStage breaking_{*this};
    GraphemeSegmenter segmenter_;
    Encoder encoder_;
    BreakerState breaker_;
    std::optional<RuleBreaker> rules_;  // in place of breaker_ when rules are asked for
    std::optional<PhraseFinder> phrases_;  // before rules_, or in place of any breaker
    AozoraOut aozoraOut_{*this};
    std::optional<AozoraReader> aozora_;  // before rules_, when the text has Aozora notation
    bool markOnly_ = false;  // phrases are marked, no line is broken
    std::string separator_;  // the mark between phrases, encoded
    std::optional<LineMarker> lineMarker_;  // when marking: whole lines of singles at once

    std::unique_ptr<char32_t[]> decoded_;
    // The character being gathered; it is whole once the next code point comes.
    Cluster open_;
    char32_t previous_ = 0;
    CharInfo previousInfo_{};
    bool started_ = false;
    InputPlace place_;  // where the open character stands
    // Where phrases begin, when they are marked as the text is decoded: the marks of
    // the block being taken, and whether one begins at the open character.
    std::optional<MarksAhead> marks_;
    bool openBegins_ = false;
};

}  // namespace tolvern::text
