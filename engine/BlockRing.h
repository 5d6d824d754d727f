// The hand-over between two threads of a block pipeline: a fixed set of blocks that
// one thread fills and the next one uses, in the order they were filled. The memory
// is the ring's and stays the same however long the stream.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvern {

struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool last = false;        // the end of the stream: no block follows
    bool readFailed = false;  // the read that ended the stream failed, with readError
    int readError = 0;
};

class BlockRing {
public:
    // A side that finds nothing to do sleeps until the other side has made room for
    // a batch (two blocks, or all of a smaller ring) and is woken only then: a
    // wake-up costs the side that sends it more than handing on a block. The
    // consumer's batch is one block unless `batchForConsumer` is set; then the
    // producer calls Flush when it is about to wait for work of its own, so that
    // what it has handed on is not held back meanwhile.
    BlockRing(std::size_t count, std::size_t capacity, bool batchForConsumer = false)
        : blocks_(count), batch_(std::min<std::size_t>(2, count)), consumerBatch_(batchForConsumer ? batch_ : 1)
    {
        for (Block& block : blocks_) block.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    }

    // The producer's side: the block to fill next, once one is free; null once stopped.
    // The same block until Publish hands it on.
    Block* Free()
    {
        std::unique_lock lock(mutex_);
        if (!stopped_ && FreeCount() == 0) {
            producerWaits_ = true;
            changed_.wait(lock, [this] { return stopped_ || FreeCount() >= batch_; });
            producerWaits_ = false;
        }
        return stopped_ ? nullptr : &blocks_[published_ % blocks_.size()];
    }
    void Publish()
    {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            endPublished_ = blocks_[published_ % blocks_.size()].last;
            ++published_;
            wake = consumerWaits_ && ConsumerMayGo();
        }
        if (wake) changed_.notify_all();
    }
    // Hands on at once what has been published, batch or not.
    void Flush()
    {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            flushedTo_ = published_;
            wake = consumerWaits_ && ConsumerMayGo();
        }
        if (wake) changed_.notify_all();
    }

    // The consumer's side: the oldest block handed on, once there is one; null once
    // stopped. The same block until Release gives it back.
    Block* Next()
    {
        std::unique_lock lock(mutex_);
        if (!stopped_ && released_ == published_) {
            consumerWaits_ = true;
            changed_.wait(lock, [this] { return stopped_ || ConsumerMayGo(); });
            consumerWaits_ = false;
        }
        return stopped_ ? nullptr : &blocks_[released_ % blocks_.size()];
    }
    // Whether Next would return without waiting.
    bool HasNext()
    {
        std::lock_guard lock(mutex_);
        return stopped_ || released_ < published_;
    }
    void Release()
    {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            ++released_;
            wake = producerWaits_ && FreeCount() >= batch_;
        }
        if (wake) changed_.notify_all();
    }

    // Ends the hand-over for both sides: every wait, now and later, returns null.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    std::size_t FreeCount() const { return blocks_.size() - (published_ - released_); }
    // A waiting consumer goes on with a batch, with the end of the stream, or with
    // what the producer flushed.
    bool ConsumerMayGo() const
    {
        const std::size_t ready = published_ - released_;
        return ready >= consumerBatch_ || (ready > 0 && (endPublished_ || flushedTo_ > released_));
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block> blocks_;
    const std::size_t batch_;
    const std::size_t consumerBatch_;
    std::size_t published_ = 0;
    std::size_t released_ = 0;
    std::size_t flushedTo_ = 0;  // the blocks before it are handed on at once
    bool endPublished_ = false;  // the last block of the stream is among those published
    bool producerWaits_ = false;
    bool consumerWaits_ = false;
    bool stopped_ = false;
};

}  // namespace tolvern
