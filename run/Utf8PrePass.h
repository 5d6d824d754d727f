// The UTF-8 pre-pass: a UTF-8 input, with or without its byte-order mark, becomes
// code page 932 text that the re-wrapping engine can read.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/BlockPipeline.h"
#include "codepage/Utf8To932.h"

namespace tolvern {

// The plain conversion of one text through UTF-16 with the code-page calls, taking
// the text by its length: a zero byte passes through as 0x00. Texts of 2^30 bytes or
// more throw std::length_error (the calls count in int).
std::string Utf8ToAnsi(std::string_view text);

// Drops the UTF-8 byte-order mark when the text starts with it, and passes
// everything else. It holds at most the first three bytes until it knows; nothing is
// read twice, so the input may be a pipe.
class ByteOrderMarkStage final : public BlockStage {
public:
    std::size_t MaxOutput(std::size_t n) const override { return n + 3; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override;
    char* Finish(char* out) override;
    bool PassesThrough() const override { return decided_; }

private:
    unsigned char probe_[3] = {};
    std::size_t probed_ = 0;
    bool decided_ = false;
};

// The fast UTF-8 to 932 converter as a stage; with `losses`, told of what it writes
// as "?". Its work may be shared out: each block is converted apart, and the stage
// tells `losses` of what was lost there at its places in the text.
class Utf8To932Stage final : public SplitStage {
public:
    explicit Utf8To932Stage(Utf8To932Losses* losses = nullptr) : converter_(losses), losses_(losses) {}
    std::size_t MaxOutput(std::size_t n) const override { return Utf8To932Converter::MaxOutput(n); }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override { return converter_.Feed(in, n, out); }
    char* Finish(char* out) override { return converter_.Finish(out); }

    std::size_t Cut(const unsigned char* data, std::size_t n) const override { return Utf8To932Converter::Cut(data, n); }
    std::unique_ptr<BlockWork> NewBlockWork() override;
    void TakeIn(const BlockWork& work) override;

private:
    static_assert(Utf8To932Converter::kMostLeftByCut <= kMaxCarry);
    Utf8To932Converter converter_;
    Utf8To932Losses* losses_;
    Utf8To932Converter::Place next_;  // where the next block taken in begins
};

// The input is read and converted in blocks of this size; the output of a text does
// not depend on where its blocks end.
constexpr std::size_t kPrePassBlockSize = kStreamBlockSize;

// Skips a byte-order mark at the start of `in` and writes the rest converted to `out`,
// then flushes `out`. Reports a read or write error with its cause.
StreamResult ConvertUtf8Stream(std::FILE* in, std::FILE* out);

enum class PrePassResult { Ok, InputOpenFailed, TempOpenFailed, ReadError, WriteError };

struct PrePassOutcome {
    PrePassResult result = PrePassResult::Ok;
    int systemError = 0;  // errno of the call that failed
};

// Converts the dropped file into a new file at `tempPath`, created exclusively (never
// through an existing file or link) and readable by its owner only. After
// InputOpenFailed and TempOpenFailed nothing was created; after any other result the
// file at `tempPath` exists and the caller deletes it.
PrePassOutcome ConvertUtf8FileToAnsi(const std::string& droppedPath, const std::string& tempPath);

}  // namespace tolvern
