// The one loop of every pass over a stream file: read a block, hand it through a
// chain of stages, write what comes out of the last; at the end of the input, finish
// each stage in turn. The engine's WrapStream, the UTF-8 pre-pass and the filter of
// tolvern-cli are all this loop with different stages.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>

namespace tolvern {

// One step of a pass: bytes in, bytes out, with whatever state it keeps between
// blocks, so that the output never depends on where the blocks end.
class BlockStage {
public:
    virtual ~BlockStage() = default;
    // The most bytes one Feed of n bytes writes. Finish writes at most MaxOutput(0).
    virtual std::size_t MaxOutput(std::size_t n) const = 0;
    // Consumes n bytes; writes at `out` and returns the end of what it wrote.
    virtual char* Feed(const unsigned char* in, std::size_t n, char* out) = 0;
    // Ends the input: writes what the stage still holds.
    virtual char* Finish(char* out) = 0;
    // True while Feed would copy its input unchanged (a stage that only looks at the
    // bytes): the pipeline then calls Watch with them instead of Feed and hands the
    // same bytes on, without the copy.
    virtual bool PassesThrough() const { return false; }
    virtual void Watch(const unsigned char* /*in*/, std::size_t /*n*/) {}
    // True for a stage that only watches and may also see its bytes a block at a
    // time, each with its place in what the stage is fed, in any order and from
    // several threads at once (a copy written by place): right after a split stage,
    // the threads that make the blocks then call WatchAt, and Watch is not called.
    virtual bool WatchesByPlace() const { return false; }
    virtual void WatchAt(const unsigned char* /*in*/, std::size_t /*n*/, std::uint64_t /*place*/) {}
};

// A stage whose work a pass may share out among threads. Cut where Cut says, the
// bytes of a text form blocks that each go to a BlockWork of the stage of their own,
// all at the same time; the stage then takes in what each found, in the order of the
// blocks. Together they give what Feed and Finish give for the whole text.
class SplitStage : public BlockStage {
public:
    class BlockWork {
    public:
        virtual ~BlockWork() = default;
        // Works on one whole block, which starts and ends at a cut (or the text's
        // ends), writing at most MaxOutput(n) bytes.
        virtual char* Feed(const unsigned char* in, std::size_t n, char* out) = 0;
    };

    // Where data[0, n) may be cut: the length of the block that may end there, the
    // rest waiting for the bytes after it. Leaves at most kMaxCarry bytes.
    virtual std::size_t Cut(const unsigned char* data, std::size_t n) const = 0;
    virtual std::unique_ptr<BlockWork> NewBlockWork() = 0;
    // Takes in what `work` found in the block it last worked on, one block after the
    // other in the order of the text. Finish is not called after the blocks' work.
    virtual void TakeIn(const BlockWork& work) = 0;

    static constexpr std::size_t kMaxCarry = 8;
};

enum class StreamStatus { Ok, ReadError, WriteError };

// How a pass ended: what failed, and the system's error number for it.
struct StreamResult {
    StreamStatus status = StreamStatus::Ok;
    int systemError = 0;
    bool ok() const { return status == StreamStatus::Ok; }
};

// Every pass reads blocks of this size.
constexpr std::size_t kStreamBlockSize = 256 * 1024;

// Reads `in` to its end through `stages` (first to last) into `out`. A read error
// ends the input as its end would (the stages are finished and what they hold is
// written) and is then reported. The first failed write stops the pass. `out` is not
// flushed: the caller checks flush and close.
//
// Reading, the stages and writing overlap: a thread of the pass reads the next
// blocks (or several, with a split stage: PipelineOptions) while the calling thread
// runs the stages over one, and another thread writes the blocks before it, a few
// blocks in flight at most. Neither `in` nor `out`
// may be used elsewhere while the pass runs. A pass stopped by a failed write waits
// for a read under way to return. The pass's threads leave the signals that others
// send to the program's other threads.
StreamResult RunBlockPipeline(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages);

// Below this many bytes of input a pass starts no thread (PipelineOptions). Measured
// on two shared cores: one thread took half the time up to 2 MB, and still less at
// 8 MB; at 32 MB the two were even.
constexpr std::size_t kThreadsFrom = 8 << 20;

// True when `f` is a file on disk with fewer than `limit` bytes left to read: a pass
// over it starts no thread (with the default limit).
bool SmallFile(std::FILE* f, std::size_t limit = kThreadsFrom);
// The same for a file just opened, from what fstat said of it (or the fields of
// stat a system's file layer gives).
template <typename Status>
bool SmallFile(const Status& opened, std::size_t limit = kThreadsFrom)
{
    return S_ISREG(opened.st_mode) && (opened.st_size < 0 || static_cast<std::uint64_t>(opened.st_size) < limit);
}

// What a caller may ask of a pass beyond its output.
struct PipelineOptions {
    // When `out` is a file on disk, hand its pages to the disk while the pass runs,
    // for a caller that syncs the file once it is complete: the sync then waits for
    // the last stretch only.
    bool startWriteBack = false;
    // The first this many stages run on the reading thread, the rest on the calling
    // one, so that two stages that both take time share the work of a pass. The
    // reading thread then reads half a block at a time, so that what those stages
    // make of it stays small.
    std::size_t stagesOnReader = 0;
    // When the last stage on the reading thread is a SplitStage, this many threads
    // share the reading thread's work: they read in turn, nearly whole blocks, each
    // running the stages before the split one and then the split stage's work over
    // the block it read. With 0, the stage runs as any other.
    std::size_t splitThreads = 0;
    // A file on disk with fewer bytes left than this is read on the calling thread
    // alone: for a small input, starting and joining the threads costs more than
    // they gain.
    std::size_t threadsFrom = kThreadsFrom;
};
StreamResult RunBlockPipeline(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages,
                              const PipelineOptions& options);

// The cores this process may run on, as taskset or a container set them (not all
// the machine has); at least 1.
unsigned UsableCores();

// The same pass on the calling thread alone, one step after the other. The threaded
// pass falls back to it when the system cannot start a thread.
StreamResult RunBlockPipelineInTurn(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages);

}  // namespace tolvern
