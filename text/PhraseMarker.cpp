#include "text/PhraseMarker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/BlockPipeline.h"
#include "text/LineEnds.h"

namespace tolvern::text {

// Marks a part of a long block while the marker's own thread marks the first. The
// two hand a part over with a word that each spins on for a while before it sleeps
// (yielding now and then, for a machine that is busy): a block's parts take tens of
// microseconds, less than a wake-up from sleep here.
class PhraseMarker::Helper {
public:
    explicit Helper(const PhraseMarker& marker) : marker_(marker), edges_(marker.model_), thread_([this] { Run(); }) {}
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper()
    {
        Set(kQuit);
        thread_.join();
    }
    // Marks [from, stop) of the block ending at n, the text ending with the block if
    // `ends` and stop is n.
    void Start(const char32_t* points, std::size_t from, std::size_t stop, std::size_t n, Mark* marks, bool ends)
    {
        job_ = Job{points, from, stop, n, marks, ends && stop == n};
        Set(kPending);
    }
    // Waits for the part's end: the text as it stands there, and where it stopped.
    Scan Wait(std::size_t& stop)
    {
        AwaitOtherThan(kPending);
        stop = stop_;
        const Scan scan = scan_;
        Set(kIdle);
        return scan;
    }

private:
    enum Phase : int { kIdle, kPending, kDone, kQuit };
    static constexpr int kSpins = 4096;  // some hundreds of microseconds
    struct Job {
        const char32_t* points;
        std::size_t from, stop, n;
        Mark* marks;
        bool ends;
    };
    int AwaitOtherThan(int phase)
    {
        for (int spins = 0; spins < kSpins; ++spins) {
            const int now = phase_.load(std::memory_order_acquire);
            if (now != phase) return now;
            if (spins % 16 == 15) {
                std::this_thread::yield();  // on a busy machine, to what has work
            } else {
#if defined(__SSE2__)
                _mm_pause();
#endif
            }
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return phase_.load(std::memory_order_acquire) != phase; });
        return phase_.load(std::memory_order_acquire);
    }
    // A change of phase, for a side that may sleep on it. (Sleeping on the atomic
    // itself, through its wait and notify, never woke on Windows' threads.)
    void Set(int phase)
    {
        {
            const std::lock_guard lock(mutex_);
            phase_.store(phase, std::memory_order_release);
        }
        changed_.notify_all();
    }
    // From kPending to kDone, unless the marker has meanwhile told the helper to quit.
    bool SetDone()
    {
        {
            const std::lock_guard lock(mutex_);
            int expected = kPending;
            if (!phase_.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel)) return false;
        }
        changed_.notify_all();
        return true;
    }
    void Run()
    {
        for (;;) {
            if (AwaitOtherThan(kIdle) == kQuit) return;
            const Job job = job_;
            Scan scan = marker_.ScanAt(job.points, job.from);
            stop_ = marker_.ScanRange(edges_, scan, job.points, job.from, job.stop, job.n, job.marks, job.ends);
            if (job.ends) marker_.EndText(edges_, scan.text, job.marks);
            scan_ = scan;
            if (!SetDone()) return;  // quit
            if (AwaitOtherThan(kDone) == kQuit) return;
        }
    }

    const PhraseMarker& marker_;
    PhraseSegmenter edges_;  // its own, for the gaps at a text's edges
    std::atomic<int> phase_{kIdle};
    std::mutex mutex_;  // held while the phase changes, so that a sleeper misses no change
    std::condition_variable changed_;
    Job job_{};
    Scan scan_;
    std::size_t stop_ = 0;
    std::thread thread_;  // last: it starts once the rest is there
};

// Long blocks are marked in parts at once where the machine has the cores.
std::size_t PhraseMarker::DefaultParts()
{
    const unsigned cores = UsableCores();
    return cores >= 8 ? 4 : cores >= 6 ? 3 : cores >= 4 ? 2 : 1;
}

// Helpers for all parts but the first; fewer where the system has no more threads.
void PhraseMarker::StartHelpers()
{
    try {
        while (helpers_.size() + 1 < parts_) helpers_.push_back(std::make_unique<Helper>(*this));
    } catch (const std::system_error&) {
        parts_ = helpers_.size() + 1;
    }
}

PhraseMarker::~PhraseMarker() = default;

PhraseMarker::PhraseMarker(const PhraseModel& model, bool anyLineEnd, bool keepLineEnds, std::size_t parts,
                           std::size_t splitFrom)
    : model_(model),
      segmenter_(model),
      unknownJoin_(segmenter_.UnknownGapsJoin()),
      anyLineEnd_(anyLineEnd),
      keepLineEnds_(keepLineEnds),
      parts_(std::min(parts, kMaxParts)),
      splitFrom_(splitFrom)
{
    for (char32_t c = 0x20; c < 0x7F; ++c) unknownAscii_[c] = model.IdOf(c) == 0;
}

char32_t* PhraseMarker::Resume(char32_t* out)
{
    for (std::size_t i = 0; i < waitingCount_; ++i) out[i] = waiting_[i];
    resumed_ = waitingCount_;
    return out + waitingCount_;
}

std::size_t PhraseMarker::MarkPoints(const char32_t* points, const char32_t* end, Mark* marks, bool ends,
                                     bool skipsByteOrderMark)
{
    const auto n = static_cast<std::size_t>(end - points);
    std::size_t q = 0;
    if (resumed_ > 0) {
        for (std::size_t i = 0; i < waitingMarked_; ++i) marks[i] = waitingMarks_[i];
        q = waitingMarked_;
        resumed_ = 0;
    }
    if (!started_ && q < n) {
        started_ = true;
        if (skipsByteOrderMark && points[q] == 0xFEFF) marks[q++] = Mark::Joins;
    }
    Scan scan{text_, lineEndRun_};
    std::size_t cuts[kMaxParts + 1];
    std::size_t parts = parts_ > 1 && n - q >= splitFrom_ ? Cut(points, q, n, cuts) : 1;
    if (parts > 1 && helpers_.size() + 1 < parts_) StartHelpers();
    parts = std::min(parts, helpers_.size() + 1);
    if (parts > 1) {
        // The first part here, the others on the helpers, each from the three code
        // points before it; then the last two gaps before each cut, which read two
        // code points after it, once the part after it is marked.
        cuts[parts] = n;
        for (std::size_t h = 1; h < parts; ++h) helpers_[h - 1]->Start(points, cuts[h], cuts[h + 1], n, marks, ends);
        ScanRange(segmenter_, scan, points, q, cuts[1], n, marks, false);
        for (std::size_t h = 1; h < parts; ++h) {
            Scan next = helpers_[h - 1]->Wait(q);
            const std::size_t cut = cuts[h];
            const Mark keep[2] = {marks[cut], marks[cut + 1]};
            ScanRange(segmenter_, scan, points, cut, cut + 2, n, marks, false);
            marks[cut] = keep[0];
            marks[cut + 1] = keep[1];
            scan = next;
        }
    } else {
        q = ScanRange(segmenter_, scan, points, q, n, n, marks, ends);
        if (ends) EndText(segmenter_, scan.text, marks);
    }
    Text& text = scan.text;

    // The first code point of the text whose mark is still to come, and all after it, wait.
    const std::size_t undecided = text.count >= 2 ? text.count - 2 : 0;
    const std::size_t k = text.count > 0 ? text.places[undecided & kMask] : q;
    for (std::size_t i = undecided; i < text.count; ++i) text.places[i & kMask] -= k;
    text_ = text;
    lineEndRun_ = scan.lineEndRun;
    waitingCount_ = n - k;
    waitingMarked_ = q - k;
    for (std::size_t i = 0; i < waitingCount_; ++i) waiting_[i] = points[k + i];
    for (std::size_t i = 0; i < waitingMarked_; ++i) waitingMarks_[i] = marks[k + i];
    return k;
}

// Marks from q up to `stop` (the block ending at n), the text as `scan` has it, in
// locals that the marks written do not touch. Returns where it stopped: at `stop`,
// or before a CR that ends the block.
std::size_t PhraseMarker::ScanRange(PhraseSegmenter& edges, Scan& scan, const char32_t* points, std::size_t q,
                                    std::size_t stop, std::size_t n, Mark* marks, bool ends) const
{
    Text text = scan.text;
    int lineEndRun = scan.lineEndRun;
    while (q < stop) {
        const char32_t cp = points[q];
        if (cp == U'\r' || cp == U'\n') [[unlikely]] {
            std::size_t length;
            if (cp == U'\r' && q + 1 == n) {  // CR LF may go on in the next block
                if (!ends) break;
                length = anyLineEnd_ ? 1 : 0;
            } else {
                length = LineEndAt(points + q, points + n, anyLineEnd_);
            }
            if (length > 0) {
                for (std::size_t k = 0; k < length; ++k) marks[q + k] = Mark::Joins;
                q += length;
                if (keepLineEnds_ || ++lineEndRun >= 2) EndText(edges, text, marks);
                continue;
            }
        }
        lineEndRun = 0;
        text.Take(cp, model_.IdOf(cp), q);
        marks[q] = Mark::Joins;
        if (text.unknown >= 6 && unknownJoin_) {  // much of a text in ASCII: no feature matches
            q = PassUnknownAscii(text, points, q + 1, stop, marks);
            continue;
        }
        if (text.count >= 3) {
            const std::size_t i = text.count - 3;
            marks[text.places[i & kMask]] = GapAt(edges, text, i);
        }
        ++q;
    }
    scan = Scan{text, lineEndRun};
    return q;
}

// Where a long block [q, n) may be cut into parts_ parts marked at once: places with
// three code points of the text before them and two after them, no line end among
// them. The first part, which the thread that decodes marks, is half as long as the
// others. Writes cuts[1 …] (cuts[0] is q) and returns how many parts they make.
std::size_t PhraseMarker::Cut(const char32_t* points, std::size_t q, std::size_t n, std::size_t* cuts) const
{
    cuts[0] = q;
    std::size_t parts = 1;
    const std::size_t halves = 2 * parts_ - 1;
    for (std::size_t part = 1; part < parts_; ++part) {
        const std::size_t from = std::max(cuts[parts - 1] + 8, q + (n - q) / halves * (2 * part - 1));
        for (std::size_t f = from; f + 2 < n && f < from + 4096; ++f) {
            bool plain = true;
            for (std::size_t k = f - 3; k <= f + 1; ++k) plain &= points[k] != U'\r' && points[k] != U'\n';
            if (plain) {
                cuts[parts++] = f;
                break;
            }
        }
    }
    return parts;
}

// The text as it stands at `from`, three code points of it before: as far as the gaps
// from there on read it.
PhraseMarker::Scan PhraseMarker::ScanAt(const char32_t* points, std::size_t from) const
{
    Scan scan;
    for (std::size_t k = from - 3; k < from; ++k) scan.text.Take(points[k], model_.IdOf(points[k]), k);
    return scan;
}

// Amid code points the model does not know, gaps join: those of the printable ASCII
// from q on that it does not know are passed, and the text holds the last of them.
// Returns where they end.
std::size_t PhraseMarker::PassUnknownAscii(Text& text, const char32_t* points, std::size_t q, std::size_t n,
                                           Mark* marks) const
{
    std::size_t r = q;
    while (r < n && points[r] < 0x80 && unknownAscii_[points[r]]) marks[r++] = Mark::Joins;
    const std::size_t held = std::min<std::size_t>(r - q, kRing);  // the last of them, which the text holds
    text.count += r - q - held;
    text.unknown += r - q - held;
    for (std::size_t s = r - held; s < r; ++s) text.Take(points[s], 0, s);
    return r;
}

// The gap before the text's code point i, the two after it come.
[[gnu::always_inline]] inline PhraseMarker::Mark PhraseMarker::GapAt(PhraseSegmenter& edges, const Text& text,
                                                                     std::size_t i) const
{
    if (i >= 3)
        return edges.GapAmong(&text.ids[(i - 3) & kMask]) == PhraseSegmenter::Verdict::Begins ? Mark::Begins
                                                                                              : Mark::Joins;
    return i == 0 ? Mark::Joins : EdgeGap(edges, text, i);
}

// A gap whose features the text's start or end cuts: scored as the segmenter scores
// the gaps of a text that begins (or ends) there.
PhraseMarker::Mark PhraseMarker::EdgeGap(PhraseSegmenter& edges, const Text& text, std::size_t i) const
{
    const std::size_t from = i >= 3 ? i - 3 : 0;
    const std::size_t to = std::min(text.count, i + 3);
    edges.Start();
    for (std::size_t j = from; j < to; ++j) edges.Add(text.cps[j & kMask]);
    return edges.VerdictAt(i - from) == PhraseSegmenter::Verdict::Begins ? Mark::Begins : Mark::Joins;
}

// The text ends: the marks of its last code points come now, and a new text begins.
void PhraseMarker::EndText(PhraseSegmenter& edges, Text& text, Mark* marks) const
{
    for (std::size_t i = text.count < 2 ? 0 : text.count - 2; i < text.count; ++i)
        marks[text.places[i & kMask]] = i == 0 ? Mark::Joins : EdgeGap(edges, text, i);
    text.count = 0;
    text.unknown = 0;
}

}  // namespace tolvern::text
