// The hand-over between threads of a block pipeline: a fixed set of slots that
// producers fill and one thread uses, in the order they were filled. The memory is
// the ring's and stays the same however long the stream.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvern {

// A producer that waits for room is woken once this many of the `count` slots of its
// ring are free, not at each: it then fills them in one go, and the side that frees
// them wakes it half as often. It only waits with none free, and the consumer frees
// every slot it is handed, so the count is always reached.
constexpr std::size_t WakeWhenFree(std::size_t count) { return (count + 1) / 2; }

struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool last = false;        // the end of the stream: no block follows
    bool readFailed = false;  // the read that ended the stream failed, with readError
    int readError = 0;
};

// A slot of a WorkRing: a block to work on and the block the work makes of it.
struct WorkSlot {
    Block in;
    Block out;
    bool done = false;
};

// What a slot given back forgets before it is filled again.
inline void ForReuse(Block&) {}
inline void ForReuse(WorkSlot& slot) { slot.done = false; }

// The side both hand-overs share: the producers wait for a free slot, the consumer
// gives each back in the order they were filled; and stopping.
template <typename Slot>
class SlotRing {
public:
    std::size_t size() const { return slots_.size(); }
    std::size_t IndexOf(const Slot& slot) const { return static_cast<std::size_t>(&slot - slots_.data()); }

    // The producer's side (one producer at a time): the slot to fill next, once one
    // is free; null once stopped. The same slot until it is published.
    Slot* Free()
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return stopped_ || published_ - released_ < slots_.size(); });
        return stopped_ ? nullptr : &slots_[published_ % slots_.size()];
    }

    // The consumer's side: gives back the oldest slot it was handed.
    void Release()
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            ForReuse(slots_[released_ % slots_.size()]);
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
        ready_.notify_all();
    }

protected:
    explicit SlotRing(std::size_t count) : slots_(count) {}

    std::mutex mutex_;
    // One side waits on each, so that each change wakes only the side it concerns:
    // a producer for a free slot, the consumer for the next one to be ready.
    std::condition_variable freed_;
    std::condition_variable ready_;
    std::vector<Slot> slots_;
    std::size_t published_ = 0;
    std::size_t released_ = 0;
    bool stopped_ = false;
};

// From one thread to the next: a block is ready as soon as it is published.
class BlockRing : public SlotRing<Block> {
public:
    BlockRing(std::size_t count, std::size_t capacity) : SlotRing(count)
    {
        for (Block& block : slots_) block.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    }

    // Hands on the block that Free gave.
    void Publish()
    {
        {
            std::lock_guard lock(mutex_);
            ++published_;
        }
        ready_.notify_one();
    }

    // The consumer's side: the oldest block handed on, once there is one; null once
    // stopped. The same block until Release gives it back.
    Block* Next()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopped_ || released_ < published_; });
        return stopped_ ? nullptr : &slots_[released_ % slots_.size()];
    }
};

// From threads that each fill a slot and work on it, filling in turn, to one that
// takes the results in the order the slots were filled: a slot is ready once its work
// is done.
class WorkRing : public SlotRing<WorkSlot> {
public:
    WorkRing(std::size_t count, std::size_t inCapacity, std::size_t outCapacity) : SlotRing(count)
    {
        for (WorkSlot& slot : slots_) {
            slot.in.bytes = std::make_unique_for_overwrite<char[]>(inCapacity);
            slot.out.bytes = std::make_unique_for_overwrite<char[]>(outCapacity);
        }
    }

    // Takes the slot that Free gave, for its producer to work on until Done; returns
    // the slot's place in the order of filling, from 0.
    std::uint64_t Publish()
    {
        std::lock_guard lock(mutex_);
        return published_++;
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
        if (next) ready_.notify_one();  // the consumer waits for no other
    }

    // The consumer's side: the oldest slot handed on, once its work is done; null once
    // stopped. The same slot until Release gives it back.
    WorkSlot* Next()
    {
        std::unique_lock lock(mutex_);
        WorkSlot& next = slots_[released_ % slots_.size()];
        ready_.wait(lock, [&] { return stopped_ || (released_ < published_ && next.done); });
        return stopped_ ? nullptr : &next;
    }
};

}  // namespace tolvern
