// The hand-over between two threads of a block pipeline: a fixed set of blocks that
// one thread fills and the next one uses, in the order they were filled. The memory
// is the ring's and stays the same however long the stream.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvern {

// A producer that waits for room is woken once this many of the `count` blocks of its
// ring are free, not at each: it then fills them in one go, and the side that frees
// them wakes it half as often. It only waits with none free, and the consumer frees
// every block it is handed, so the count is always reached.
constexpr std::size_t WakeWhenFree(std::size_t count) { return (count + 1) / 2; }

struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool last = false;        // the end of the stream: no block follows
    bool readFailed = false;  // the read that ended the stream failed, with readError
    int readError = 0;
};

class BlockRing {
public:
    BlockRing(std::size_t count, std::size_t capacity) : blocks_(count)
    {
        for (Block& block : blocks_) block.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    }

    // The producer's side: the block to fill next, once one is free; null once stopped.
    // The same block until Publish hands it on.
    Block* Free()
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return stopped_ || published_ - released_ < blocks_.size(); });
        return stopped_ ? nullptr : &blocks_[published_ % blocks_.size()];
    }
    void Publish()
    {
        {
            std::lock_guard lock(mutex_);
            ++published_;
        }
        filled_.notify_one();
    }

    // The consumer's side: the oldest block handed on, once there is one; null once
    // stopped. The same block until Release gives it back.
    Block* Next()
    {
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [this] { return stopped_ || released_ < published_; });
        return stopped_ ? nullptr : &blocks_[released_ % blocks_.size()];
    }
    void Release()
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            ++released_;
            wake = blocks_.size() - (published_ - released_) == WakeWhenFree(blocks_.size());
        }
        if (wake) freed_.notify_one();
    }

    // Ends the hand-over for both sides: every wait, now and later, returns null.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        freed_.notify_all();
        filled_.notify_all();
    }

private:
    std::mutex mutex_;
    // One side waits on each: the producer for a free block, the consumer for a
    // filled one, so that each change wakes only the side it concerns.
    std::condition_variable freed_;
    std::condition_variable filled_;
    std::vector<Block> blocks_;
    std::size_t published_ = 0;
    std::size_t released_ = 0;
    bool stopped_ = false;
};

// The hand-over from threads that each fill a block and work on it, filling in turn,
// to one that takes the results in the order the blocks were filled. A slot holds a
// block to work on and the block the work makes of it.
struct WorkSlot {
    Block in;
    Block out;
    bool done = false;
};

class WorkRing {
public:
    WorkRing(std::size_t count, std::size_t inCapacity, std::size_t outCapacity) : slots_(count)
    {
        for (WorkSlot& slot : slots_) {
            slot.in.bytes = std::make_unique_for_overwrite<char[]>(inCapacity);
            slot.out.bytes = std::make_unique_for_overwrite<char[]>(outCapacity);
        }
    }

    std::size_t size() const { return slots_.size(); }
    std::size_t IndexOf(const WorkSlot& slot) const { return static_cast<std::size_t>(&slot - slots_.data()); }

    // The producers' side, one producer at a time: the slot whose `in` to fill next,
    // once one is free; null once stopped. The same slot until Publish takes it, for
    // the producer to work on it until Done.
    WorkSlot* Free()
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return stopped_ || published_ - released_ < slots_.size(); });
        return stopped_ ? nullptr : &slots_[published_ % slots_.size()];
    }
    void Publish()
    {
        std::lock_guard lock(mutex_);
        ++published_;
    }
    // Hands the slot on, its `out` filled.
    void Done(WorkSlot& slot)
    {
        bool next = false;
        {
            std::lock_guard lock(mutex_);
            slot.done = true;
            next = &slot == &slots_[released_ % slots_.size()];
        }
        if (next) done_.notify_one();  // the consumer waits for no other
    }

    // The consumer's side: the oldest slot handed on, once its work is done; null once
    // stopped. The same slot until Release gives it back.
    WorkSlot* Next()
    {
        std::unique_lock lock(mutex_);
        WorkSlot& next = slots_[released_ % slots_.size()];
        done_.wait(lock, [&] { return stopped_ || (released_ < published_ && next.done); });
        return stopped_ ? nullptr : &next;
    }
    void Release()
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            slots_[released_ % slots_.size()].done = false;
            ++released_;
            wake = slots_.size() - (published_ - released_) == WakeWhenFree(slots_.size());
        }
        if (wake) freed_.notify_one();
    }

    // Ends the hand-over for every side: every wait, now and later, returns null.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        freed_.notify_all();
        done_.notify_all();
    }

private:
    std::mutex mutex_;
    // A producer waits for a free slot, the consumer for the work on the next one.
    std::condition_variable freed_;
    std::condition_variable done_;
    std::vector<WorkSlot> slots_;
    std::size_t published_ = 0;
    std::size_t released_ = 0;
    bool stopped_ = false;
};

}  // namespace tolvern
