#include "BlockPipeline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "BlockRing.h"
#include "StreamSystem.h"

namespace tolvern {
namespace {

// Blocks in each hand-over: one being filled, one being used, one spare to even out
// the pace of the threads.
constexpr std::size_t kBlocksPerRing = 3;

// What the reading thread reads at a time when stages run on it; for a split stage,
// whose work runs elsewhere, a block but for room for the bytes a cut leaves and for
// what the stages give as they finish.
constexpr std::size_t kReadForStages = kStreamBlockSize / 2;
constexpr std::size_t kReadForSplit = kStreamBlockSize - 4096;

// The stages of a pass in order, with a buffer between each two.
class StageChain {
public:
    // Fed at most `blockSize` bytes at once.
    explicit StageChain(std::initializer_list<BlockStage*> stages, std::size_t blockSize = kStreamBlockSize)
        : stages_(stages)
    {
        // Each buffer holds what its stage makes of the most the stage before can give.
        std::size_t bound = blockSize;
        bounds_.push_back(bound);
        for (std::size_t k = 0; k < stages_.size(); ++k) {
            bound = stages_[k]->MaxOutput(bound);
            bounds_.push_back(bound);
            if (k + 1 < stages_.size()) buffers_.push_back(std::make_unique_for_overwrite<char[]>(bound));
        }
    }

    std::size_t size() const { return stages_.size(); }
    BlockStage& operator[](std::size_t k) const { return *stages_[k]; }
    // The most bytes the stages before stage k write for a block, or at their finish.
    std::size_t BoundBefore(std::size_t k) const { return bounds_[k]; }
    // The most bytes Feed of a block or Finish writes at `out`.
    std::size_t OutputBound() const { return bounds_.back(); }
    // The most bytes the stages before `last` give for n bytes fed to stage `first`.
    std::size_t BoundBefore(std::size_t last, std::size_t first, std::size_t n) const
    {
        for (std::size_t k = first; k < last; ++k) n = stages_[k]->MaxOutput(n);
        return n;
    }
    // The most bytes finishing each of the stages before `last` gives, all together.
    std::size_t FinishBoundBefore(std::size_t last) const
    {
        std::size_t sum = 0;
        for (std::size_t k = 0; k < last; ++k) sum += BoundBefore(last, k + 1, stages_[k]->MaxOutput(0));
        return sum;
    }

    // True when stages [first, last) would all hand their input on unchanged.
    bool PassesThrough(std::size_t first, std::size_t last) const
    {
        for (std::size_t k = first; k < last; ++k)
            if (!stages_[k]->PassesThrough()) return false;
        return true;
    }

    // Feeds n bytes to stage `first` and on through those before `last`, which writes
    // at `out`. Returns the bytes written there.
    std::size_t Feed(std::size_t first, std::size_t last, const char* data, std::size_t n, char* out)
    {
        if (first == last) {  // no stage: the bytes pass as they are
            if (data != out) std::memcpy(out, data, n);
            return n;
        }
        for (std::size_t k = first; k < last; ++k) {
            char* target = Target(k, last, out);
            if (stages_[k]->PassesThrough()) {
                // A stage that only watches sees the bytes; they go on as they are.
                stages_[k]->Watch(reinterpret_cast<const unsigned char*>(data), n);
                if (target == out && data != out) {  // the last stage: the bytes still have to reach `out`
                    std::memcpy(out, data, n);
                    data = out;
                }
                continue;
            }
            n = static_cast<std::size_t>(stages_[k]->Feed(reinterpret_cast<const unsigned char*>(data), n, target) -
                                         target);
            data = target;
        }
        return n;
    }
    std::size_t Feed(std::size_t first, const char* data, std::size_t n, char* out)
    {
        return Feed(first, stages_.size(), data, n, out);
    }

    // Ends the input of stage k and feeds what it held through the stages after it,
    // up to `last`.
    std::size_t Finish(std::size_t k, std::size_t last, char* out)
    {
        char* target = Target(k, last, out);
        const std::size_t n = static_cast<std::size_t>(stages_[k]->Finish(target) - target);
        return k + 1 == last ? n : Feed(k + 1, last, target, n, out);
    }
    std::size_t Finish(std::size_t k, char* out) { return Finish(k, stages_.size(), out); }

private:
    char* Target(std::size_t k, std::size_t last, char* out) { return k + 1 < last ? buffers_[k].get() : out; }

    std::vector<BlockStage*> stages_;
    std::vector<std::unique_ptr<char[]>> buffers_;
    std::vector<std::size_t> bounds_;  // bounds_[k]: the most stage k is fed at once
};

bool WriteAll(std::FILE* out, const char* data, std::size_t n)
{
    return stream_system::WriteAll(out, data, n);
}

bool IsFileOnDisk(std::FILE* f)
{
    struct stat info {};
    return fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
}


// Starts writing a file's pages to the disk every few megabytes of output, without
// waiting for them.
class WriteBack {
public:
    WriteBack(std::FILE* out, bool wanted)
        : fd_(wanted && IsFileOnDisk(out) ? fileno(out) : -1), started_(fd_ < 0 ? 0 : ftello(out))
    {
        if (started_ < 0) fd_ = -1;
        written_ = started_;
    }
    void Wrote(std::size_t n)
    {
        if (fd_ < 0) return;
        written_ += static_cast<off_t>(n);
        // Up to a stdio buffer of it may not have reached the file yet: that part
        // waits for the next turn.
        const off_t end = written_ - kLag;
        if (end - started_ < kStep) return;
        stream_system::StartWriteBack(fd_, started_, end - started_);
        started_ = end;
    }

private:
    static constexpr off_t kStep = 4 << 20;
    static constexpr off_t kLag = 64 << 10;
    int fd_;
    off_t started_;
    off_t written_ = 0;
};

// The most bytes a block for the split stage k holds: a read through the stages
// before it, the bytes left after the last cut, and what those stages give as they
// finish.
std::size_t SplitCapacity(const StageChain& chain, std::size_t k)
{
    return chain.BoundBefore(k, 0, kReadForSplit) + SplitStage::kMaxCarry + chain.FinishBoundBefore(k);
}

// The split stage of a pass: the last stage on the reading thread, when it is a
// SplitStage and threads are asked to share its work, and when what its work makes
// of a block fits the blocks after it.
SplitStage* SplitStageOf(const StageChain& chain, std::size_t split, const PipelineOptions& options)
{
    if (split == 0 || options.splitThreads == 0) return nullptr;
    auto* stage = dynamic_cast<SplitStage*>(&chain[split - 1]);
    return stage && SplitCapacity(chain, split - 1) <= chain.BoundBefore(split - 1) ? stage : nullptr;
}

// A pass on three threads: one reads the blocks, the calling one runs the stages,
// one writes; with a split stage, its workers read and run its work in place of the
// reader. The first failed write stops them all.
class ThreadedPass {
public:
    ThreadedPass(std::FILE* in, std::FILE* out, StageChain& chain, const PipelineOptions& options)
        : in_(in), out_(out), chain_(chain), split_(std::min(options.stagesOnReader, chain.size())),
          splitStage_(SplitStageOf(chain, split_, options)),
          byPlace_(splitStage_ && split_ < chain.size() && chain[split_].WatchesByPlace() ? &chain[split_] : nullptr),
          readSize_(splitStage_ ? kReadForSplit : split_ > 0 ? kReadForStages : kStreamBlockSize),
          readBuffer_(split_ > 0 ? std::make_unique_for_overwrite<char[]>(readSize_) : nullptr),
          toWriter_(kBlocksPerRing, chain.OutputBound()),
          writeBack_(out, options.startWriteBack)
    {
        if (!splitStage_) {
            fromReader_.emplace(kBlocksPerRing, chain.BoundBefore(split_));
            return;
        }
        // A slot for each worker, one being read and one being taken in.
        const std::size_t inCapacity = SplitCapacity(chain, split_ - 1);
        toWork_.emplace(options.splitThreads + 2, inCapacity, splitStage_->MaxOutput(inCapacity));
        for (std::size_t k = 0; k < toWork_->size(); ++k) works_.push_back(splitStage_->NewBlockWork());
        workers_.resize(options.splitThreads);
    }
    ThreadedPass(const ThreadedPass&) = delete;
    ThreadedPass& operator=(const ThreadedPass&) = delete;
    ~ThreadedPass() { StopAndJoin(); }

    // Starts the reader (or the split stage's workers) and the writer; false, with
    // nothing read or written, when the system cannot start them.
    bool Start();
    StreamResult Run();

private:
    void Read();
    void ReadAndWork();
    bool ReadBlock(WorkSlot& slot);
    void Write();
    template <class Step>
    bool Produce(Step step);
    bool Consume(const Block& block, StreamResult& result);
    bool FinishStages();
    void WatchByPlace(std::uint64_t block, const Block& out);
    void StopReading();
    void StopAndJoin();

    std::FILE* in_;
    std::FILE* out_;
    StageChain& chain_;
    const std::size_t split_;       // the stages before it run on the reader's thread
    SplitStage* const splitStage_;  // stage split_ - 1, whose work the workers run
    BlockStage* const byPlace_;     // stage split_, when the workers hand it their blocks
    const std::size_t readSize_;
    std::unique_ptr<char[]> readBuffer_;  // what the reader's stages are fed from
    std::optional<BlockRing> fromReader_;  // without a split stage
    std::optional<WorkRing> toWork_;       // with one
    std::vector<std::unique_ptr<SplitStage::BlockWork>> works_;  // one for each slot of toWork_
    BlockRing toWriter_;
    WriteBack writeBack_;
    std::thread reader_;
    std::thread writer_;
    std::vector<std::thread> workers_;
    std::mutex readTurn_;  // held by the worker that reads, and while the threads start
    bool inputEnded_ = false;
    // The workers' blocks take their places for byPlace_ in the order they were read.
    std::mutex placeTurn_;
    std::condition_variable placed_;
    std::uint64_t blocksPlaced_ = 0;
    std::uint64_t bytesPlaced_ = 0;
    bool placesStopped_ = false;
    char carry_[SplitStage::kMaxCarry];  // what the last cut left, for the next block
    std::size_t carried_ = 0;
    bool writeFailed_ = false;  // the writer's, read after it has been joined
    int writeError_ = 0;
};

bool ThreadedPass::Start()
{
    if (IsFileOnDisk(in_)) stream_system::AdviseSequentialRead(in_);
    bool started = true;
    stream_system::StartThreadsWithoutSignals([&] {
        // The workers read nothing until every thread runs, and the reader starts
        // last: a thread that cannot start leaves the input unread.
        std::lock_guard gate(readTurn_);
        try {
            writer_ = std::thread([this] { Write(); });
            for (std::thread& worker : workers_) worker = std::thread([this] { ReadAndWork(); });
            if (!splitStage_) reader_ = std::thread([this] { Read(); });
        } catch (const std::system_error&) {
            started = false;
            inputEnded_ = true;
        }
    });
    if (!started) StopAndJoin();
    return started;
}

void ThreadedPass::Read()
{
    for (;;) {
        Block* block = fromReader_->Free();
        if (!block) return;
        // Stages that only watch see the bytes where they were read.
        char* into = chain_.PassesThrough(0, split_) ? block->bytes.get() : readBuffer_.get();
        const std::size_t got = std::fread(into, 1, readSize_, in_);
        const bool last = got < readSize_;
        const bool failed = last && std::ferror(in_);
        const int error = failed ? errno : 0;
        block->size = chain_.Feed(0, split_, into, got, block->bytes.get());
        block->last = last && split_ == 0;
        block->readFailed = block->last && failed;
        block->readError = block->last ? error : 0;
        fromReader_->Publish();
        if (!last) continue;
        if (split_ == 0) return;
        // The end of the input: the reader's stages are finished too, each into a
        // block of its own, and an empty block marks the end.
        for (std::size_t k = 0; k < split_; ++k) {
            Block* rest = fromReader_->Free();
            if (!rest) return;
            rest->size = chain_.Finish(k, split_, rest->bytes.get());
            rest->last = rest->readFailed = false;
            fromReader_->Publish();
        }
        Block* end = fromReader_->Free();
        if (!end) return;
        end->size = 0;
        end->last = true;
        end->readFailed = failed;
        end->readError = error;
        fromReader_->Publish();
        return;
    }
}

// With a split stage, its workers read in turn: each runs the stages before it over
// what it reads, cuts that into a block and converts the block while the next worker
// reads. The bytes after a cut wait for the next block; the last block takes what
// the stages give as they finish. Reading where it works keeps a block in the
// worker's cache.
void ThreadedPass::ReadAndWork()
{
    for (;;) {
        WorkSlot* slot = nullptr;
        std::uint64_t block = 0;
        {
            std::lock_guard turn(readTurn_);
            if (inputEnded_ || !(slot = toWork_->Free())) return;
            inputEnded_ = ReadBlock(*slot);
            block = toWork_->Publish();
        }
        SplitStage::BlockWork& work = *works_[toWork_->IndexOf(*slot)];
        char* const out = slot->out.bytes.get();
        const auto* in = reinterpret_cast<const unsigned char*>(slot->in.bytes.get());
        slot->out.size = static_cast<std::size_t>(work.Feed(in, slot->in.size, out) - out);
        slot->out.last = slot->in.last;
        slot->out.readFailed = slot->in.readFailed;
        slot->out.readError = slot->in.readError;
        if (byPlace_) WatchByPlace(block, slot->out);
        toWork_->Done(*slot);
    }
}

// Hands the work's bytes of the block'th block to byPlace_, at the place they take
// after the blocks read before it: a worker waits only for the blocks before it to
// take their places, not for them to be watched.
void ThreadedPass::WatchByPlace(std::uint64_t block, const Block& out)
{
    std::uint64_t place = 0;
    {
        std::unique_lock turn(placeTurn_);
        placed_.wait(turn, [&] { return placesStopped_ || blocksPlaced_ == block; });
        if (placesStopped_) return;
        place = bytesPlaced_;
        bytesPlaced_ += out.size;
        ++blocksPlaced_;
    }
    placed_.notify_all();
    if (out.size > 0) byPlace_->WatchAt(reinterpret_cast<const unsigned char*>(out.bytes.get()), out.size, place);
}

// Fills the `in` of a slot for the split stage; true at the end of the input.
bool ThreadedPass::ReadBlock(WorkSlot& slot)
{
    const std::size_t stage = split_ - 1;
    char* const bytes = slot.in.bytes.get();
    std::memcpy(bytes, carry_, carried_);
    char* into = chain_.PassesThrough(0, stage) ? bytes + carried_ : readBuffer_.get();
    const std::size_t got = std::fread(into, 1, readSize_, in_);
    const bool last = got < readSize_;
    slot.in.readFailed = last && std::ferror(in_);
    slot.in.readError = slot.in.readFailed ? errno : 0;
    std::size_t n = carried_ + chain_.Feed(0, stage, into, got, bytes + carried_);
    for (std::size_t k = 0; last && k < stage; ++k) n += chain_.Finish(k, stage, bytes + n);
    const std::size_t cut = last ? n : splitStage_->Cut(reinterpret_cast<const unsigned char*>(bytes), n);
    carried_ = n - cut;
    std::memcpy(carry_, bytes + cut, carried_);
    slot.in.size = cut;
    slot.in.last = last;
    return last;
}

void ThreadedPass::Write()
{
    for (;;) {
        Block* block = toWriter_.Next();
        if (!block) return;
        if (!WriteAll(out_, block->bytes.get(), block->size)) {
            writeFailed_ = true;
            writeError_ = errno;
            toWriter_.Stop();
            StopReading();
            return;
        }
        writeBack_.Wrote(block->size);
        const bool last = block->last;
        toWriter_.Release();
        if (last) return;
    }
}

// Runs `step` (which writes at most OutputBound bytes at the place it is given and
// returns their count) into the next block for the writer, and hands it on. False
// once the writer has stopped.
template <class Step>
bool ThreadedPass::Produce(Step step)
{
    Block* block = toWriter_.Free();
    if (!block) return false;
    block->size = step(block->bytes.get());
    block->last = false;
    if (block->size > 0) toWriter_.Publish();
    return true;
}

// Runs the stages of this thread over a block from the reader's side, and finishes
// them after the last. False once the writer has stopped.
bool ThreadedPass::Consume(const Block& block, StreamResult& result)
{
    if (block.readFailed) result = {StreamStatus::ReadError, block.readError};
    // A stage that the workers handed the block to has seen it.
    const std::size_t first = byPlace_ ? split_ + 1 : split_;
    const bool fed = block.size == 0 ||
                     Produce([&](char* out) { return chain_.Feed(first, block.bytes.get(), block.size, out); });
    return fed && (!block.last || FinishStages());
}

bool ThreadedPass::FinishStages()
{
    for (std::size_t k = split_; k < chain_.size(); ++k)
        if (!Produce([&](char* out) { return chain_.Finish(k, out); })) return false;
    Block* end = toWriter_.Free();
    if (!end) return false;
    end->size = 0;
    end->last = true;
    toWriter_.Publish();
    return true;
}

StreamResult ThreadedPass::Run()
{
    StreamResult result;
    for (bool last = false, going = true; going && !last;) {
        if (toWork_) {
            WorkSlot* slot = toWork_->Next();
            if (!slot) break;
            splitStage_->TakeIn(*works_[toWork_->IndexOf(*slot)]);
            last = slot->out.last;
            going = Consume(slot->out, result);
            toWork_->Release();
        } else {
            Block* block = fromReader_->Next();
            if (!block) break;
            last = block->last;
            going = Consume(*block, result);
            fromReader_->Release();
        }
    }
    writer_.join();  // it ends after the last block or at the first failed write
    StopAndJoin();
    if (writeFailed_) return {StreamStatus::WriteError, writeError_};
    return result;
}

void ThreadedPass::StopReading()
{
    if (fromReader_) fromReader_->Stop();
    if (toWork_) toWork_->Stop();
    {
        std::lock_guard turn(placeTurn_);
        placesStopped_ = true;
    }
    placed_.notify_all();
}

void ThreadedPass::StopAndJoin()
{
    StopReading();
    toWriter_.Stop();
    if (reader_.joinable()) reader_.join();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    if (writer_.joinable()) writer_.join();
}

// The bytes after the current place of a file on disk; none for anything else.
std::optional<std::size_t> BytesLeft(std::FILE* f)
{
    struct stat info {};
    if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const off_t at = ftello(f);
    if (at < 0) return std::nullopt;
    return info.st_size > at ? static_cast<std::size_t>(info.st_size - at) : 0;
}

bool IsSmall(std::optional<std::size_t> bytesLeft, std::size_t limit)
{
    return bytesLeft && *bytesLeft < limit;
}

// The pass in turn over `in`, which has `left` bytes left to read when it is a file
// on disk. A file with less than a block left is read in one block of its size and a
// byte more, which finds its end: a small input takes small buffers.
StreamResult RunInTurn(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages,
                       std::optional<std::size_t> left)
{
    const std::size_t blockSize = IsSmall(left, kStreamBlockSize) ? *left + 1 : kStreamBlockSize;
    StageChain chain(stages, blockSize);
    auto block = std::make_unique_for_overwrite<char[]>(blockSize);
    auto output = std::make_unique_for_overwrite<char[]>(chain.OutputBound());
    StreamResult result;
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, blockSize, in);
        if (got < blockSize && std::ferror(in)) result = {StreamStatus::ReadError, errno};
        if (got > 0 && !WriteAll(out, output.get(), chain.Feed(0, block.get(), got, output.get())))
            return {StreamStatus::WriteError, errno};
        if (got < blockSize) break;
    }
    for (std::size_t k = 0; k < chain.size(); ++k)
        if (!WriteAll(out, output.get(), chain.Finish(k, output.get()))) return {StreamStatus::WriteError, errno};
    return result;
}

}  // namespace

bool SmallFile(std::FILE* f, std::size_t limit)
{
    return IsSmall(BytesLeft(f), limit);
}

StreamResult RunBlockPipeline(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, PipelineOptions{});
}

StreamResult RunBlockPipeline(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages,
                              const PipelineOptions& options)
{
    const std::optional<std::size_t> left = BytesLeft(in);
    if (IsSmall(left, options.threadsFrom)) return RunInTurn(in, out, stages, left);
    StageChain chain(stages);
    ThreadedPass pass(in, out, chain, options);
    if (!pass.Start()) return RunInTurn(in, out, stages, left);
    return pass.Run();
}

StreamResult RunBlockPipelineInTurn(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunInTurn(in, out, stages, BytesLeft(in));
}

unsigned UsableCores()
{
    return stream_system::UsableCores();
}

}  // namespace tolvern
