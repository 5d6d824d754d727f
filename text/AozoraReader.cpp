#include "text/AozoraReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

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

}  // namespace

bool IsAozoraKanji(char32_t cp)
{
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF) || cp == U'々' || cp == U'〆' || cp == U'〇' || cp == U'ヶ' ||
           cp == U'ヵ' || cp == U'〻';
}

AozoraReader::AozoraReader(AozoraSink& sink) : sink_(sink)
{
    pending_.reserve(kMaxPending + 1);
}

void AozoraReader::Take(const Cluster& c)
{
    if (pending_.size() >= kMaxPending) {
        if (state_ == State::Plain)
            Flush(pending_.size() - 1);  // a base this long is cut
        else
            GiveUp();
    }
    if (state_ == State::Plain)
        TakePlain(c);
    else
        TakeOpen(c);
}

// Inside a piece of notation: it waits for its end.
void AozoraReader::TakeOpen(const Cluster& c)
{
    const char32_t cp = c.cps[0];
    if (state_ == State::Base && cp == kReadingOpen) {
        state_ = State::Reading;
        fromBar_ = true;
        baseAt_ = openAt_ + 1;
        openAt_ = pending_.size();
    }
    Push(c);
    if (state_ == State::Note) {
        if (cp == kBracketOpen) ++depth_;
        if (cp == kBracketClose && --depth_ == 0) CloseNote();
    } else if (state_ == State::Reading && cp == kReadingClose) {
        CloseReading();
    }
}

void AozoraReader::TakePlain(const Cluster& c)
{
    const char32_t cp = c.cps[0];
    const std::size_t n = pending_.size();
    if (cp == kNoteSign && n > 0 && First(n - 1) == kBracketOpen) {
        state_ = State::Note;
        openAt_ = n - 1;
        depth_ = 1;
        Push(c);
        return;
    }
    if (leadingNotes_ && cp == kBracketOpen) {  // another note may follow them
        Push(c);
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
        Push(c);
        return;
    }
    if (cp == kBar) {
        FlushAll();
        state_ = State::Base;
        openAt_ = 0;
        Push(c);
        return;
    }
    Push(c);
    // What stays is what may still begin notation: a run of kanji and gaiji (the
    // base of a reading to come), ［ (a note), 〔 (its stand-in is the letter after it).
    const std::size_t size = pending_.size();
    if (cp == kGaijiSign) pending_.back().gaiji = true;
    if (cp == kBracketOpen)
        Flush(BaseRunBefore(size - 1));
    else if (cp == kAccentsOpen)
        Flush(size - 1);
    else
        Flush(BaseRunBefore(size));
}

// Where the run of kanji and gaiji that ends before pending_[end] starts.
std::size_t AozoraReader::BaseRunBefore(std::size_t end) const
{
    while (end > 0 && InBase(end - 1)) --end;
    return end;
}

void AozoraReader::Push(const Cluster& c)
{
    const char32_t cp = c.cps[0];
    Pending p{c, true, false, Stand::Self};
    if (cp == kAccentsOpen) {
        inAccents_ = true;
        p = Pending{c, false, false, Stand::Next};
    } else if (inAccents_ && cp == kAccentsClose) {
        inAccents_ = false;
        p = Pending{c, false, true, Stand::Previous};
    } else if (inAccents_ && c.length == 1 && IsAccentMark(lastTaken_, cp)) {
        p = Pending{c, false, true, Stand::Previous};
    }
    lastTaken_ = cp;
    pending_.push_back(p);
}

// The base (from ｜ or the run of kanji) and its reading go out as one piece.
void AozoraReader::CloseReading()
{
    if (fromBar_) pending_[baseAt_ - 1] = Pending{pending_[baseAt_ - 1].c, false, false, Stand::Next};
    for (std::size_t i = baseAt_; i < openAt_; ++i) pending_[i].joined = i > baseAt_;
    for (std::size_t i = openAt_; i < pending_.size(); ++i)
        pending_[i] = Pending{pending_[i].c, false, true, Stand::Previous};
    state_ = State::Plain;
    FlushAll();
}

// A note stays with the character before it; notes that open a line wait to see
// whether the line holds anything else.
void AozoraReader::CloseNote()
{
    const bool gaiji = openAt_ > 0 && First(openAt_ - 1) == kGaijiSign && pending_[openAt_ - 1].gaiji;
    for (std::size_t i = openAt_; i < pending_.size(); ++i)
        pending_[i] = Pending{pending_[i].c, false, true, Stand::Previous, gaiji};
    state_ = State::Plain;
    if (gaiji) return;  // it may be part of a base
    if (!lineShown_ && (openAt_ == 0 || leadingNotes_)) {
        leadingNotes_ = true;
        return;
    }
    FlushAll();
}

// The piece of notation open is not closed: its opening (and a ｜ before it) is
// text, and the characters after it are read again.
void AozoraReader::GiveUp()
{
    const std::vector<Pending> held(pending_);
    const State state = state_;
    const std::size_t opener = state == State::Base ? kNone : openAt_;
    const std::size_t bar = state == State::Base ? openAt_ : state == State::Reading && fromBar_ ? baseAt_ - 1 : kNone;
    if (opener != kNone) sink_.Unclosed(held[opener].c.place);
    const std::size_t start = std::min(opener, bar);
    pending_.resize(start);  // what waited before the piece goes out as it was marked
    state_ = State::Plain;
    FlushAll();
    leadingNotes_ = false;
    for (std::size_t i = start; i < held.size(); ++i) {
        if ((i == opener || i == bar) && state_ == State::Plain) {
            FlushAll();
            pending_.push_back(Pending{held[i].c, true, false, Stand::Self});
            FlushAll();
        } else {
            Take(held[i].c);
        }
    }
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

void AozoraReader::Flush(std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const Pending& p = pending_[i];
        AozoraMark mark{p.counted, p.joined, p.c.cps[0]};
        if (p.stand == Stand::Previous || (p.stand == Stand::Next && i + 1 == pending_.size()))
            mark.standIn = lastCounted_;
        else if (p.stand == Stand::Next)
            mark.standIn = First(i + 1);
        if (p.counted) lastCounted_ = mark.standIn;
        lineShown_ = true;
        sink_.Character(p.c, mark);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace tolvern::text
