// Aozora Bunko's notation, read as the characters stream past: which characters a
// reader sees (counted) and which are notation (not counted), and which must not be
// parted from the character before them. The one place that knows the notation:
//   漢字《かんじ》        a reading of the run of kanji before 《
//   ｜青空文庫《あおぞらぶんこ》  ｜ marks where the base of a reading starts
//   ［＃２字下げ］        an editor's note, brackets nested inside it included
//   ※［＃「木＋吶のつくり」、第3水準1-85-54］  a character outside the set (gaiji)
//   〔e^tre〕            letters with accents written as letter and mark
// Characters wait here only while a piece of notation may still be open, within one
// line and at most kMaxPending of them: memory stays flat. A 《 or ［＃ that is not
// closed by then is text, and its place is noted.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/Graphemes.h"
#include "text/InputPlace.h"
#include "text/ReservedList.h"

namespace tolvern::text {

// Is `cp` a character a reading's base is made of without ｜ (kanji, 々 〆 ヶ and
// the like)?
inline bool IsAozoraKanji(char32_t cp)
{
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF) || cp == U'々' || cp == U'〆' || cp == U'〇' || cp == U'ヶ' ||
           cp == U'ヵ' || cp == U'〻';
}

// Can `cp` begin notation (a run of kanji before it may be a reading's base)?
inline bool MayBeginAozora(char32_t cp)
{
    return cp == U'《' || cp == U'｜' || cp == U'［' || cp == U'〔' || cp == U'※';
}

// The first code point in [p, end) that may begin notation, or `end`; four at a time
// unless `plain`, which looks at one after another.
const char32_t* FindMayBeginAozora(const char32_t* p, const char32_t* end, bool plain = false);

// What becomes of one character of the text.
struct AozoraMark {
    bool counted = true;   // a reader sees it: it counts toward the line's length
    bool joined = false;   // no line ends between it and the character before it
    char32_t standIn = 0;  // the code point whose line-breaking rules it takes
};

// A character waiting in the reader: its first code point, its place, and what it
// is so far. A single (one code point of the grapheme class "Other", never a line
// end or a TAB) has its table entry here; the reader keeps the cluster of any other.
struct AozoraChar {
    enum class Stand : std::uint8_t { Self, Previous, Next };  // whose rules it takes

    char32_t cp;
    CharInfo info;  // of a single: LookUpChar(cp)
    InputPlace place;
    bool single;
    bool counted = true;
    bool joined = false;
    Stand stand = Stand::Self;
    bool gaiji = false;  // of a gaiji: ※ or its note, which may be part of a base
    void Mark(bool isCounted, bool isJoined, Stand standsAs, bool ofGaiji = false)
    {
        counted = isCounted;
        joined = isJoined;
        stand = standsAs;
        gaiji = ofGaiji;
    }
};

// Receives the characters in order, each with its mark.
class AozoraSink {
public:
    virtual void Character(const Cluster& c, const AozoraMark& mark) = 0;
    // A character of one code point of the grapheme class "Other" (never a line end
    // or a TAB), taken by TakeSingle; `info` is LookUpChar(cp).
    virtual void Single(char32_t cp, const CharInfo& info, const InputPlace& at, const AozoraMark& mark) = 0;
    // Singles that do not count, each joined to the one before (notation after a
    // character), all with `standIn`: n code points, the first at `at` and the others
    // after it on its line.
    virtual void JoinedSingles(const char32_t* cps, std::size_t n, const InputPlace& at, char32_t standIn) = 0;
    virtual void LineEnd(const Cluster& c) = 0;
    // The notes that come next are the whole of their line: it stands alone.
    virtual void OwnLineStarts() = 0;
    virtual void OwnLineEnds() = 0;
    // A 《 or ［＃ at `at` is not closed: it is taken as text.
    virtual void Unclosed(const InputPlace& at) = 0;

protected:
    ~AozoraSink() = default;
};

class AozoraReader {
public:
    // The most characters that wait: a reading or note longer than this is text.
    static constexpr std::size_t kMaxPending = 256;

    // Without `fastPaths`, what waits after a piece of notation given up is always
    // read again, character after character.
    explicit AozoraReader(AozoraSink& sink, bool fastPaths = true);

    // The next character (any kind but a line end).
    void Take(const Cluster& c);
    // The same for a character of one code point of the grapheme class "Other",
    // standing at `at`: no cluster is gathered for it (it comes out through Single).
    void TakeSingle(char32_t cp, const CharInfo& info, const InputPlace& at)
    {
        if (OnlyWaits(cp) && pending_.size() < kMaxPending) {
            pending_.push_back(Pending{cp, info, at, true});
            lastTaken_ = cp;
            return;
        }
        Take(Pending{cp, info, at, true}, nullptr);
    }
    // TakeSingle for `open` (standing at `place`, which moves on) and the singles of
    // the BMP at p after it, each whole once the next comes, while they only wait.
    // `open` is the one still open on return; returns where it stopped. kInvalid,
    // above the BMP, is left to the caller, which notes it.
    const char32_t* WaitInside(const char32_t* p, const char32_t* end, char32_t& open, CharInfo& openInfo,
                               InputPlace& place, const CharInfo* table)
    {
        if (!WaitsForAnEnd()) return p;
        const std::size_t size = pending_.size();
        const char32_t* const limit = p + std::min<std::size_t>(end - p, kMaxPending - std::min(size, kMaxPending));
        Pending* const items = pending_.data();
        char32_t cp = open;  // in locals, which the stores cannot alias
        CharInfo info = openInfo;
        InputPlace at = place;
        std::size_t n = size;
        while (p < limit && OpensOrClosesNothing(cp)) {
            const char32_t next = *p;
            if (next >= 0x10000 || !table[next].simple()) break;
            items[n++] = Pending{cp, info, at.Take(), true};
            cp = next;
            info = table[next];
            ++p;
        }
        if (n == size) return p;
        lastTaken_ = items[n - 1].cp;
        pending_.Resize(n);
        place = at;
        open = cp;
        openInfo = info;
        return p;
    }
    // The same, while nothing waits, for notation that `open` begins (or the single
    // before it) and that is whole in [p, end): a base of kanji and gaiji (※ and its
    // note), or ｜ and what opens and closes nothing, then a reading whose 》 has a
    // single of the BMP after it or (not after ｜) a single that is not ［; or a note.
    // Readings and notes here open no other reading or accents. They go out at once,
    // as the general step lets them out once it has seen their end; `open` is then the
    // single after them. Returns where it stopped (p when nothing was taken).
    const char32_t* TakeWhole(const char32_t* p, const char32_t* end, char32_t& open, CharInfo& openInfo,
                              InputPlace& place, const CharInfo* table);
    // A line end: nothing stays open across it.
    void TakeLineEnd(const Cluster& c);
    // The text has ended.
    void Finish();
    // Nothing waits and no notation is open: a character that cannot begin any
    // would come out at once, counted, as it is.
    bool Idle() const { return state_ == State::Plain && pending_.empty() && !leadingNotes_ && !inAccents_; }

private:
    enum class State : std::uint8_t { Plain, Base, Reading, Note };
    using Pending = AozoraChar;
    using Stand = AozoraChar::Stand;
    // The characters waiting, in room reserved for as many as may wait, and the
    // clusters of those that are not singles, in the same order.
    using PendingList = ReservedQueue<Pending, kMaxPending>;
    using ClusterList = ReservedQueue<Cluster, kMaxPending>;
    // Where the last character of each kind that may close or turn a piece of
    // notation stands among those waiting, as one past its index (0: none).
    struct Turns {
        enum Kind : std::uint8_t { kOpensReading, kClosesReading, kOpensBracket, kClosesBracket, kTurnsAccents, kKinds };
        std::size_t last[kKinds] = {};  // kTurnsAccents: a 〔, or a 〕 that closes one
        // None of kind k stands at index `from` or after it.
        bool NoneFrom(Kind k, std::size_t from) const { return last[k] <= from; }
        // `cp` has come as the end-th waiting.
        void Pushed(char32_t cp, bool turnsAccents, std::size_t end);
        // The first n waiting have gone.
        void Dropped(std::size_t n);
        // The n waiting that `before` tells of have come before these.
        void Behind(const Turns& before, std::size_t n);
    };

    // Inside a note or a reading, a single of the BMP that opens or closes nothing
    // only waits for the end.
    bool OnlyWaits(char32_t cp) const { return WaitsForAnEnd() && OpensOrClosesNothing(cp); }
    bool WaitsForAnEnd() const { return (state_ == State::Note || state_ == State::Reading) && !inAccents_; }
    static bool OpensOrClosesNothing(char32_t cp)
    {
        return cp < 0x10000 && cp != U'［' && cp != U'］' && cp != U'《' && cp != U'》' && cp != U'〔';
    }
    // Nothing waits and `cp` can begin no notation: it goes out at once, as it is.
    bool GoesOutAtOnce(char32_t cp) const { return Idle() && !MayBeginAozora(cp) && !IsAozoraKanji(cp); }
    AozoraMark ShowAsItIs(char32_t cp)
    {
        lastTaken_ = lastCounted_ = cp;
        lineShown_ = true;
        return AozoraMark{true, false, cp};
    }
    static constexpr std::size_t kMostGaiji = 8;  // in a base that TakeWhole lets out
    // A base that TakeWhole lets out: `open`, then [from, end), the gaiji there ending
    // at gaijiEnds (notes included), then its reading, if any; `next` is the single
    // after all that goes out.
    struct WholeBase {
        const char32_t* from;
        const char32_t* end;
        const char32_t* next;
        bool reading;
        std::size_t gaiji;
        const char32_t* gaijiEnds[kMostGaiji];
    };
    bool FindWholeBase(char32_t open, const char32_t* p, const char32_t* end, const CharInfo* table,
                       WholeBase& base) const;
    void LetOutWholeBase(char32_t open, const CharInfo& openInfo, const InputPlace& place, const CharInfo* table,
                         const WholeBase& base);
    const char32_t* TakeWholeNote(const char32_t* p, const char32_t* end, char32_t& open, CharInfo& openInfo,
                                  InputPlace& place, const CharInfo* table);
    void Take(const Pending& p, const Cluster* c);
    void Push(const Pending& p, const Cluster* c);
    void TakeOpen(const Pending& p, const Cluster* c);
    void TakePlain(const Pending& p, const Cluster* c);
    void CloseReading();
    void CloseNote();
    void GiveUp();
    bool RestStaysOpen(State given, std::size_t from) const;
    void KeepHeldAfter(std::size_t n, std::size_t clusters);
    void SwapWithHeld();
    void ResolveOpen();
    // Lets the first n waiting go out; `alone`: as if no other waited.
    void Flush(std::size_t n, bool alone = false);
    static bool JoinedNotation(const Pending& p)
    {
        return p.single & !p.counted & p.joined & (p.stand == Stand::Previous);  // no branch for each
    }
    void FlushAll() { Flush(pending_.size()); }
    char32_t First(std::size_t i) const { return pending_[i].cp; }
    bool InBase(std::size_t i) const { return pending_[i].gaiji || IsAozoraKanji(First(i)); }
    std::size_t BaseRunBefore(std::size_t end) const;

    AozoraSink& sink_;
    const bool fastPaths_;
    PendingList pending_;
    ClusterList clusters_;
    Turns turns_;
    // What GiveUp reads again, apart from what waits meanwhile.
    PendingList held_;
    ClusterList heldClusters_;
    Turns heldTurns_;
    State state_ = State::Plain;
    std::size_t openAt_ = 0;     // Base: where ｜ stands; Reading, Note: where 《 or ［ stands
    std::size_t baseAt_ = 0;     // Reading: where its base starts
    int depth_ = 0;              // Note: brackets open
    bool inAccents_ = false;     // between 〔 and 〕
    bool fromBar_ = false;       // Reading: its base starts after ｜
    bool lineShown_ = false;     // a character of the line has gone out
    bool leadingNotes_ = false;  // what waits is notes only, at the start of the line
    char32_t lastTaken_ = 0;
    char32_t lastCounted_ = U'　';
    // The first so many waiting are all of a base (kanji and gaiji): what waits after
    // a character went out in the plain state, until the next flush.
    std::size_t baseKnown_ = 0;
};


}  // namespace tolvern::text
