// Where phrases begin, found ahead of the line breaker as the text is decoded: a mark
// for each code point, 1 where a phrase begins at it in the text that phrases are
// found on. That text is the input without its line ends: one joins the lines around
// it; two in a row, or one that is kept, end the text, and the next line begins a new
// one. (A character's mark is that of its first code point.) A code point's mark is
// known once the two code points of the text after it have come, or the text has
// ended, so the last few of a block wait for the next one. A long block is marked in
// parts at once, each from the three code points before it, by the calling thread and
// helper threads of the marker's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "text/PhraseSegmenter.h"

namespace tolvern::text {

class PhraseMarker {
public:
    // `anyLineEnd`: a lone CR or LF is a line end, as CR LF is (else a code point of the
    // text); `keepLineEnds`: every line end ends the text.
    // A block of `splitFrom` code points or more is marked in `parts` parts at once
    // (kMaxParts at most), by the calling thread and helpers of the marker's.
    PhraseMarker(const PhraseModel& model, bool anyLineEnd, bool keepLineEnds, std::size_t parts = DefaultParts(),
                 std::size_t splitFrom = kSplitFrom);
    ~PhraseMarker();
    PhraseMarker(const PhraseMarker&) = delete;
    PhraseMarker& operator=(const PhraseMarker&) = delete;
    static constexpr std::size_t kSplitFrom = 16 * 1024;
    static constexpr std::size_t kMaxParts = 4;
    // As many parts as the machine's cores can mark at once beside the pass's threads.
    static std::size_t DefaultParts();
    // The same where three parts at least can go at once, else 0: with fewer, marking
    // the text ahead is no faster than finding phrase starts as the breaker goes.
    static std::size_t PartsWorthMarking()
    {
        const std::size_t parts = DefaultParts();
        return parts >= 3 ? parts : 0;
    }

    // A mark: a type of its own, not a character type, so that a store of one cannot
    // change what the marking loop holds in registers.
    enum class Mark : std::uint8_t { Joins = 0, Begins = 1 };
    // The most code points that wait for the next block.
    static constexpr std::size_t kMaxWaiting = 8;

    // Writes the code points that wait at `out`, the first of the next block; returns
    // where the ones decoded after them go.
    char32_t* Resume(char32_t* out);
    // Marks the code points [points, end), those Resume wrote first among them, with
    // the text going on after them unless `ends`: writes at `marks` the marks of the
    // first k of them, whose marks are known, and keeps the rest waiting. Returns k.
    // `skipsByteOrderMark`: a U+FEFF first in the input is no part of the text.
    std::size_t MarkPoints(const char32_t* points, const char32_t* end, Mark* marks, bool ends,
                           bool skipsByteOrderMark);

private:
    static constexpr std::size_t kRing = 8;  // the text's last code points, by their index in it
    static constexpr std::size_t kMask = kRing - 1;

    // The text as far as it has come: how many code points, and the last of them
    // with their ids (each twice, so that any six in a row lie side by side) and
    // their places in the block.
    struct Text {
        std::size_t count = 0;
        std::size_t unknown = 0;  // how many of the last the model does not know, in a row
        char32_t cps[kRing] = {};
        PhraseModel::Id ids[2 * kRing] = {};
        std::size_t places[kRing] = {};
        // Takes the next code point of the text, of model id `id`, at `place`.
        void Take(char32_t cp, PhraseModel::Id id, std::size_t place)
        {
            const std::size_t j = count++ & kMask;
            cps[j] = cp;
            ids[j] = ids[j + kRing] = id;
            places[j] = place;
            unknown = id == 0 ? unknown + 1 : 0;
        }
    };
    // The text as far as a scan has taken it, and the line ends since its last code point.
    struct Scan {
        Text text;
        int lineEndRun = 0;
    };
    class Helper;
    std::size_t ScanRange(PhraseSegmenter& edges, Scan& scan, const char32_t* points, std::size_t q,
                          std::size_t stop, std::size_t n, Mark* marks, bool ends) const;
    std::size_t Cut(const char32_t* points, std::size_t q, std::size_t n, std::size_t* cuts) const;
    Scan ScanAt(const char32_t* points, std::size_t from) const;
    void StartHelpers();
    Mark GapAt(PhraseSegmenter& edges, const Text& text, std::size_t i) const;
    std::size_t PassUnknownAscii(Text& text, const char32_t* points, std::size_t q, std::size_t n, Mark* marks) const;
    Mark EdgeGap(PhraseSegmenter& edges, const Text& text, std::size_t i) const;
    void EndText(PhraseSegmenter& edges, Text& text, Mark* marks) const;

    const PhraseModel& model_;
    PhraseSegmenter segmenter_;  // for the gaps at a text's edges
    bool unknownJoin_;  // a gap among six code points the model does not know joins
    bool unknownAscii_[0x80] = {};  // printable ASCII the model does not know
    bool anyLineEnd_;
    bool keepLineEnds_;
    bool started_ = false;     // the input's first code point has come
    int lineEndRun_ = 0;       // line ends since the text's last code point
    Text text_;
    // The code points that wait, and how many of them were marked already (all but a
    // CR at a block's end, which may begin CR LF), with their marks so far.
    char32_t waiting_[kMaxWaiting] = {};
    Mark waitingMarks_[kMaxWaiting] = {};
    std::size_t waitingCount_ = 0;
    std::size_t waitingMarked_ = 0;
    std::size_t resumed_ = 0;  // Resume wrote this many; MarkPoints takes them as marked so far
    std::size_t parts_;
    std::size_t splitFrom_;
    std::vector<std::unique_ptr<Helper>> helpers_;  // once a block was long enough
};

}  // namespace tolvern::text
