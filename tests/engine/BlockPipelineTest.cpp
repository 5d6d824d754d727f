// The block pipeline, threaded and in turn, against a plain model of its stages on
// real files, and against real faults: reads that fail in the middle of a file, a
// full device, a pipe closed by its reader, an input that never ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/ReferenceWrap.h"
#include "engine/BlockPipeline.h"
#include "engine/WrapStream.h"

namespace tolvern {
namespace {

using reference::ReferenceWrap;

// A stage whose output depends on what it carries from block to block: each byte b
// comes out b % 3 times, one byte late (the last byte of a Feed waits for the next
// Feed), and the end adds a trailer. Many blocks give nothing at all.
class EchoStage final : public BlockStage {
public:
    std::size_t MaxOutput(std::size_t n) const override { return 2 * (n + 1) + sizeof kTrailer; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (holding_) out = Echo(held_, out);
            held_ = in[i];
            holding_ = true;
        }
        return out;
    }
    char* Finish(char* out) override
    {
        if (holding_) out = Echo(held_, out);
        holding_ = false;
        for (const char c : std::string(kTrailer)) *out++ = c;
        return out;
    }
    static constexpr char kTrailer[] = "<end>";

private:
    static char* Echo(unsigned char b, char* out)
    {
        for (int k = 0; k < b % 3; ++k) *out++ = static_cast<char>(b);
        return out;
    }
    unsigned char held_ = 0;
    bool holding_ = false;
};

std::string EchoModel(const std::string& text)
{
    std::string out;
    for (const unsigned char b : text) out.append(b % 3, static_cast<char>(b));
    return out + EchoStage::kTrailer;
}

// A stage that may be split: each byte b comes out 1 + b % 2 times, and the stage notes
// where each CR LF of its input begins. A cut never falls inside a CR LF, nor
// before 0xB1, so that some cuts leave several bytes for the next block.
class SplitEcho final : public SplitStage {
public:
    std::size_t MaxOutput(std::size_t n) const override { return 2 * n; }
    char* Feed(const unsigned char* in, std::size_t n, char* out) override
    {
        whole_.Feed(in, n, out);
        return Echo(in, n, out);
    }
    char* Finish(char* out) override { return out; }

    std::size_t Cut(const unsigned char* data, std::size_t n) const override
    {
        for (std::size_t p = n; p > 1 && n - p < kMaxCarry;) {
            --p;
            if (data[p] != 0xB1 && !(data[p - 1] == '\r' && data[p] == '\n')) return p;
        }
        return 0;
    }
    std::unique_ptr<BlockWork> NewBlockWork() override { return std::make_unique<Block>(); }
    void TakeIn(const BlockWork& work) override
    {
        const auto& block = static_cast<const Block&>(work);
        for (const std::uint64_t at : block.lineEnds) lineEnds.push_back(taken_ + at);
        taken_ += block.size;
    }

    // Where each CR LF begins, in the order of the text.
    std::vector<std::uint64_t> lineEnds;

private:
    static char* Echo(const unsigned char* in, std::size_t n, char* out)
    {
        for (std::size_t i = 0; i < n; ++i) out = std::fill_n(out, 1 + in[i] % 2, static_cast<char>(in[i]));
        return out;
    }
    // A block's work: its CR LFs, counted from its start, and its size.
    struct Block final : BlockWork {
        char* Feed(const unsigned char* in, std::size_t n, char* out) override
        {
            lineEnds.clear();
            for (std::size_t i = 0; i + 1 < n; ++i)
                if (in[i] == '\r' && in[i + 1] == '\n') lineEnds.push_back(i);
            size = n;
            return Echo(in, n, out);
        }
        std::vector<std::uint64_t> lineEnds;
        std::size_t size = 0;
    };
    // Fed in turn, the stage notes the same with a scan of its own, over blocks
    // cut wherever the reads end, with the byte before each held back.
    struct WholeText {
        void Feed(const unsigned char* in, std::size_t n, char*)
        {
            for (std::size_t i = 0; i < n; ++i, ++seen) {
                if (afterCR && in[i] == '\n') owner->lineEnds.push_back(seen - 1);
                afterCR = in[i] == '\r';
            }
        }
        SplitEcho* owner;
        std::uint64_t seen = 0;
        bool afterCR = false;
    };
    WholeText whole_{this};
    std::uint64_t taken_ = 0;
};

std::string SplitEchoModel(const std::string& text)
{
    std::string out;
    for (const unsigned char b : text) out.append(1 + b % 2, static_cast<char>(b));
    return out;
}

std::vector<std::uint64_t> LineEndsOf(const std::string& text)
{
    std::vector<std::uint64_t> at;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') at.push_back(i);
    return at;
}

using PassFunction = StreamResult (*)(std::FILE*, std::FILE*, std::initializer_list<BlockStage*>);

struct Mode {
    const char* name;
    PassFunction run;
};
// The threaded modes start their threads whatever the size of the input.
StreamResult Threaded(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, {.threadsFrom = 0});
}
StreamResult OneStageOnReader(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, {.stagesOnReader = 1, .threadsFrom = 0});
}
StreamResult TwoStagesOnReader(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, {.stagesOnReader = 2, .threadsFrom = 0});
}
// The first stages on the reader, the last of them split among a few threads (when
// it is a SplitStage).
StreamResult SplitOnReader(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, {.stagesOnReader = 1, .splitThreads = 2, .threadsFrom = 0});
}
StreamResult SplitAfterOneOnReader(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    return RunBlockPipeline(in, out, stages, {.stagesOnReader = 2, .splitThreads = 3, .threadsFrom = 0});
}
const Mode kModes[] = {{"threaded", Threaded},
                       {"split on the reader", SplitOnReader},
                       {"split after a stage on the reader", SplitAfterOneOnReader},
                       {"in turn", RunBlockPipelineInTurn},
                       {"one stage on the reader", OneStageOnReader},
                       {"two stages on the reader", TwoStagesOnReader},
                       {"threads by the input's size", RunBlockPipeline}};

// A stage that only looks: it sums what it sees, and must never be asked to copy.
class SumWatch final : public BlockStage {
public:
    std::size_t MaxOutput(std::size_t n) const override { return n; }
    char* Feed(const unsigned char*, std::size_t, char*) override { std::abort(); }
    char* Finish(char* out) override { return out; }
    bool PassesThrough() const override { return true; }
    void Watch(const unsigned char* in, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i) sum = sum * 31 + in[i];
        seen += n;
    }
    static std::uint64_t SumOf(const std::string& text)
    {
        SumWatch w;
        w.Watch(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        return w.sum;
    }
    std::uint64_t sum = 0;
    std::size_t seen = 0;
};

// A stage that only looks and keeps a copy of what it sees: in order, or block by
// block at their places, from whichever threads hand them over.
class PlaceCopy final : public BlockStage {
public:
    std::size_t MaxOutput(std::size_t n) const override { return n; }
    char* Feed(const unsigned char*, std::size_t, char*) override { std::abort(); }
    char* Finish(char* out) override { return out; }
    bool PassesThrough() const override { return true; }
    void Watch(const unsigned char* in, std::size_t n) override { WatchAt(in, n, copy.size()); }
    bool WatchesByPlace() const override { return true; }
    void WatchAt(const unsigned char* in, std::size_t n, std::uint64_t place) override
    {
        const std::lock_guard lock(mutex_);
        if (copy.size() < place + n) copy.resize(place + n, '\0');
        copy.replace(place, n, reinterpret_cast<const char*>(in), n);
        pieces += 1;
    }
    std::string copy;
    std::size_t pieces = 0;

private:
    std::mutex mutex_;
};

std::FILE* FileWith(const std::string& bytes)
{
    std::FILE* f = std::tmpfile();
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::rewind(f);
    return f;
}

std::string Contents(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string all;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) all.append(buffer, got);
    return all;
}

std::string RandomText(std::mt19937& rng, std::size_t size)
{
    static const std::string pieces[] = {"abc", " ", "\r\n", "\t", "\x82\xA0", "\x81\x42", "\x82", "\xB1", "\xFF"};
    std::string s;
    while (s.size() < size) s += pieces[rng() % std::size(pieces)];
    s.resize(size);
    return s;
}

// Any chain of stages over any input gives what the stages give for the whole text
// at once, whatever the sizes of the blocks and the pace of the threads.
TEST(BlockPipeline, MatchesThePlainModelOfItsStages)
{
    constexpr std::size_t B = kStreamBlockSize;
    const std::size_t sizes[] = {0, 1, B - 1, B, B + 1, 3 * B + 17};
    std::mt19937 rng(1515);
    for (int round = 0; round < 24; ++round) {
        const std::size_t size = round < 6 ? sizes[round] : rng() % (5 * B);
        const std::string text = RandomText(rng, size);
        const WrapSettings s{static_cast<std::int32_t>(rng() % 80), (rng() & 1) != 0, (rng() & 2) != 0,
                             (rng() & 4) != 0};
        for (const Mode& mode : kModes) {
            SCOPED_TRACE(std::string(mode.name) + ", round " + std::to_string(round));
            for (int chain = 0; chain < 8; ++chain) {
                EchoStage first, last;
                SplitEcho split;
                PlaceCopy copy;
                WrapStage wrap(s);
                SumWatch watch;
                std::FILE* in = FileWith(text);
                std::FILE* out = std::tmpfile();
                StreamResult result;
                std::string expected;
                if (chain == 0) {
                    result = mode.run(in, out, {});
                    expected = text;
                } else if (chain == 1) {
                    result = mode.run(in, out, {&wrap});
                    expected = ReferenceWrap(text, s);
                } else if (chain == 2) {
                    result = mode.run(in, out, {&first, &wrap, &last});
                    expected = EchoModel(ReferenceWrap(EchoModel(text), s));
                } else if (chain == 3) {
                    result = mode.run(in, out, {&watch, &wrap, &last});
                    expected = EchoModel(ReferenceWrap(text, s));
                    EXPECT_EQ(watch.seen, text.size());
                    EXPECT_EQ(watch.sum, SumWatch::SumOf(text));
                } else if (chain == 4) {
                    result = mode.run(in, out, {&split, &wrap, &last});
                    expected = EchoModel(ReferenceWrap(SplitEchoModel(text), s));
                    EXPECT_TRUE(split.lineEnds == LineEndsOf(text)) << "chain 4";
                } else if (chain == 5) {
                    result = mode.run(in, out, {&first, &split, &wrap});
                    const std::string echoed = EchoModel(text);
                    expected = ReferenceWrap(SplitEchoModel(echoed), s);
                    EXPECT_TRUE(split.lineEnds == LineEndsOf(echoed)) << "chain 5";
                } else if (chain == 6) {
                    // A copy right after the split stage is kept by its workers.
                    result = mode.run(in, out, {&split, &copy, &wrap});
                    const std::string converted = SplitEchoModel(text);
                    expected = ReferenceWrap(converted, s);
                    EXPECT_TRUE(copy.copy == converted) << "chain 6, " << copy.pieces << " pieces";
                } else {
                    result = mode.run(in, out, {&first, &split, &copy, &wrap, &last});
                    const std::string converted = SplitEchoModel(EchoModel(text));
                    expected = EchoModel(ReferenceWrap(converted, s));
                    EXPECT_TRUE(copy.copy == converted) << "chain 7, " << copy.pieces << " pieces";
                }
                EXPECT_TRUE(result.ok()) << "chain " << chain;
                EXPECT_TRUE(Contents(out) == expected) << "chain " << chain << ", " << size << " bytes";
                std::fclose(in);
                std::fclose(out);
            }
        }
    }
}

// Handing the output's pages to the disk on the way changes no byte of it, after
// whatever the file held before the pass (still in the stream's buffer here).
TEST(BlockPipeline, StartingWriteBackChangesNothing)
{
    std::mt19937 rng(7);
    const std::string text = RandomText(rng, 24 << 20);  // more than a turn of write-back
    const std::string head = "written before the pass\r\n";
    std::FILE* in = FileWith(text);
    std::FILE* out = std::tmpfile();
    std::fputs(head.c_str(), out);
    EchoStage echo;
    EXPECT_TRUE(RunBlockPipeline(in, out, {&echo}, {.startWriteBack = true}).ok());
    EXPECT_TRUE(Contents(out) == head + EchoModel(text));
    std::fclose(in);
    std::fclose(out);
}

// Reads this process's own memory through /proc/self/mem: `pages` pages of text
// followed by a page that has nothing behind it, where the kernel's read fails with EIO.
class MemoryWithAHole {
public:
    explicit MemoryWithAHole(std::size_t pages) : size_(pages * PageSize())
    {
        void* p = mmap(nullptr, size_ + PageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        base_ = static_cast<char*>(p);
        // The page after the text: an empty file mapped there, so that reading it
        // fails and no other mapping can take its place while the test runs.
        const int empty = memfd_create("hole", 0);
        if (empty < 0 || mmap(base_ + size_, PageSize(), PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0) == MAP_FAILED)
            std::abort();
        close(empty);
        std::mt19937 rng(static_cast<unsigned>(pages));
        text_ = RandomText(rng, size_);
        std::copy(text_.begin(), text_.end(), base_);
    }
    ~MemoryWithAHole() { munmap(base_, size_ + PageSize()); }
    const std::string& text() const { return text_; }

    // The memory as a stream file, at the start of the text.
    std::FILE* Open() const
    {
        std::FILE* f = std::fopen("/proc/self/mem", "rb");
        if (f && fseeko(f, static_cast<off_t>(reinterpret_cast<std::uintptr_t>(base_)), SEEK_SET) != 0) {
            std::fclose(f);
            return nullptr;
        }
        return f;
    }

private:
    static std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
    std::size_t size_;
    char* base_ = nullptr;
    std::string text_;
};

// A read that fails ends the input: what came before it is wrapped, the stages are
// finished, and then the failure is reported with the system's reason.
TEST(BlockPipeline, AReadErrorEndsTheInputAndIsReported)
{
    const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // The hole at the very start, just after two whole blocks, and inside the third.
    const std::size_t holes[] = {0, 2 * kStreamBlockSize / pageSize, 2 * kStreamBlockSize / pageSize + 45};
    const WrapSettings s{40, true, false, true};
    for (const std::size_t pages : holes) {
        MemoryWithAHole memory(pages);
        for (const Mode& mode : kModes) {
            SCOPED_TRACE(std::string(mode.name) + ", hole after " + std::to_string(pages) + " pages");
            std::FILE* in = memory.Open();
            if (!in) GTEST_SKIP() << "/proc/self/mem cannot be read here";
            std::FILE* out = std::tmpfile();
            EchoStage echo;
            SplitEcho split;
            WrapStage wrap(s);
            const StreamResult result = mode.run(in, out, {&split, &wrap, &echo});
            EXPECT_EQ(result.status, StreamStatus::ReadError);
            EXPECT_EQ(result.systemError, EIO);
            EXPECT_TRUE(Contents(out) == EchoModel(ReferenceWrap(SplitEchoModel(memory.text()), s)));
            EXPECT_TRUE(split.lineEnds == LineEndsOf(memory.text()));
            std::fclose(in);
            std::fclose(out);
        }
    }
}

// A pipe whose reader takes `limit` bytes, then closes its end.
class ClosingReader {
public:
    explicit ClosingReader(std::size_t limit)
    {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        write_ = fdopen(ends[1], "wb");
        thread_ = std::thread([fd = ends[0], limit] {
            char buffer[65536];
            std::size_t received = 0;
            for (ssize_t got; received < limit && (got = read(fd, buffer, sizeof buffer)) > 0;)
                received += static_cast<std::size_t>(got);
            close(fd);
        });
    }
    ~ClosingReader() { thread_.join(); }
    std::FILE* writeEnd() const { return write_; }

private:
    std::FILE* write_;
    std::thread thread_;
};

// An input that never ends and an output that fails: the first failed write stops the
// pass, reading included, and its reason comes back. (A pass that kept reading would
// never return.)
TEST(BlockPipeline, AFailedWriteStopsThePass)
{
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);  // a closed pipe gives EPIPE, not the signal
    for (const Mode& mode : kModes) {
        for (const bool toPipe : {false, true}) {
            SCOPED_TRACE(std::string(mode.name) + (toPipe ? ", a closed pipe" : ", a full device"));
            std::FILE* in = std::fopen("/dev/zero", "rb");
            std::optional<ClosingReader> reader;
            if (toPipe) reader.emplace(3 * kStreamBlockSize + 100);
            std::FILE* out = toPipe ? reader->writeEnd() : std::fopen("/dev/full", "wb");
            ASSERT_TRUE(in && out);
            WrapStage wrap(WrapSettings{40, false, false, false});  // zeros, broken into lines
            SplitEcho split;  // where the modes split it, those threads stop too
            const StreamResult result = mode.run(in, out, {&split, &wrap});
            EXPECT_EQ(result.status, StreamStatus::WriteError);
            EXPECT_EQ(result.systemError, toPipe ? EPIPE : ENOSPC);
            std::fclose(in);
            std::fclose(out);
        }
    }
    sigaction(SIGPIPE, &old, nullptr);
}

// Input that comes a block at a time, each one only after the output of the one
// before has come out: the pass hands on what it made while it waits for more
// input, though its writer otherwise takes blocks two at a time. (A pass that held
// a block back would wait for ever: the poll below gives up after a minute.)
TEST(BlockPipeline, WhatIsMadeComesOutWhileThePassWaitsForInput)
{
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    std::FILE* in = fdopen(input[0], "rb");
    std::FILE* out = fdopen(output[1], "wb");
    ASSERT_TRUE(in && out);
    std::setvbuf(out, nullptr, _IONBF, 0);  // what the writer writes reaches the pipe
    constexpr int kBlocks = 4;
    StreamResult result;
    std::thread pass([&] {
        result = RunBlockPipeline(in, out, {}, {.threadsFrom = 0});
        std::fclose(out);
    });
    const std::string block(kStreamBlockSize, 'x');
    std::string seen;
    bool allCame = true;
    for (int k = 1; k <= kBlocks && allCame; ++k) {
        ASSERT_EQ(write(input[1], block.data(), block.size()), static_cast<ssize_t>(block.size()));
        while (allCame && seen.size() < k * block.size()) {
            pollfd ready{output[0], POLLIN, 0};
            allCame = poll(&ready, 1, 60000) == 1;
            char buffer[65536];
            const ssize_t got = allCame ? read(output[0], buffer, sizeof buffer) : 0;
            allCame = got > 0;
            if (allCame) seen.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_TRUE(allCame) << "block " << k << " did not come out, " << seen.size() << " bytes did";
    }
    close(input[1]);  // the end of the input ends the pass
    char buffer[65536];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(got));
    pass.join();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(seen.size(), kBlocks * block.size());
    std::fclose(in);
    close(output[0]);
}

std::atomic<pthread_t> signalledThread;
void NoteThread(int) { signalledThread = pthread_self(); }

// While a pass runs, a signal sent to the process is handled by the thread that
// started the pass, never by one of the pass's own threads.
TEST(BlockPipeline, SignalsToTheProgramAreLeftToItsThreads)
{
    // A stage that, in the middle of the pass, sends the process a signal while the
    // calling thread holds it back, so that only another thread could take it now.
    class Signaller final : public BlockStage {
    public:
        std::size_t MaxOutput(std::size_t n) const override { return n; }
        char* Feed(const unsigned char*, std::size_t, char* out) override
        {
            if (sent_++ == 1) {
                sigset_t usr1, old;
                sigemptyset(&usr1);
                sigaddset(&usr1, SIGUSR1);
                pthread_sigmask(SIG_BLOCK, &usr1, &old);
                kill(getpid(), SIGUSR1);
                usleep(20000);  // room for a thread that does not block it
                pthread_sigmask(SIG_SETMASK, &old, nullptr);
            }
            return out;
        }
        char* Finish(char* out) override { return out; }

    private:
        int sent_ = 0;
    };
    struct sigaction note {}, old {};
    note.sa_handler = NoteThread;
    sigaction(SIGUSR1, &note, &old);
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "a stage split among threads before it" : "no stage split");
        signalledThread = pthread_t{};
        std::FILE* in = FileWith(std::string(4 * kStreamBlockSize, 'a'));
        std::FILE* out = std::tmpfile();
        Signaller signaller;
        SplitEcho echo;
        const StreamResult result =
            split ? RunBlockPipeline(in, out, {&echo, &signaller}, {.stagesOnReader = 1, .splitThreads = 3, .threadsFrom = 0})
                  : RunBlockPipeline(in, out, {&signaller}, {.threadsFrom = 0});
        EXPECT_TRUE(result.ok());
        EXPECT_TRUE(pthread_equal(signalledThread.load(), pthread_self()));
        std::fclose(in);
        std::fclose(out);
    }
    sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace tolvern
