// The line breaker of the second pipeline when Japanese line-breaking rules are asked
// for. Unlike the plain breaker it cannot decide at each character: the current
// line is held back until the character that no longer fits shows where the line
// may legally end. The held characters are written to the output at once; a line end
// is put in among them when the break is chosen. Held: at most one line's characters
// (and the one past its end), so memory stays flat.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/WrapRules.h"
#include "engine/WrapSettings.h"
#include "text/CharTable.h"
#include "text/Encoder.h"
#include "text/Graphemes.h"
#include "text/LineRules.h"
#include "text/PhraseFinder.h"
#include "text/ReservedList.h"

namespace tolvern::text {

// Phrase starts marked ahead of the breaker (see PhraseMarker): the mark of the code
// point at p, which lies from `points` on.
struct MarksAhead {
    const char32_t* points;
    const std::uint8_t* marks;
    bool At(const char32_t* p) const { return marks[p - points] != 0; }
};

class RuleBreaker {
public:
    // Longer lines are written out from their start while they grow: their breaks
    // are then chosen among the last kMaxHeld characters only.
    static constexpr std::size_t kMaxHeld = 4096;
    // The most bytes the held characters and their line ends can take.
    static constexpr std::size_t kMaxHeldBytes =
        (kMaxHeld + 2) * (Encoder::kMaxCharacterBytes + Encoder::kMaxLineEndBytes) + 2 * Encoder::kMaxLineEndBytes;

    // Without `fastPaths` there is no quiet run and held characters move one at a time
    // (for tests).
    RuleBreaker(const WrapSettings& wrap, const LineRules& rules, OutputEncoding output, bool anyLineEnd,
                Encoder& encoder, bool fastPaths = true);

    // The held characters' bytes lie in the output the encoder writes. Each stretch of
    // output begins with Attach, which writes them again at the encoder's cursor, and
    // ends with Detach, which takes them back out of it until the next stretch.
    void Attach();
    void Detach();

    // Lines end between phrases where one lies within `slack` of the line's end
    // (the characters' measure), the rules kept; elsewhere as without.
    void BreakAtPhrases(int slack) { phraseSlack_ = slack; }
    // Whether it can matter that a phrase begins at the next character taken: only
    // when the line before it reaches N - slack (which it never passes once taken, as
    // breaks only move it back).
    bool WantsPhraseStart() const
    {
        const std::int64_t joining = joinAfter_ ? 1 : 0;  // the space a pending join may put first
        return phraseSlack_ >= 0 && wrap_.limit > 0 &&
               written_ + heldMeasure_ + joining >= std::int64_t{wrap_.limit} - phraseSlack_;
    }

    // Takes the next character (classified); writes through the encoder what is decided.
    void Take(const Cluster& c);
    // The same, saying whether a phrase begins at it.
    void TakePhrased(const Cluster& c, bool beginsPhrase)
    {
        phraseStart_ = beginsPhrase ? Held::kPhraseStart : 0;
        Take(c);
        phraseStart_ = 0;
    }
    void TakeSinglePhrased(char32_t cp, const CharInfo& info, const InputPlace& at, bool beginsPhrase)
    {
        phraseStart_ = beginsPhrase ? Held::kPhraseStart : 0;
        TakeSingle(cp, info, at);
        phraseStart_ = 0;
    }
    // A character of a text with notation: `standIn` gives its line-breaking rules.
    // One not counted has no measure and no place of its own: it goes with the
    // character before it, or with the one after it when it is not `joined`. A
    // joined one that counts is never parted from the one before it.
    void TakeMarked(const Cluster& c, char32_t standIn, bool counted, bool joined, bool beginsPhrase = false);
    // The same for a character of one code point of the class "Other" at `at`.
    void TakeMarkedSingle(char32_t cp, const CharInfo& info, const InputPlace& at, char32_t standIn, bool counted,
                          bool joined)
    {
        if (counted && standIn == cp && TakeQuietSingle(cp, info, at, joined)) return;
        if (counted || !joined) return TakeMarkedSingleApart(cp, info, at, standIn, counted, joined);
        TakeJoined([&] { encoder_.Single(cp, info, at); });
    }
    // Characters that do not count, joined to the one before them (most notation):
    // `write` puts their bytes at the encoder's cursor, and they go with that one.
    template <typename Write>
    void TakeJoined(Write write)
    {
        write();
        JoinBytes();
    }
    // The line ends here, whatever the line ends of the input around it say.
    void EndLineHere();
    // The same for a character of one code point of the grapheme class "Other"
    // (never a line end or a TAB), standing at `at` in the input.
    void TakeSingle(char32_t cp, const CharInfo& info, const InputPlace& at);
    // The same for a run of such characters, as far as they are quiet: characters of
    // one code point of the class "Other" that nothing waits for (no line end pending,
    // no break after 。 pending) and whose taking needs no report of their place,
    // so that only the length of the line can lead to a decision. `previous`
    // (with `previousInfo`, at `place`) is the open character before `p`, whole once
    // the next one comes, and on return the open one after the run. Line ends between
    // two such characters are taken too, and lines that overflow ended where BreakDue
    // says. Returns
    // where the run stopped; the character there is for TakeSingle.
    // With `marks`, lines end at phrases where they mark them, `previousBegins` saying
    // whether one begins at `previous` (and on return at the open one).
    // With `illFormedQuiet` the run takes kInvalid too (the caller, which owns the
    // report of ill-formed input, counts those taken): once its place is kept.
    const char32_t* TakeQuietRun(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                                 InputPlace& place, const MarksAhead* marks, bool& previousBegins,
                                 bool illFormedQuiet);
    // The same while lines end at phrases: `phrases` scores the characters whose
    // phrase starts can matter (see WantsPhraseStart) as they are taken, while the two
    // code points of the text after each are at hand and are characters of one code
    // point. The run stops where they are not, and at line ends but single dropped ones
    // that join two lines as they are (see PhrasesJoinAcross). Returns where it stopped.
    // `illFormedQuiet` as for TakeQuietRun.
    const char32_t* TakeQuietRunAmidPhrases(const char32_t* p, const char32_t* end, char32_t& previous,
                                            CharInfo& previousInfo, InputPlace& place, PhraseRunScorer& phrases,
                                            bool illFormedQuiet);
    // A line end in the input.
    void TakeLineEnd();
    // The text has ended: writes the rest.
    void Finish();

private:
    // A held character, in one 64-bit word because one is stored for each character
    // taken: its first code point, whether it has several code points, its measure
    // and whether a phrase begins at it, in one half; in the other, where its bytes end in the output, as
    // the low half of the address (the held bytes never span 4 GB).
    struct Held {
        static constexpr std::uint32_t kCodePoint = 0x1FFFFF;  // kInvalid included
        static constexpr std::uint32_t kSeveral = 1u << 21;  // more than one code point
        static constexpr int kMeasureShift = 22;
        static constexpr std::uint32_t kMeasureBits = 0xFF;
        static constexpr std::uint32_t kJoined = 1u << 30;  // no break before it
        static constexpr std::uint32_t kPhraseStart = 1u << 31;
        static_assert(2 * kMaxClusterLength <= kMeasureBits && (kMeasureBits << kMeasureShift) < kJoined,
                      "a character's measure fits below the phrase bit");
        static constexpr std::uint32_t Pack(char32_t cp, bool several, std::int32_t measure)
        {
            return cp | (several ? kSeveral : 0) | static_cast<std::uint32_t>(measure) << kMeasureShift;
        }
        static std::uint32_t EndOf(const char* p)
        {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
        }

        std::uint32_t bits;
        std::uint32_t end;
        char32_t cp() const { return bits & kCodePoint; }
        bool several() const { return (bits & kSeveral) != 0; }
        std::int32_t measure() const { return static_cast<std::int32_t>((bits >> kMeasureShift) & kMeasureBits); }
        bool beginsPhrase() const { return (bits & kPhraseStart) != 0; }
        bool joined() const { return (bits & kJoined) != 0; }
    };
    static_assert(sizeof(Held) == 8);
    // The place in the output that a held character's end stands for.
    char* At(std::uint32_t end) const { return lineStart_ + static_cast<std::uint32_t>(end - Held::EndOf(lineStart_)); }

    // The held characters, in room reserved for as many as can be held.
    class HeldList : public ReservedList<Held, kMaxHeld> {
    public:
        // Drops the first n; the ends of the others move `by` bytes as they come to the
        // front. Returns the measure of those kept.
        std::int64_t EraseFront(std::size_t n, std::uint32_t by, bool fastPaths);
    };

    BreakFacts Facts(const Held& h) const { return FactsOf(breakBits_, h.cp(), !h.several()); }
    BreakFacts FactsAt(std::size_t q) const { return Facts(held_[q]); }
    // A word part of one code point (all are ASCII).
    bool IsSingleWordPart(const Held& h) const
    {
        const std::uint32_t cp = h.bits & (Held::kCodePoint | Held::kSeveral);
        return cp < 0x80 && (breakBits_[cp] & kWordPartBit) != 0;
    }
    std::int64_t MeasureAt(std::size_t q) const { return held_[q].measure(); }

    // Where a quiet run stopped. The caller holds it, so that the run's loop keeps
    // these in memory rather than in the registers its characters need.
    struct QuietEnd {
        const char32_t* stop;
        std::uint64_t crossed;       // input line ends passed over
        const char32_t* lineStart;  // where the last of them ended
        bool openBegins;  // a phrase begins at the open character, when phrases are marked
        const char32_t* lineStartBefore = nullptr;  // lineStart before the last line end opened
        // A lone CR or LF that is a character opened before `after`: counted as crossed
        // at once, as the run takes it unless it stops there.
        void OpenCharacterLineEnd(const char32_t* after)
        {
            lineStartBefore = lineStart;
            lineStart = after;
            ++crossed;
        }
        // It stopped there: that one is open still.
        void KeepLineEndOpen()
        {
            lineStart = lineStartBefore;
            --crossed;
        }
    };
    // What stops a quiet run besides its end: characters with the `unquiet` flags,
    // a line with no more than `roomKept` left before its next character (unless
    // `phrases` scores such characters), line ends unless they are crossed, and
    // code points beyond the BMP unless `astral` (kInvalid unless `illFormed` too).
    struct QuietLimits {
        std::uint8_t unquiet;
        std::int64_t roomKept;
        bool crossLineEnds;
        PhraseRunScorer* phrases;
        const MarksAhead* marks;  // phrase starts marked ahead
        bool astral;
        bool illFormed;
        bool Takes(char32_t cp) const { return cp < 0x10000 || (astral && (illFormed || cp != kInvalid)); }
    };
    QuietLimits LimitsOfQuiet() const;
    bool QuietRunMayStart() const;
    bool PhrasesJoinAcross(char32_t done, const char32_t* p, const char32_t* next, const char32_t* end) const;
    const char32_t* PhraseTextAfterLineEnd(const char32_t* q, const char32_t* end) const;
    static void SkipRun(InputPlace& place, const char32_t* from, const QuietEnd& e);
    template <bool kPhrases>
    void QuietRun(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                  const QuietLimits& limits, QuietEnd& e);
    template <bool kPhrases, bool kMarked>
    void QuietRunAs(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                    const QuietLimits& limits, QuietEnd& e);
    template <bool kUtf8Out, bool kHalfWidth, bool kPhrases, bool kMarked>
    void QuietRunFor(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                     const QuietLimits& limits, QuietEnd& e);
    class QuietLine;
    static Held* HoldAsciiRun(Held* held, char32_t first, const char32_t* p, std::size_t n, const char* out,
                              std::uint32_t firstBegins = 0, const std::uint8_t* marks = nullptr);
    void SettleLineEnd(char32_t first);
    void MoveHeldEnds(std::uint32_t by);
    template <typename Write>
    void TakeText(char32_t first, bool several, std::int32_t measure, Write write);
    void TakeMarkedSingleApart(char32_t cp, const CharInfo& info, const InputPlace& at, char32_t standIn,
                               bool counted, bool joined);
    // A counted character of one code point of the BMP, with its own rules, that nothing
    // waits for and that fits on the line (a quiet run's character): written and held
    // at once, as TakeText would. False, with nothing done, for any other.
    bool TakeQuietSingle(char32_t cp, const CharInfo& info, const InputPlace& at, bool joined)
    {
        const std::int32_t measure = Measure(info.width, wrap_);
        if (!QuietRunMayStart() || cp >= 0x10000 || cp == U'。' || held_.size() >= kMaxHeld ||
            written_ + heldMeasure_ + measure > wrap_.limit || (!utf8Out_ && info.code == kNoCode))
            return false;
        encoder_.Single(cp, info, at);
        held_.push_back(
            Held{Held::Pack(cp, false, measure) | (joined ? Held::kJoined : 0), Held::EndOf(encoder_.cursor())});
        heldMeasure_ += measure;
        inputLineEmpty_ = false;
        return true;
    }
    // The bytes written last belong to the last held character.
    void JoinBytes()
    {
        if (!held_.empty()) held_[held_.size() - 1].end = Held::EndOf(encoder_.cursor());
    }
    template <typename Write>
    void TakeMarkedText(char32_t standIn, bool several, std::int32_t measure, bool counted, bool joined,
                        bool beginsPhrase, Write write);
    void Fit();
    static constexpr std::size_t kNoBreak = SIZE_MAX;
    std::size_t BreakDue(std::size_t size, std::int64_t total) const;
    std::size_t ChooseBreak(std::size_t size, std::int64_t total) const;
    std::size_t PhraseBreak(std::size_t size, std::int64_t total) const;
    bool MayEndBefore(std::size_t q, std::int64_t width, const BreakFacts& before, const BreakFacts& after) const;
    void WriteHeld(std::size_t n, std::uint32_t moveBy = 0);
    void BreakLine(std::size_t n);
    void EraseHeld(std::size_t from, std::size_t to);
    bool IsSpace(const Held& h) const { return (h.bits & (Held::kCodePoint | Held::kSeveral)) == U' '; }
    void EndLine(std::size_t n);
    void EndLineAmongHeld(std::size_t n);
    void HardBreak();

    WrapSettings wrap_;
    LineRules rules_;
    BreakTable breaks_;  // MayBreakBetween under rules_
    const std::uint8_t* breakBits_ = BmpBreakBits();
    Encoder& encoder_;
    bool utf8Out_;
    bool anyLineEnd_;  // a lone CR or LF ends a line as CR LF does
    bool fastPaths_;
    HeldList held_;  // the current line's characters not yet written
    char* lineStart_ = nullptr;  // where the held characters' bytes begin
    std::vector<char> detached_;  // their bytes between two stretches of output (at most kMaxHeldBytes)
    std::int64_t written_ = 0;  // the measure of the current line's characters written already
    std::int64_t heldMeasure_ = 0;
    BreakFacts lastWritten_{};  // the last character written on the current line, if written_ > 0
    bool fullStopBreak_ = false;  // a break after 。 waits for a character that may start a line
    bool lineEndPending_ = false;  // a dropped-or-kept line end waits for the next line's start
    bool lineEndAfterEmpty_ = false;  // ... and it ended an empty line
    bool inputLineEmpty_ = true;
    int phraseSlack_ = -1;  // lines do not end at phrases
    std::uint32_t phraseStart_ = 0;  // Held::kPhraseStart when the character taken begins a phrase
    // --whole-words joins lines as a reader does: a dropped line end after a letter,
    // digit or sentence punctuation waits for the next character (joinAfter_), and
    // spaces that follow a break the breaker chose are dropped (dropSpaces_).
    bool joinAfter_ = false;
    bool dropSpaces_ = false;
    std::uint32_t joined_ = 0;       // Held::kJoined when it may not start a line
};

}  // namespace tolvern::text
