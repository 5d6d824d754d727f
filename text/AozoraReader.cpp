#include "text/AozoraReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvern::text {
namespace {

constexpr std::size_t kNone = SIZE_MAX;
constexpr char32_t kBar = U'｜';
constexpr char32_t kReadingOpen = U'《';
constexpr char32_t kReadingClose = U'》';
constexpr char32_t kBracketOpen = U'［';
constexpr char32_t kBracketClose = U'］';
constexpr char32_t kNoteSign = U'＃';
constexpr char32_t kGaijiSign = U'※';
constexpr char32_t kAccentsOpen = U'〔';
constexpr char32_t kAccentsClose = U'〕';

// Between 〔 and 〕, a mark after a letter that together stand for one accented
// letter (e^ for ê, a` for à, c, for ç, o/ for ø, ae& for æ, s& for ß).
bool IsAccentMark(char32_t letter, char32_t mark)
{
    const auto lower = static_cast<char32_t>(letter | 0x20);
    const bool vowel = letter < 0x80 && std::u32string_view(U"aeiouy").find(lower) != std::u32string_view::npos;
    switch (mark) {
    case U'`': case U'\'': case U'^': case U':': case U'_': return vowel;
    case U'~': return vowel || lower == U'n';
    case U',': return lower == U'c';
    case U'/': return lower == U'o';
    case U'&': return lower == U'a' || lower == U'e' || lower == U's';
    default: return false;
    }
}


// How a character inside a note changes the depth of its brackets.
int BracketStep(char32_t cp)
{
    return cp == kBracketOpen ? 1 : cp == kBracketClose ? -1 : 0;
}

bool IsSingle(char32_t cp, const CharInfo* table)
{
    return cp < 0x10000 && table[cp].simple();
}

// After a ［ at q - 1: the end of the note that ＃ at q begins, past the ］ that closes
// it; null when there is none in [q, end) or the note opens a reading or accents.
const char32_t* NoteEnd(const char32_t* q, const char32_t* end, const CharInfo* table)
{
    if (q == end || *q != kNoteSign) return nullptr;
    int depth = 1;
    for (++q; q < end; ++q) {
        const char32_t cp = *q;
        if (!IsSingle(cp, table) || cp == kReadingOpen || cp == kReadingClose || cp == kAccentsOpen)
            return nullptr;
        if (cp == kBracketOpen) ++depth;
        if (cp == kBracketClose && --depth == 0) return q + 1;
    }
    return nullptr;
}

// After a ※ at q - 1: the end of the note that follows it, or q when none does;
// null when that is not known from [q, end).
const char32_t* AfterGaiji(const char32_t* q, const char32_t* end, const CharInfo* table)
{
    if (q == end) return nullptr;
    return *q == kBracketOpen ? NoteEnd(q + 1, end, table) : q;
}

}  // namespace


const char32_t* FindMayBeginAozora(const char32_t* p, const char32_t* end, bool plain)
{
#if defined(__SSE2__)
    const __m128i bar = _mm_set1_epi32(kBar), reading = _mm_set1_epi32(kReadingOpen);
    const __m128i bracket = _mm_set1_epi32(kBracketOpen), accents = _mm_set1_epi32(kAccentsOpen);
    const __m128i gaiji = _mm_set1_epi32(kGaijiSign);
    for (; !plain && end - p >= 4; p += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(v, bar), _mm_cmpeq_epi32(v, reading)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(v, bracket), _mm_cmpeq_epi32(v, accents)),
                         _mm_cmpeq_epi32(v, gaiji)));
        const auto mask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(hit)));
        if (mask != 0) return p + std::countr_zero(mask);
    }
#endif
    while (p < end && !MayBeginAozora(*p)) ++p;
    return p;
}

AozoraReader::AozoraReader(AozoraSink& sink, bool fastPaths) : sink_(sink), fastPaths_(fastPaths) {}

void AozoraReader::Take(const Cluster& c)
{
    Take(Pending{c.cps[0], CharInfo{}, c.place, false}, &c);
}


// `c` is the cluster of one that is not a single.
void AozoraReader::Take(const Pending& p, const Cluster* c)
{
    if (pending_.size() >= kMaxPending) {
        if (state_ == State::Plain)
            Flush(pending_.size() - 1);  // a base this long is cut
        else
            GiveUp();
    }
    if (state_ == State::Plain)
        TakePlain(p, c);
    else
        TakeOpen(p, c);
}

// Inside a piece of notation: it waits for its end.
void AozoraReader::TakeOpen(const Pending& p, const Cluster* c)
{
    const char32_t cp = p.cp;
    if (state_ == State::Base && cp == kReadingOpen) {
        state_ = State::Reading;
        fromBar_ = true;
        baseAt_ = openAt_ + 1;
        openAt_ = pending_.size();
    }
    Push(p, c);
    if (state_ == State::Note) {
        depth_ += BracketStep(cp);
        if (depth_ == 0) CloseNote();
    } else if (state_ == State::Reading && cp == kReadingClose) {
        CloseReading();
    }
}

void AozoraReader::TakePlain(const Pending& p, const Cluster* c)
{
    const char32_t cp = p.cp;
    if (GoesOutAtOnce(cp)) {
        const AozoraMark mark = ShowAsItIs(cp);
        if (p.single)
            sink_.Single(cp, p.info, p.place, mark);
        else
            sink_.Character(*c, mark);
        return;
    }
    const std::size_t n = pending_.size();
    if (cp == kNoteSign && n > 0 && First(n - 1) == kBracketOpen) {
        state_ = State::Note;
        openAt_ = n - 1;
        depth_ = 1;
        Push(p, c);
        return;
    }
    if (leadingNotes_ && cp == kBracketOpen) {  // another note may follow them
        Push(p, c);
        return;
    }
    if (leadingNotes_) {
        Flush(n);
        leadingNotes_ = false;
    }
    if (cp == kReadingOpen) {
        const std::size_t base = BaseRunBefore(pending_.size());
        state_ = State::Reading;
        fromBar_ = false;
        baseAt_ = base;
        openAt_ = pending_.size();
        Push(p, c);
        return;
    }
    if (cp == kBar) {
        FlushAll();
        state_ = State::Base;
        openAt_ = 0;
        Push(p, c);
        return;
    }
    Push(p, c);
    // What stays is what may still begin notation: a run of kanji and gaiji (the
    // base of a reading to come), ［ (a note), 〔 (its stand-in is the letter after it).
    const std::size_t size = pending_.size();
    if (cp == kGaijiSign) pending_.back().gaiji = true;
    if (cp == kBracketOpen)
        Flush(BaseRunBefore(size - 1));
    else if (cp == kAccentsOpen)
        Flush(size - 1);
    else {
        Flush(BaseRunBefore(size));
        baseKnown_ = pending_.size();
    }
}

const char32_t* AozoraReader::TakeWhole(const char32_t* p, const char32_t* end, char32_t& open, CharInfo& openInfo,
                                        InputPlace& place, const CharInfo* table)
{
    if (!Idle()) return p;
    // A single of the BMP before the base (never ill-formed, which the caller notes) goes first.
    if (open < 0x10000 && GoesOutAtOnce(open) && p < end && IsSingle(*p, table) &&
        (IsAozoraKanji(*p) || *p == kGaijiSign || *p == kBar || *p == kBracketOpen)) {
        sink_.Single(open, openInfo, place.Take(), ShowAsItIs(open));
        open = *p;
        openInfo = table[*p++];
    }
    if (open == kBracketOpen) return TakeWholeNote(p, end, open, openInfo, place, table);
    WholeBase base;
    if (!FindWholeBase(open, p, end, table, base)) return p;
    LetOutWholeBase(open, openInfo, place, table, base);
    place.Skip(static_cast<std::uint64_t>(base.next + 1 - p));
    open = *base.next;
    openInfo = table[open];
    return open == kBar ? TakeWhole(base.next + 1, end, open, openInfo, place, table) : base.next + 1;
}

// Whether `open` and [p, end) begin a base that TakeWhole lets out, and where it ends.
bool AozoraReader::FindWholeBase(char32_t open, const char32_t* p, const char32_t* end, const CharInfo* table,
                                 WholeBase& base) const
{
    const bool bar = open == kBar;
    const char32_t* q = p;
    base.from = p;
    base.gaiji = 0;
    auto passGaiji = [&] {
        return base.gaiji < kMostGaiji && (base.gaijiEnds[base.gaiji++] = q = AfterGaiji(q, end, table)) != nullptr;
    };
    if (bar) {
        while (q < end && IsSingle(*q, table) && OpensOrClosesNothing(*q)) ++q;
        if (q == p) return false;
    } else if (IsAozoraKanji(open) || open == kGaijiSign) {
        if (open == kGaijiSign && !passGaiji()) return false;
        while (q < end && IsSingle(*q, table) && (IsAozoraKanji(*q) || *q == kGaijiSign))
            if (*q++ == kGaijiSign && !passGaiji()) return false;
    } else {
        return false;
    }
    if (q == end || !IsSingle(*q, table)) return false;
    base.end = q;
    base.reading = *q == kReadingOpen;
    const char32_t* last = q;  // the last that the general step takes before all go out
    if (base.reading) {
        while (++last < end && IsSingle(*last, table) && OpensOrClosesNothing(*last)) {}
        if (end - last < 2 || *last != kReadingClose || !IsSingle(last[1], table)) return false;
        base.next = last + 1;
    } else if (bar || *q == kBracketOpen) {  // after a base, ［ may begin a note that keeps it waiting
        return false;
    } else {
        base.next = q;
    }
    return static_cast<std::size_t>(last - p) + 1 < kMaxPending;
}

// `open` at `place` and the base after it go out as the general step lets them out
// once closed: what counts each with its own rules (joined after the first before a
// reading), a gaiji's note and the reading joined to what comes before them.
void AozoraReader::LetOutWholeBase(char32_t open, const CharInfo& openInfo, const InputPlace& place,
                                   const CharInfo* table, const WholeBase& base)
{
    const bool bar = open == kBar;
    const char32_t* const p = base.from;
    auto at = [&](const char32_t* c) {
        return InputPlace{place.line, place.column + 1 + static_cast<std::uint64_t>(c - p)};
    };
    const char32_t* notation = nullptr;  // joined notation from here not given out yet
    auto notationTo = [&](const char32_t* to) {
        if (notation != nullptr)
            sink_.JoinedSingles(notation, static_cast<std::size_t>(to - notation), at(notation), lastCounted_);
        notation = nullptr;
    };
    if (bar) {
        sink_.Single(open, openInfo, place, AozoraMark{false, false, *p});
    } else {
        sink_.Single(open, openInfo, place, AozoraMark{true, false, open});
        lastCounted_ = open;
    }
    const char32_t* c = p;
    const char32_t* const* gaijiEnd = base.gaijiEnds;
    if (open == kGaijiSign && (c = *gaijiEnd++) != p) notation = p;
    while (c < base.end) {
        notationTo(c);
        sink_.Single(*c, table[*c], at(c), AozoraMark{true, base.reading && (!bar || c > p), *c});
        lastCounted_ = *c;
        const char32_t* next = c + 1;
        if (!bar && *c == kGaijiSign && (next = *gaijiEnd++) != c + 1) notation = c + 1;
        c = next;
    }
    if (base.reading && notation == nullptr) notation = base.end;
    notationTo(base.reading ? base.next : base.end);
    lineShown_ = true;
    lastTaken_ = base.reading ? kReadingClose : base.end == p ? open : base.end[-1];
}

// A note that `open`, its ［, begins, whole in [p, end) with a single after it that
// begins no other: joined to the character before it, as the general step lets it go
// once closed (one that begins its line, once the character after it shows that the
// line holds more).
const char32_t* AozoraReader::TakeWholeNote(const char32_t* p, const char32_t* end, char32_t& open,
                                            CharInfo& openInfo, InputPlace& place, const CharInfo* table)
{
    const char32_t* const after = NoteEnd(p, end, table);
    if (after == nullptr || after == end || !IsSingle(*after, table) || *after == kBracketOpen ||
        static_cast<std::size_t>(after - p) + 1 >= kMaxPending)
        return p;
    lineShown_ = true;
    sink_.JoinedSingles(&open, 1, place, lastCounted_);
    sink_.JoinedSingles(p, static_cast<std::size_t>(after - p), InputPlace{place.line, place.column + 1}, lastCounted_);
    lastTaken_ = kBracketClose;
    place.Skip(static_cast<std::uint64_t>(after + 1 - p));
    open = *after;
    openInfo = table[open];
    return after + 1;
}

// Where the run of kanji and gaiji that ends before pending_[end] starts. The first
// baseKnown_ are known to be of it, so a long run is not looked at again for each
// character added to it.
std::size_t AozoraReader::BaseRunBefore(std::size_t end) const
{
    while (end > baseKnown_ && InBase(end - 1)) --end;
    return end <= baseKnown_ ? 0 : end;
}

void AozoraReader::Push(const Pending& p, const Cluster* c)
{
    const char32_t cp = p.cp;
    pending_.push_back(p);
    Pending& item = pending_.back();  // marked where it stays: a copy after the marks would wait for them
    item.Mark(true, false, Stand::Self);
    bool turnsAccents = false;
    if (cp == kAccentsOpen) {
        inAccents_ = turnsAccents = true;
        item.Mark(false, false, Stand::Next);
    } else if (inAccents_ && cp == kAccentsClose) {
        inAccents_ = false;
        turnsAccents = true;
        item.Mark(false, true, Stand::Previous);
    } else if (inAccents_ && (p.single || c->length == 1) && IsAccentMark(lastTaken_, cp)) {
        item.Mark(false, true, Stand::Previous);
    }
    lastTaken_ = cp;
    if (!item.single) clusters_.push_back(*c);
    turns_.Pushed(cp, turnsAccents, pending_.size());
}

void AozoraReader::Turns::Pushed(char32_t cp, bool turnsAccents, std::size_t end)
{
    constexpr char32_t kOf[kTurnsAccents] = {kReadingOpen, kReadingClose, kBracketOpen, kBracketClose};
    for (std::size_t k = 0; k < kTurnsAccents; ++k)
        if (cp == kOf[k]) last[k] = end;
    if (turnsAccents) last[kTurnsAccents] = end;
}

void AozoraReader::Turns::Dropped(std::size_t n)
{
    for (std::size_t& end : last) end = end > n ? end - n : 0;
}

void AozoraReader::Turns::Behind(const Turns& before, std::size_t n)
{
    for (std::size_t k = 0; k < kKinds; ++k) last[k] = last[k] > 0 ? last[k] + n : before.last[k];
}

// The base (from ｜ or the run of kanji) and its reading go out as one piece.
void AozoraReader::CloseReading()
{
    if (fromBar_) pending_[baseAt_ - 1].Mark(false, false, Stand::Next);
    for (std::size_t i = baseAt_; i < openAt_; ++i) pending_[i].joined = i > baseAt_;
    for (std::size_t i = openAt_; i < pending_.size(); ++i) pending_[i].Mark(false, true, Stand::Previous);
    state_ = State::Plain;
    FlushAll();
}

// A note stays with the character before it; notes that open a line wait to see
// whether the line holds anything else.
void AozoraReader::CloseNote()
{
    const bool gaiji = openAt_ > 0 && First(openAt_ - 1) == kGaijiSign && pending_[openAt_ - 1].gaiji;
    for (std::size_t i = openAt_; i < pending_.size(); ++i) pending_[i].Mark(false, true, Stand::Previous, gaiji);
    state_ = State::Plain;
    if (gaiji) return;  // it may be part of a base
    if (!lineShown_ && (openAt_ == 0 || leadingNotes_)) {
        leadingNotes_ = true;
        return;
    }
    FlushAll();
}

// The piece of notation open is not closed: its opening (and a ｜ before it) is
// text, and the characters after it are read again, from held_. Where what is read
// again opens a piece that the rest cannot close or turn, and that the rest was
// marked as it would be now, the rest stays as it is, after those read again.
void AozoraReader::GiveUp()
{
    const State given = state_;
    const std::size_t opener = given == State::Base ? kNone : openAt_;
    const std::size_t bar = given == State::Base ? openAt_ : given == State::Reading && fromBar_ ? baseAt_ - 1 : kNone;
    if (opener != kNone) sink_.Unclosed(pending_[opener].place);
    const std::size_t start = std::min(opener, bar);
    const int givenDepth = depth_;
    state_ = State::Plain;
    Flush(start, true);  // what waited before the piece goes out as it was marked
    leadingNotes_ = false;
    SwapWithHeld();
    int depth = 1;  // of the note given up, after each character read again
    std::size_t taken = 0, clustersTaken = 0;
    while (taken < held_.size()) {
        const Pending& item = held_[taken];
        const Cluster* c = item.single ? nullptr : &heldClusters_[clustersTaken++];
        const std::size_t i = start + taken++;
        if (given == State::Note && i > start + 1) depth += BracketStep(item.cp);
        if ((i == opener || i == bar) && state_ == State::Plain) {
            FlushAll();
            pending_.push_back(item);
            pending_.back().Mark(true, false, Stand::Self);
            if (c != nullptr) clusters_.push_back(*c);
            FlushAll();
        } else {
            Take(item, c);
        }
        if (fastPaths_ && taken < held_.size() && RestStaysOpen(given, taken)) break;
    }
    if (state_ == State::Note && given == State::Note) depth_ += givenDepth - depth;  // the ［ of the rest, if kept
    KeepHeldAfter(taken, clustersTaken);
}

// What is held after the first n (with their clusters) goes behind what waits, which
// then waits in its place.
void AozoraReader::KeepHeldAfter(std::size_t n, std::size_t clusters)
{
    if (n < held_.size()) {
        held_.EraseFront(n);
        heldClusters_.EraseFront(clusters);
        heldTurns_.Dropped(n);
        held_.TakeInFront(pending_);
        heldClusters_.TakeInFront(clusters_);
        heldTurns_.Behind(turns_, pending_.size());
        SwapWithHeld();
        lastTaken_ = pending_.back().cp;
    }
    held_.Clear();
    heldClusters_.Clear();
    heldTurns_ = Turns{};
}

// Whether what is still held from `from` on, taken now, would only wait inside the piece open (as
// each did inside the one given up, `given`), and be marked as it was: no character
// of it closes that piece or turns it into another, none begins or ends letters
// with accents (so they are open or not for it as they were: what was read again
// before it ends as it did, each 〔 and 〕 there setting them anew, or else holds
// none, so that they stay as it left them). Without a ］, a note open in both stays
// open whatever ［ the rest holds.
bool AozoraReader::RestStaysOpen(State given, std::size_t from) const
{
    using Kind = Turns::Kind;
    const auto none = [this, from](Kind k) { return heldTurns_.NoneFrom(k, from); };
    if (state_ == State::Plain || !none(Kind::kTurnsAccents)) return false;
    switch (state_) {
    case State::Base: return none(Kind::kOpensReading);
    case State::Reading: return none(Kind::kClosesReading);
    case State::Note:
        return none(Kind::kClosesBracket) && (given == State::Note || none(Kind::kOpensBracket));
    case State::Plain: break;
    }
    return false;
}

void AozoraReader::SwapWithHeld()
{
    pending_.Swap(held_);
    clusters_.Swap(heldClusters_);
    for (std::size_t k = 0; k < Turns::kKinds; ++k) std::swap(turns_.last[k], heldTurns_.last[k]);
}

void AozoraReader::ResolveOpen()
{
    while (state_ != State::Plain) GiveUp();
}

void AozoraReader::TakeLineEnd(const Cluster& c)
{
    ResolveOpen();
    const bool ownLine = leadingNotes_ && std::none_of(pending_.begin(), pending_.end(),
                                                       [](const Pending& p) { return p.counted; });
    if (ownLine) sink_.OwnLineStarts();
    FlushAll();
    if (ownLine) sink_.OwnLineEnds();
    leadingNotes_ = lineShown_ = inAccents_ = false;
    sink_.LineEnd(c);
}

void AozoraReader::Finish()
{
    ResolveOpen();
    FlushAll();
}

void AozoraReader::Flush(std::size_t n, bool alone)
{
    baseKnown_ = 0;
    if (n == 0) return;
    const std::size_t waiting = alone ? n : pending_.size();
    std::size_t clustersOut = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Pending& p = pending_[i];
        if (JoinedNotation(p)) {  // with those after it that are the same, at once
            std::size_t last = i;
            while (last + 1 < n && JoinedNotation(pending_[last + 1])) ++last;
            lineShown_ = true;
            char32_t cps[kMaxPending];
            for (std::size_t k = i; k <= last; ++k) cps[k - i] = pending_[k].cp;
            sink_.JoinedSingles(cps, last - i + 1, p.place, lastCounted_);
            i = last;
            continue;
        }
        AozoraMark mark{p.counted, p.joined, p.cp};
        if (p.stand == Stand::Previous || (p.stand == Stand::Next && i + 1 == waiting))
            mark.standIn = lastCounted_;
        else if (p.stand == Stand::Next)
            mark.standIn = First(i + 1);
        if (p.counted) lastCounted_ = mark.standIn;
        lineShown_ = true;
        if (p.single)
            sink_.Single(p.cp, p.info, p.place, mark);
        else
            sink_.Character(clusters_[clustersOut++], mark);
    }
    pending_.EraseFront(n);
    clusters_.EraseFront(clustersOut);
    turns_.Dropped(n);
}

}  // namespace tolvern::text
