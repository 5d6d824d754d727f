// Where a phrase model finds the record of a string of two or three character ids:
// open addressing with linear probing over one array whose slots each hold a key
// beside its record's number, so that most lookups read one cache line. The table is
// sized once for the strings it will hold, to half full whatever their number (its
// size need not be a power of two), so that a model of millions of strings keeps no
// more room than the probes need. A small one gets 2,048 slots at least: sparser, its
// searches mostly end at their first slot, for a few KB.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tolvern::text {

// `Words`: 32-bit words of a key, 1 for a pair of 16-bit ids, 2 for a triple.
template <std::size_t Words>
class PhraseIndex {
public:
    // Its first word is never 0 (the first id of a string is not), which marks a free slot.
    using Key = std::array<std::uint32_t, Words>;

    // Room for `strings` keys.
    explicit PhraseIndex(std::size_t strings = 0)
        : count_(std::max<std::size_t>(2048, 2 * strings + 1)), slots_(std::make_unique<Slot[]>(count_))
    {
    }

    // The number placed with `key`, or 0.
    std::uint32_t Find(const Key& key) const
    {
        for (std::size_t slot = Home(key);; slot = Next(slot)) {
            if (Same(slots_[slot].key, key)) return slots_[slot].record;
            if (slots_[slot].key[0] == 0) return 0;
        }
    }
    // Each key once, at most the `strings` the index was made for.
    void Place(const Key& key, std::uint32_t record)
    {
        std::size_t slot = Home(key);
        while (slots_[slot].key[0] != 0) slot = Next(slot);
        slots_[slot] = {key, record};
    }

private:
    struct Slot {
        Key key{};
        std::uint32_t record = 0;
    };

    // Word by word: std::array's == calls memcmp.
    static bool Same(const Key& a, const Key& b)
    {
        std::uint32_t differ = 0;
        for (std::size_t k = 0; k < Words; ++k) differ |= a[k] ^ b[k];
        return differ == 0;
    }
    std::size_t Home(const Key& key) const
    {
        std::uint64_t hash = key[0];
        if constexpr (Words == 2) hash |= std::uint64_t{key[1]} << 32;
        hash *= 0x9E3779B97F4A7C15ull;
        // The hash's high bits scaled to the table's size: no division, no power of two.
        return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * count_) >> 64);
    }
    std::size_t Next(std::size_t slot) const { return slot + 1 == count_ ? 0 : slot + 1; }

    std::size_t count_;  // of slots, at least one free, so that a search for a missing key ends
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace tolvern::text
