// A list of at most kCapacity items in room reserved once, for the queues that a hot
// loop fills: such a loop may write one item past the end and append by itself
// through end(), then give the list its new size.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>

namespace tolvern::text {

template <typename T, std::size_t kCapacity>
class ReservedList {
public:
    ReservedList() : items_(std::make_unique_for_overwrite<T[]>(kCapacity + 1)) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& back() { return items_[size_ - 1]; }
    const T& back() const { return items_[size_ - 1]; }
    T* data() { return items_.get(); }
    T* begin() { return items_.get(); }
    T* end() { return items_.get() + size_; }
    const T* begin() const { return items_.get(); }
    const T* end() const { return items_.get() + size_; }
    void push_back(const T& item) { items_[size_++] = item; }
    void Resize(std::size_t n) { size_ = n; }
    // Drops the first n.
    void EraseFront(std::size_t n)
    {
        if (n == 0) return;  // often so, where the list is long
        std::copy(items_.get() + n, items_.get() + size_, items_.get());
        size_ -= n;
    }

protected:
    std::unique_ptr<T[]> items_;
    std::size_t size_ = 0;
};

// The same for a queue: it drops items from its front in constant time, and takes
// them back there. Its front stays within the first kCapacity + 1 places of twice
// the room, so that a loop may still fill it to kCapacity (and one past) through
// end(); where it would pass them, the items move back once, to end at kCapacity,
// which leaves room before them for those taken back.
template <typename T, std::size_t kCapacity>
class ReservedQueue {
public:
    ReservedQueue() : room_(std::make_unique_for_overwrite<T[]>(2 * kCapacity + 1)) {}
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return room_[front_ + i]; }
    const T& operator[](std::size_t i) const { return room_[front_ + i]; }
    T& back() { return room_[front_ + size_ - 1]; }
    const T& back() const { return room_[front_ + size_ - 1]; }
    T* data() { return room_.get() + front_; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return room_.get() + front_; }
    const T* end() const { return begin() + size_; }
    void push_back(const T& item) { room_[front_ + size_++] = item; }
    void Resize(std::size_t n) { size_ = n; }
    void Clear()
    {
        front_ = 0;
        size_ = 0;
    }
    // Field by field: the sizes were stored one by one, and a copy of the whole would
    // read them in wider pieces, which waits for those stores to land.
    void Swap(ReservedQueue& other)
    {
        std::swap(room_, other.room_);
        std::swap(front_, other.front_);
        std::swap(size_, other.size_);
    }
    // Drops the first n.
    void EraseFront(std::size_t n)
    {
        front_ += n;
        size_ -= n;
        if (size_ == 0) {
            front_ = 0;
        } else if (front_ > kCapacity) {  // after s move, more than s go before the next move
            std::copy(begin(), end(), room_.get() + kCapacity - size_);
            front_ = kCapacity - size_;
        }
    }
    // Puts the items of `other` before its own, in their order; together they are
    // never more than kCapacity.
    void TakeInFront(const ReservedQueue& other)
    {
        const std::size_t n = other.size();
        if (front_ < n) {  // only where this was empty and so at the start of its room
            std::copy_backward(begin(), end(), room_.get() + kCapacity + 1);
            front_ = kCapacity + 1 - size_;
        }
        front_ -= n;
        size_ += n;
        std::copy(other.begin(), other.end(), begin());
    }

private:
    std::unique_ptr<T[]> room_;
    std::size_t front_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tolvern::text
