#include "BlockPipeline.h"

#include <cerrno>
#include <memory>
#include <vector>

namespace tolvern {
namespace {

class Pipeline {
public:
    Pipeline(std::FILE* out, std::initializer_list<BlockStage*> stages) : out_(out), stages_(stages)
    {
        // Each stage's buffer holds what it makes of the most the stage before can give.
        std::size_t bound = kStreamBlockSize;
        for (BlockStage* stage : stages_) {
            bound = stage->MaxOutput(bound);
            buffers_.push_back(std::make_unique_for_overwrite<char[]>(bound));
        }
    }

    // Hands n bytes to stage `first` and on through the rest, then writes them.
    bool Push(std::size_t first, const unsigned char* data, std::size_t n)
    {
        for (std::size_t k = first; k < stages_.size(); ++k) {
            if (stages_[k]->PassesThrough()) {
                stages_[k]->Watch(data, n);
                continue;
            }
            char* buffer = buffers_[k].get();
            n = static_cast<std::size_t>(stages_[k]->Feed(data, n, buffer) - buffer);
            data = reinterpret_cast<const unsigned char*>(buffer);
        }
        return Write(data, n);
    }

    bool FinishAll()
    {
        for (std::size_t k = 0; k < stages_.size(); ++k) {
            char* buffer = buffers_[k].get();
            const std::size_t n = static_cast<std::size_t>(stages_[k]->Finish(buffer) - buffer);
            if (!Push(k + 1, reinterpret_cast<const unsigned char*>(buffer), n)) return false;
        }
        return true;
    }

private:
    bool Write(const unsigned char* data, std::size_t n)
    {
        return n == 0 || std::fwrite(data, 1, n, out_) == n;
    }

    std::FILE* out_;
    std::vector<BlockStage*> stages_;
    std::vector<std::unique_ptr<char[]>> buffers_;
};

}  // namespace

StreamResult RunBlockPipeline(std::FILE* in, std::FILE* out, std::initializer_list<BlockStage*> stages)
{
    Pipeline pipeline(out, stages);
    auto block = std::make_unique_for_overwrite<unsigned char[]>(kStreamBlockSize);
    StreamResult result;
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, kStreamBlockSize, in);
        if (got < kStreamBlockSize && std::ferror(in)) result = {StreamStatus::ReadError, errno};
        if (got > 0 && !pipeline.Push(0, block.get(), got)) return {StreamStatus::WriteError, errno};
        if (got < kStreamBlockSize) break;
    }
    if (!pipeline.FinishAll()) return {StreamStatus::WriteError, errno};
    return result;
}

}  // namespace tolvern
