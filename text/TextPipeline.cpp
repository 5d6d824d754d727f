#include "text/TextPipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/AsciiRun.h"
#include "text/EncodingGuess.h"
#include "text/LineEnds.h"
#include "text/PhraseModel.h"

namespace tolvern::text {
namespace {

// Input is decoded in chunks of this size, so the code points stay in the cache.
constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

TextDecodeStage::TextDecodeStage(InputEncoding input, TextReport& report, bool fastPaths)
    : decoder_(input == InputEncoding::Auto ? InputEncoding::Utf8 : input, fastPaths),
      guessing_(input == InputEncoding::Auto),
      fastPaths_(fastPaths),
      report_(report)
{
    if (input == InputEncoding::Utf8 || input == InputEncoding::Cp932) sniffer_.emplace();
    report_.readAs = decoder_.encoding();
}

char32_t* TextDecodeStage::Decode(const unsigned char* data, std::size_t n, char32_t* out)
{
    if (sniffer_) sniffer_->Feed(data, n);
    if (guessing_) {
        const std::size_t take = std::min(n, kGuessBytes - held_.size());
        held_.insert(held_.end(), data, data + take);
        data += take;
        n -= take;
        if (held_.size() < kGuessBytes) return out;
        out = Guess(out);
    }
    return decoder_.Feed(data, n, out);
}

char* TextDecodeStage::Feed(const unsigned char* data, std::size_t n, char* out)
{
    auto* const points = reinterpret_cast<char32_t*>(out);
    if (!marker_) return reinterpret_cast<char*>(Decode(data, n, points));
    return Marked(points, Decode(data, n, marker_->Resume(points)), false);
}

char* TextDecodeStage::Finish(char* out)
{
    auto* const points = reinterpret_cast<char32_t*>(out);
    if (!marker_) return reinterpret_cast<char*>(DecodeRest(points));
    return Marked(points, DecodeRest(marker_->Resume(points)), true);
}

// The code points whose marks are known, then their marks; the others wait.
char* TextDecodeStage::Marked(char32_t* points, const char32_t* end, bool ends)
{
    const auto n = static_cast<std::size_t>(end - points);
    if (marks_.size() < n) marks_.resize(n);
    const std::size_t k = marker_->MarkPoints(points, end, marks_.data(), ends, encoding() == InputEncoding::Utf8);
    char* const marks = reinterpret_cast<char*>(points + k);
    if (k > 0) std::memcpy(marks, marks_.data(), k);
    return marks + k;
}

char32_t* TextDecodeStage::DecodeRest(char32_t* out)
{
    if (guessing_) out = Guess(out);
    if (sniffer_) sniffer_->Tell(report_);
    return decoder_.Finish(out);
}

// The first bytes are all here (or all there are): guess, then decode them.
char32_t* TextDecodeStage::Guess(char32_t* out)
{
    const EncodingGuess guess = GuessEncoding(held_.data(), held_.size());
    decoder_ = Decoder(guess.encoding, fastPaths_);
    guessing_ = false;
    report_.readAs = guess.encoding;
    report_.guessed = true;
    report_.guessFellBack = guess.fellBack;
    out = decoder_.Feed(held_.data(), held_.size(), out);
    std::vector<unsigned char>().swap(held_);
    return out;
}

TextPipeline::TextPipeline(const TextSettings& settings, TextReport& report)
    : settings_(settings),
      report_(report),
      decode_(settings.input, report, settings.fastPaths),
      encoder_(settings.options.output, settings.options.newline, report)
{
    const PhraseOptions& phrases = settings.options.phrases;
    const PhraseModel& model = phrases.model ? *phrases.model : BuiltInPhraseModel();
    // Lines that end at phrases: the phrase starts are marked as the text is decoded,
    // but in Aozora text, whose phrases are found on the text without its notation,
    // and without the fast paths, whose plain twin finds them one character after another.
    if (phrases.wrap && !phrases.mark && !settings.options.aozora && settings.fastPaths && settings.phraseMarkParts > 0)
        decode_.MarkPhrases(model, settings.options.anyLineEnd, settings.wrap.keepLineEnds, settings.phraseMarkParts,
                            settings.phraseMarkSplitFrom);
    decoded_ = std::make_unique_for_overwrite<char32_t[]>(decode_.MaxOutput(kChunk) / sizeof(char32_t) + 1);
    if (phrases.Any() && !decode_.MarksPhrases()) phrases_.emplace(model, settings.fastPaths);
    markOnly_ = phrases.mark.has_value();
    if (markOnly_) {
        // Written as the characters are: the command line refuses one without a form.
        char bytes[4];
        for (const char32_t cp : *phrases.mark) {
            char* end = settings.options.output == OutputEncoding::Utf8
                            ? WriteUtf8(bytes, cp)
                            : WriteCp932OrQuestionMark(bytes, cp < 0x80 ? static_cast<std::uint16_t>(cp)
                                                                        : LookUpChar(cp).code);
            separator_.append(bytes, end);
        }
        if (settings.fastPaths && !settings.options.aozora)
            lineMarker_.emplace(model, separator_);
    } else if (settings.options.rules.Any() || phrases.wrap || settings.options.aozora) {
        rules_.emplace(settings.wrap, settings.options.rules, settings.options.output, settings.options.anyLineEnd,
                       encoder_, settings.fastPaths);
        if (phrases.wrap) rules_->BreakAtPhrases(phrases.slack);
    }
    if (settings.options.aozora && (rules_ || markOnly_)) aozora_.emplace(aozoraOut_, settings.fastPaths);
}

void TextPipeline::AozoraOut::Character(const Cluster& c, const AozoraMark& mark)
{
    if (!pipeline_.phrases_) {
        Out(c, mark, false);
    } else if (mark.counted) {
        marks_.push_back(mark);
        ++taken_;
        lineEndsTaken_ = 0;
        pipeline_.TakePhrased(c);
    } else if (taken_ == emitted_) {
        Out(c, mark, false);  // nothing waits before it
    } else {
        trailing_.push_back({taken_, lineEndsTaken_, c, mark});
        if (trailing_.size() >= kMaxTrailing) EndPhrases();
    }
}

void TextPipeline::AozoraOut::Single(char32_t cp, const CharInfo& info, const InputPlace& at,
                                     const AozoraMark& mark)
{
    if (!pipeline_.phrases_) {
        pipeline_.rules_->TakeMarkedSingle(cp, info, at, mark.standIn, mark.counted, mark.joined);
        return;
    }
    Cluster c;
    c.cps[0] = cp;
    c.length = 1;
    c.kind = CharKind::Text;
    c.width = info.width;
    c.fullStop = cp == U'。';
    c.place = at;
    Character(c, mark);
}

void TextPipeline::AozoraOut::JoinedSingles(const char32_t* cps, std::size_t n, const InputPlace& at,
                                            char32_t standIn)
{
    if (pipeline_.phrases_) {
        for (std::size_t i = 0; i < n; ++i)
            Single(cps[i], LookUpChar(cps[i]), InputPlace{at.line, at.column + i}, {false, true, standIn});
        return;
    }
    Encoder& encoder = pipeline_.encoder_;
    pipeline_.rules_->TakeJoined([&] { encoder.Singles(cps, n, at); });
}

// The characters that do not count after it go out in their places among its line ends.
void TextPipeline::AozoraOut::EmitPhrased(const Cluster& c, bool begins, int lineEnds)
{
    const AozoraMark mark = marks_.front();
    marks_.pop_front();
    ++emitted_;
    Out(c, mark, begins);
    int passed = 0;
    for (; !trailing_.empty() && trailing_.front().after == emitted_; trailing_.pop_front()) {
        for (; passed < std::min(lineEnds, trailing_.front().lineEnds); ++passed) pipeline_.PhrasedLineEnd();
        Out(trailing_.front().c, trailing_.front().mark, false);
    }
    for (; passed < lineEnds; ++passed) pipeline_.PhrasedLineEnd();
}

void TextPipeline::AozoraOut::Out(const Cluster& c, const AozoraMark& mark, bool begins)
{
    TextPipeline& p = pipeline_;
    if (p.markOnly_) {
        if (begins)
            for (const char b : p.separator_) p.encoder_.Byte(b);
        p.encoder_.Character(c);
    } else {
        p.rules_->TakeMarked(c, mark.standIn, mark.counted, mark.joined, begins);
    }
}

void TextPipeline::AozoraOut::LineEnd(const Cluster& c)
{
    if (std::exchange(ownLineEnded_, false)) return;
    if (pipeline_.phrases_) {
        ++lineEndsTaken_;
        pipeline_.TakePhrased(c);
    } else {
        pipeline_.rules_->Take(c);
    }
}

// A line of notes only ends the text the phrases are found on.
void TextPipeline::AozoraOut::EndPhrases()
{
    if (!pipeline_.phrases_) return;
    PhraseSink sink = pipeline_.Phrased();
    pipeline_.phrases_->EndText(sink);
}

// A line of notes only: dropped line ends do not join it to the lines around it.
void TextPipeline::AozoraOut::OwnLineStarts()
{
    EndPhrases();
    if (pipeline_.rules_) pipeline_.rules_->EndLineHere();
}

void TextPipeline::AozoraOut::OwnLineEnds()
{
    EndPhrases();
    if (pipeline_.markOnly_ || pipeline_.settings_.wrap.keepLineEnds) return;  // its own line end ends it
    pipeline_.rules_->EndLineHere();
    ownLineEnded_ = true;
}

void TextPipeline::AozoraOut::Unclosed(const InputPlace& at)
{
    pipeline_.report_.NoteUnclosed(at.line, at.column);
}

// Characters wait in the phrase finder, each with a line end and a mark before it.
std::size_t TextPipeline::PhraseRoom(std::size_t n) const
{
    constexpr std::size_t kWaiting = 4;
    return (n + kWaiting) * separator_.size() +
           kWaiting * (Encoder::kMaxCharacterBytes + 3 * Encoder::kMaxLineEndBytes);
}

std::size_t TextPipeline::AozoraRoom() const
{
    const std::size_t waiting = AozoraReader::kMaxPending + (phrases_ ? AozoraOut::kMaxTrailing : 0);
    return waiting * (Encoder::kMaxCharacterBytes + 3 * Encoder::kMaxLineEndBytes + separator_.size());
}

void TextPipeline::TakePhrased(const Cluster& c)
{
    if (c.kind == CharKind::LineEnd)
        TakePhrasedLineEnd();
    else {
        PhraseSink sink = Phrased();
        phrases_->Take(c, sink);
    }
}

// Marked lines are texts of their own, and so are kept lines; dropped line ends join
// the lines, and phrases are found on the joined text.
void TextPipeline::TakePhrasedLineEnd()
{
    const auto lineEnd = markOnly_ || settings_.wrap.keepLineEnds ? PhraseFinder::LineEnd::EndsText
                                                                   : phrases_->AddLineEnd();
    if (lineEnd == PhraseFinder::LineEnd::Waits) return;
    if (lineEnd == PhraseFinder::LineEnd::EndsText) {
        PhraseSink sink = Phrased();
        phrases_->EndText(sink);
    }
    PhrasedLineEnd();
}

// Singles for phrases: each character goes to the phrase finder.
const char32_t* TextPipeline::PhrasedSingles(const char32_t* p, const char32_t* end)
{
    const CharInfo* const table = BmpCharTable();
    const bool anyLineEnd = settings_.options.anyLineEnd;
    InputPlace place = place_;
    char32_t previous = previous_;
    CharInfo previousInfo = previousInfo_;
    PhraseSink sink = Phrased();
    const char32_t* const start = p;
    while (p < end) {
        if (lineMarker_ && phrases_->AtTextStart()) {
            p = MarkWholeLines(p, end, previous, previousInfo, place);
            if (p == end) break;
        }
        if (rules_ && phrases_->Idle()) {
            // The rule breaker's quiet run takes them, scoring those whose verdicts matter.
            const bool illFormedQuiet = IllFormedQuiet();
            const char32_t* const from = p;
            const char32_t open = previous;
            p = rules_->TakeQuietRunAmidPhrases(p, end, previous, previousInfo, place,
                                                phrases_->StartRun(previous, p), illFormedQuiet);
            phrases_->EndRun(p);
            CountIllFormedTaken(illFormedQuiet, open, from, p);
            if (p == end) break;
        }
        SingleStep step(p, end, anyLineEnd, table, place);
        if (!step.Ahead()) break;
        const InputPlace at = step.Take(previous);
        if (previous == kInvalid) NoteIfInvalid(previous, at);
        phrases_->TakeSingle(previous, previousInfo, at, sink);
        while (step.PassLineEnd()) TakePhrasedLineEnd();
        p = step.Open(previous, previousInfo);
    }
    if (p == start) return p;
    ResumeAfterSingles(place, previous, previousInfo);
    return p;
}

// Marking, at the start of a line (the open character): each line of singles that
// ends before `end`, and is followed by one, goes through the line marker whole.
const char32_t* TextPipeline::MarkWholeLines(const char32_t* p, const char32_t* end, char32_t& open,
                                             CharInfo& openInfo, InputPlace& place)
{
    const CharInfo* const table = BmpCharTable();
    const bool anyLineEnd = settings_.options.anyLineEnd;
    while (open < 0x10000 && !IsLineEndPoint(open)) {
        const char32_t* const limit = p + std::min<std::size_t>(end - p, LineMarker::kMaxLine - 1);
        const char32_t* q = p;
        while (q < limit && *q < 0x10000 && table[*q].simple()) ++q;
        const char32_t* const next = q < end ? LineEndsBeforeASingle(q, end, anyLineEnd, table) : q;
        if (next == q) break;
        const auto n = static_cast<std::size_t>(q - p);
        lineMarker_->Write(open, p, n, place, encoder_);
        place.Skip(n + 1);
        for (const char32_t* e = q; e < next; e += LineEndAt(e, end, anyLineEnd)) {
            encoder_.LineEnd();
            place.NewLines(1);
        }
        open = *next;
        openInfo = table[open];
        p = next + 1;
    }
    return p;
}

void TextPipeline::EmitPhrased(const PhraseFinder::Item& item, bool begins, int lineEnds)
{
    if (aozora_ && !item.single) {  // single: taken by a fast path, past the reader
        aozoraOut_.EmitPhrased(item.cluster, begins, lineEnds);
        return;
    }
    if (!markOnly_) {
        if (item.single)
            rules_->TakeSinglePhrased(item.cp, item.info, item.at, begins);
        else
            rules_->TakePhrased(item.cluster, begins);
    } else {
        if (begins)
            for (const char b : separator_) encoder_.Byte(b);
        if (item.single)
            encoder_.Single(item.cp, item.info, item.at);
        else
            encoder_.Character(item.cluster);
    }
    for (int i = 0; i < lineEnds; ++i) PhrasedLineEnd();
}

void TextPipeline::PhrasedLineEnd()
{
    if (markOnly_)
        encoder_.LineEnd();
    else
        rules_->TakeLineEnd();
}

char* TextPipeline::Feed(const unsigned char* data, std::size_t n, char* out)
{
    StartOutput(out);
    char* const decoded = reinterpret_cast<char*>(decoded_.get());
    while (n > 0) {
        const std::size_t take = std::min(n, kChunk);
        TakeDecoded(decoded, decode_.Feed(data, take, decoded));
        data += take;
        n -= take;
    }
    return EndOutput();
}

char* TextPipeline::Finish(char* out)
{
    StartOutput(out);
    char* const decoded = reinterpret_cast<char*>(decoded_.get());
    TakeDecoded(decoded, decode_.Finish(decoded));
    FinishBreaking();
    return encoder_.cursor();
}

char* TextPipeline::BreakingStage::Feed(const unsigned char* data, std::size_t n, char* out)
{
    pipeline_.StartOutput(out);
    pipeline_.TakeDecoded(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data + n));
    return pipeline_.EndOutput();
}

char* TextPipeline::BreakingStage::Finish(char* out)
{
    pipeline_.StartOutput(out);
    pipeline_.FinishBreaking();
    return pipeline_.encoder_.cursor();
}

// What the decoding stage wrote: whole code points, at a block's aligned start, and
// their phrase marks after them where it marks them.
void TextPipeline::TakeDecoded(const char* data, const char* end)
{
    const auto* const points = reinterpret_cast<const char32_t*>(data);
    const auto bytes = static_cast<std::size_t>(end - data);
    if (!decode_.MarksPhrases()) return Segment(points, points + bytes / sizeof(char32_t));
    const std::size_t n = bytes / (sizeof(char32_t) + 1);
    marks_ = MarksAhead{points, reinterpret_cast<const std::uint8_t*>(points + n)};
    Segment(points, points + n);
}

void TextPipeline::StartOutput(char* out)
{
    encoder_.Start(out);
    if (rules_) rules_->Attach();
}

char* TextPipeline::EndOutput()
{
    if (rules_) rules_->Detach();
    return encoder_.cursor();
}

// The code points have all come: the last character is whole, and the breaker ends.
void TextPipeline::FinishBreaking()
{
    if (open_.length > 0) Complete();
    if (aozora_) aozora_->Finish();
    if (phrases_) {
        PhraseSink sink = Phrased();
        phrases_->EndText(sink);
    }
    if (markOnly_) return;
    if (rules_)
        rules_->Finish();
    else
        EndText(breaker_, [this] { encoder_.Byte('\t'); });
}

void TextPipeline::Segment(const char32_t* p, const char32_t* end)
{
    if (!started_ && p < end) {
        started_ = true;
        if (decode_.encoding() == InputEncoding::Utf8 && *p == 0xFEFF) ++p;  // the byte-order mark
    }
    AozoraAhead ahead;
    while (p < end) {
        if (settings_.fastPaths && OpenIsSingle(*p)) {
            if (aozora_)
                p = AozoraSingles(p, end, ahead);
            else
                p = phrases_ ? PhrasedSingles(p, end) : rules_ ? RuledSingles(p, end) : Singles(p, end);
            if (p == end) break;
        }
        if (settings_.fastPaths && open_.length > 0 && IsLineEndPoint(previous_)) {
            p = LineEndRun(p, end);
            if (p == end) break;
        }
        const char32_t cp = *p++;
        const CharInfo info = LookUpChar(cp);
        if (open_.length == kMaxClusterLength) {
            Complete();
            segmenter_.Reset();
        } else if (open_.length > 0 && segmenter_.BreaksBefore(previous_, previousInfo_, cp, info)) {
            Complete();
        }
        if (open_.length == 0) openBegins_ = marks_ && marks_->At(p - 1);
        open_.cps[open_.length++] = cp;
        previous_ = cp;
        previousInfo_ = info;
    }
}

// The open character is a line end, or its CR: it and those after it are each a
// character of their own, told apart without the segmenter. The last stays open,
// and the segmenter starts afresh after it, as after any line end.
const char32_t* TextPipeline::LineEndRun(const char32_t* p, const char32_t* end)
{
    const CharInfo* const table = BmpCharTable();
    for (; p < end && IsLineEndPoint(*p); ++p) {
        if (open_.length == 1 && IsCrLf(previous_, *p)) {
            open_.cps[open_.length++] = *p;
        } else {
            Complete();
            open_.cps[open_.length++] = *p;
            openBegins_ = marks_ && marks_->At(p);
        }
        previous_ = *p;
        previousInfo_ = table[*p];
    }
    segmenter_.Reset();
    return p;
}

// With Aozora notation, characters of one code point: past its reader by the fast
// paths where they may go so, through it one at a time elsewhere.
const char32_t* TextPipeline::AozoraSingles(const char32_t* p, const char32_t* end, AozoraAhead& ahead)
{
    for (;;) {
        const char32_t* const from = p;
        const char32_t* const stop = AozoraQuietEnd(p, end, previous_, ahead);
        if (stop != p) p = phrases_ ? PhrasedSingles(p, stop) : RuledSingles(p, stop);
        if (p == end || open_.length != 1 || !previousInfo_.simple()) return p;
        p = ReadSingles(p, end, ahead);
        if (p == from) return p;
    }
}

// Characters of one code point through the Aozora reader, as far as the fast paths
// may not take them.
const char32_t* TextPipeline::ReadSingles(const char32_t* p, const char32_t* end, AozoraAhead& ahead)
{
    const CharInfo* const table = BmpCharTable();
    InputPlace place = place_;
    char32_t previous = previous_;
    CharInfo previousInfo = previousInfo_;
    const char32_t* const start = p;
    // While the reader waits for the end of notation, nothing may go past it.
    while (p < end && (!aozora_->Idle() || AozoraQuietEnd(p, end, previous, ahead) == p)) {
        if (const char32_t* const after = aozora_->TakeWhole(p, end, previous, previousInfo, place, table);
            after != p) {
            p = after;  // the fast paths may take the open character after it
            continue;
        }
        p = aozora_->WaitInside(p, end, previous, previousInfo, place, table);
        if (p == end) break;
        const char32_t cp = *p;
        const CharInfo info = cp < 0x10000 ? table[cp] : LookUpChar(cp);
        if (!info.simple()) break;
        const InputPlace at = place.Take();
        NoteIfInvalid(previous, at);
        aozora_->TakeSingle(previous, previousInfo, at);
        previous = cp;
        previousInfo = info;
        ++p;
    }
    if (p != start) ResumeAfterSingles(place, previous, previousInfo);
    return p;
}

// With Aozora notation, the fast paths take characters past its reader only while
// it is idle, and none of them (the open one, `previous`, included) can begin
// notation: up to the next that can, or the run of kanji before a 《 or ※. The last
// of them goes through the reader, which then knows the line.
const char32_t* TextPipeline::AozoraQuietEnd(const char32_t* p, const char32_t* end, char32_t previous,
                                             AozoraAhead& ahead) const
{
    if (!aozora_->Idle() || MayBeginAozora(previous)) return p;
    if (ahead.trigger == nullptr || ahead.trigger < p) {
        ahead.trigger = FindMayBeginAozora(p, end);
        // A reading's base, or a gaiji's, may be the kanji before it; those at the end
        // may be the base of one that the next code points bring. A kanji of several
        // code points (one with a variation selector) is such a kanji too: the run is
        // looked for past any code point that is not a character of one on its own,
        // but a CR or LF, which no base holds.
        // Found once for the trigger: the reader takes the run one code point after
        // another, asking again at each, and the run's start stays where it is.
        const char32_t* q = ahead.trigger;
        if (q == end || *q == U'《' || *q == U'※')
            while (q > p && (IsAozoraKanji(q[-1]) || (!LookUpChar(q[-1]).simple() && !IsLineEndPoint(q[-1])))) --q;
        ahead.quietEnd = q;
    }
    return std::max(p, ahead.quietEnd);
}

namespace {

// Writes "?" for a character the code page cannot hold, and notes it. Kept out of
// line: the loop below must not take the address of its locals.
[[gnu::noinline]] char* WriteUnwritable(char* out, TextReport& report, InputPlace at, char32_t cp)
{
    report.NoteUnwritable(at.line, at.column, &cp, 1);
    return WriteCp932OrQuestionMark(out, kNoCode);
}

}  // namespace

// Singles' hold on the pipeline: the breaker, the output cursor, the place in the
// input and the open character, in members that stay in registers while the run
// stores output bytes (which could alias any member of the pipeline). Every method
// is inlined and the run's address never escapes; Store is the one way back.
class TextPipeline::SinglesRun {
public:
    explicit SinglesRun(TextPipeline& pipeline)
        : previous(pipeline.previous_),
          previousInfo(pipeline.previousInfo_),
          place(pipeline.place_),
          pipeline_(pipeline),
          table_(BmpCharTable()),
          wrap_(pipeline.settings_.wrap),
          utf8Out_(pipeline.settings_.options.output == OutputEncoding::Utf8),
          crlf_(pipeline.settings_.options.newline == Newline::CrLf),
          b_(pipeline.breaker_),
          out_(pipeline.encoder_.cursor())
    {
    }
    SinglesRun(const SinglesRun&) = delete;
    SinglesRun& operator=(const SinglesRun&) = delete;

    char32_t previous;  // the open character
    CharInfo previousInfo;
    InputPlace place;  // where it stands

    [[gnu::always_inline]] void Store()
    {
        pipeline_.breaker_ = b_;
        pipeline_.encoder_.Start(out_);
        pipeline_.ResumeAfterSingles(place, previous, previousInfo);
    }
    // `previous` and the printable ASCII at p, as far as no break comes: all of them
    // but the last are whole characters that only need copying. The run is copied as
    // it is found, its last one too: that byte is kept only once the character is
    // whole, and is within the room a Feed has. Returns where the run ends (p if none).
    [[gnu::always_inline]] const char32_t* TakeAsciiRun(const char32_t* p, const char32_t* end)
    {
        if (!IsPrintableAscii(previous) || b_.heldBreaks != 0) return p;
        const std::size_t most = std::min<std::size_t>(QuietNarrowRoom(b_.line, wrap_), end - p);
        const std::size_t run = CopyPrintableAscii(p, most, out_ + 1);
        if (run == 0) return p;
        *out_ = static_cast<char>(previous);
        out_ += run;
        TakeQuietNarrow(b_.line, static_cast<std::uint32_t>(run));
        b_.heldTab = false;
        place.Skip(run);
        previous = p[run - 1];
        previousInfo = table_[previous];
        return p + run;
    }
    // `previous`, at `at`, is whole: the next code point shows a break before it.
    [[gnu::always_inline]] void TakePrevious(const InputPlace& at)
    {
        const char32_t done = previous;
        const CharInfo doneInfo = previousInfo;
        if (done == kInvalid) pipeline_.NoteIfInvalid(done, at);
        if (doneInfo.width == 2 && done != 0x3002 && b_.heldBreaks == 0 &&
            (utf8Out_ || doneInfo.code != kNoCode) && TakeQuietWide(b_.line, wrap_)) {
            out_ = utf8Out_ ? WriteUtf8(out_, done) : cp932::WriteCode(out_, doneInfo.code);
            b_.heldTab = false;
            return;
        }
        BreakAt(b_, CharFacts{CharKind::Text, doneInfo.width, done == 0x3002}, wrap_,
                [&] { WriteCharacter(done, doneInfo, at); }, [this] { WriteLineEnd(); });
    }
    [[gnu::always_inline]] void TakeLineEnd()
    {
        BreakAt(b_, CharFacts{CharKind::LineEnd, 1, false}, wrap_, [this] { WriteLineEnd(); },
                [this] { WriteLineEnd(); });
    }

private:
    [[gnu::always_inline]] void WriteCharacter(char32_t done, const CharInfo& info, const InputPlace& at)
    {
        if (done < 0x80)
            *out_++ = static_cast<char>(done);
        else if (utf8Out_)
            out_ = WriteUtf8(out_, done);
        else if (info.code != kNoCode && done != kInvalid)
            out_ = cp932::WriteCode(out_, info.code);
        else
            out_ = WriteUnwritable(out_, pipeline_.report_, at, done);
    }
    [[gnu::always_inline]] void WriteLineEnd() { out_ = text::WriteLineEnd(out_, crlf_); }

    TextPipeline& pipeline_;
    const CharInfo* const table_;
    const WrapSettings wrap_;
    const bool utf8Out_;
    const bool crlf_;
    BreakerState b_;
    char* out_;
};

// The text's common case: characters of one "Other" code point each, one after the
// other, each whole as soon as the next one comes. Returns where such characters end.
const char32_t* TextPipeline::Singles(const char32_t* p, const char32_t* end)
{
    const CharInfo* const table = BmpCharTable();
    const bool anyLineEnd = settings_.options.anyLineEnd;
    SinglesRun run(*this);
    const char32_t* const start = p;
    while (p < end) {
        const char32_t* const afterAscii = run.TakeAsciiRun(p, end);
        if (afterAscii != p) {
            p = afterAscii;
            continue;
        }
        SingleStep step(p, end, anyLineEnd, table, run.place);
        if (!step.Ahead()) break;
        run.TakePrevious(step.Take(run.previous));
        while (step.PassLineEnd()) run.TakeLineEnd();
        p = step.Open(run.previous, run.previousInfo);
    }
    if (p != start) run.Store();
    return p;
}

// Singles for the line-breaking rules: each character goes to the rule breaker.
const char32_t* TextPipeline::RuledSingles(const char32_t* p, const char32_t* end)
{
    const CharInfo* const table = BmpCharTable();
    const bool anyLineEnd = settings_.options.anyLineEnd;
    RuleBreaker& rules = *rules_;
    InputPlace place = place_;
    char32_t previous = previous_;
    CharInfo previousInfo = previousInfo_;
    bool previousBegins = openBegins_;
    const MarksAhead* const marks = marks_ ? &*marks_ : nullptr;
    const char32_t* const start = p;
    while (p < end) {
        const bool illFormedQuiet = IllFormedQuiet();
        const char32_t* const from = p;
        const char32_t open = previous;
        p = rules.TakeQuietRun(p, end, previous, previousInfo, place, marks, previousBegins, illFormedQuiet);
        CountIllFormedTaken(illFormedQuiet, open, from, p);
        if (p == end) break;
        SingleStep step(p, end, anyLineEnd, table, place);
        if (!step.Ahead()) break;
        if (previous == kInvalid) NoteIfInvalid(previous, place);
        rules.TakeSinglePhrased(previous, previousInfo, step.Take(previous), previousBegins);
        while (step.PassLineEnd()) rules.TakeLineEnd();
        p = step.Open(previous, previousInfo);
        previousBegins = marks && marks->At(p - 1);
    }
    if (p == start) return p;
    ResumeAfterSingles(place, previous, previousInfo);
    openBegins_ = previousBegins;
    return p;
}

// Once the first ill-formed piece has its place in the report, the quiet runs take
// the others, and they are counted here (code page 932 input reports none).
bool TextPipeline::IllFormedQuiet() const
{
    return decode_.encoding() == InputEncoding::Cp932 || report_.invalid > 0;
}

// A quiet run that may take ill-formed pieces went from `from` to `to`: those it took
// are counted, `open`, the open one before it, and those from `from` on but the
// last, the open one after it.
void TextPipeline::CountIllFormedTaken(bool illFormedQuiet, char32_t open, const char32_t* from, const char32_t* to)
{
    if (!illFormedQuiet || to == from || decode_.encoding() == InputEncoding::Cp932) return;
    report_.invalid += static_cast<std::uint64_t>(std::count(from, to - 1, kInvalid)) + (open == kInvalid ? 1 : 0);
}

// Whether the open character, with `next` after it, is a character of one code point
// that the loops over such characters take (see SingleStep).
bool TextPipeline::OpenIsSingle(char32_t next) const
{
    return open_.length == 1 &&
           (previousInfo_.simple() || IsCharacterLineEnd(previous_, next, settings_.options.anyLineEnd));
}

// After a run of single code points, the last one is the open character again and
// the segmenter starts afresh from it.
void TextPipeline::ResumeAfterSingles(const InputPlace& place, char32_t last, const CharInfo& lastInfo)
{
    place_ = place;
    previous_ = last;
    previousInfo_ = lastInfo;
    open_.cps[0] = last;
    open_.length = 1;
    segmenter_.Reset();
}

// The open character is one code point of the grapheme class "Other" (never a line
// end or a TAB): taken without classifying it.
void TextPipeline::CompleteSingle(char32_t cp, const CharInfo& info)
{
    const InputPlace at = place_.Take();
    NoteIfInvalid(cp, at);
    if (phrases_) {
        PhraseSink sink = Phrased();
        phrases_->TakeSingle(cp, info, at, sink);
    } else if (rules_)
        rules_->TakeSinglePhrased(cp, info, at, openBegins_);
    else
        BreakAt(breaker_, CharFacts{CharKind::Text, info.width, cp == 0x3002}, settings_.wrap,
                [&] { encoder_.Single(cp, info, at); }, [this] { encoder_.LineEnd(); });
    open_.length = 0;
}

// The open character is whole: classify it, note where it stands, and break.
void TextPipeline::Complete()
{
    Cluster& c = open_;
    if (settings_.fastPaths && c.length == 1 && previousInfo_.simple() && !aozora_) {
        CompleteSingle(c.cps[0], previousInfo_);
        return;
    }
    c.place = place_;
    if (c.cps[0] == '\r' || c.cps[0] == '\n')
        place_.NewLines(1);
    else
        place_.Skip(1);
    Classify(c, settings_.options.anyLineEnd, settings_.options.output == OutputEncoding::Utf8);
    for (int i = 0; i < c.length; ++i) NoteIfInvalid(c.cps[i], c.place);

    if (aozora_ && c.kind == CharKind::LineEnd)
        aozora_->TakeLineEnd(c);
    else if (aozora_)
        aozora_->Take(c);
    else if (phrases_)
        TakePhrased(c);
    else if (rules_)
        rules_->TakePhrased(c, openBegins_);
    else
        BreakAt(breaker_, CharFacts{c.kind, c.width, c.fullStop}, settings_.wrap, [&] { encoder_.Character(c); },
                [this] { encoder_.LineEnd(); });
    c.length = 0;
}

// Code page 932 input has no ill-formed pieces to report: there a sequence without
// a mapping is kInvalid too, but no error of the input.
void TextPipeline::NoteIfInvalid(char32_t cp, const InputPlace& at)
{
    if (cp == kInvalid && decode_.encoding() != InputEncoding::Cp932) report_.NoteInvalid(at.line, at.column);
}

}  // namespace tolvern::text
