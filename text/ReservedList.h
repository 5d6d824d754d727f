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

}  // namespace tolvern::text
