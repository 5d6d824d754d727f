// Decoding a byte stream fed in blocks of any size: the bytes of a sequence that the
// end of a block cut short are carried over and completed by the next block. The
// decoders of EUC-JP, ISO-2022-JP and UTF-16 share this; UTF-8 has its own.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tolvern::codepage {

template <std::size_t kLongest>
class CarriedBytes {
public:
    bool empty() const { return length_ == 0; }
    // The text has ended: true when bytes were carried, which are one ill-formed piece.
    bool Finish()
    {
        const bool had = length_ > 0;
        length_ = 0;
        return had;
    }

    // Decodes [in, end) with `read`, which takes the sequence at p (p < end), writes at
    // most one code point at `out` and advances it, and returns the sequence's length,
    // or 0 (having changed nothing) when `end` cuts the sequence short.
    template <typename Read>
    char32_t* Decode(const unsigned char* in, const unsigned char* end, char32_t* out, Read&& read)
    {
        return Decode(in, end, out, read, [](const unsigned char* p, const unsigned char*, char32_t*&) { return p; });
    }
    // The same with a fast path: `run` takes as many whole sequences of the common
    // kinds at p as it finds (writing their code points at `out` and advancing it)
    // and returns where it stopped; `read` takes the one there.
    template <typename Read, typename Run>
    char32_t* Decode(const unsigned char* in, const unsigned char* end, char32_t* out, Read&& read, Run&& run)
    {
        while (length_ > 0 && in < end) {
            unsigned char joined[2 * kLongest];
            const std::size_t had = length_;
            const std::size_t take = std::min<std::size_t>(kLongest, end - in);
            std::memcpy(joined, bytes_, had);
            std::memcpy(joined + had, in, take);
            const std::size_t used = read(joined, joined + had + take, out);
            if (used == 0) {  // still short: this whole block joins the carried bytes
                std::memcpy(bytes_ + had, in, take);
                length_ += take;
                in += take;
            } else if (used < had) {  // the sequence ended within the carried bytes
                std::memmove(bytes_, bytes_ + used, had - used);
                length_ -= used;
            } else {
                in += used - had;
                length_ = 0;
            }
        }
        while (in < end) {
            in = run(in, end, out);
            if (in == end) break;
            const std::size_t used = read(in, end, out);
            if (used == 0) {
                std::memcpy(bytes_, in, end - in);
                length_ = end - in;
                break;
            }
            in += used;
        }
        return out;
    }

private:
    unsigned char bytes_[kLongest] = {};
    std::size_t length_ = 0;
};

}  // namespace tolvern::codepage
