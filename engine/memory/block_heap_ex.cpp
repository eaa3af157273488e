#include "engine/memory/block_heap_ex.h"

#include "engine/memory/address_space.h"

struct BlockHeapEx::Track {
    Track* previous;
    Track* next;
    const char* file;
    uint32_t line;
    size_t size;
};

size_t BlockHeapEx::ExtraHeaderBytes() const {
    return AlignUp(sizeof(Track), kMinAlignment);
}

void BlockHeapEx::OnBlockTaken(char* user, size_t size, std::source_location loc) {
    auto* track = reinterpret_cast<Track*>(user - kHeaderBytes - ExtraHeaderBytes());
    *track = {nullptr, live_, loc.file_name(), loc.line(), size};
    if (live_) live_->previous = track;
    live_ = track;
}

void BlockHeapEx::OnBlockGiven(char* user) {
    auto* track = reinterpret_cast<Track*>(user - kHeaderBytes - ExtraHeaderBytes());
    (track->previous ? track->previous->next : live_) = track->next;
    if (track->next) track->next->previous = track->previous;
}

void BlockHeapEx::DoForget() {
    live_ = nullptr;
    BlockHeap::DoForget();
}

std::vector<BlockHeapEx::LiveBlock> BlockHeapEx::LiveBlocks() const {
    Hold hold(*this);
    std::vector<LiveBlock> blocks;
    for (const Track* track = live_; track; track = track->next)
        blocks.push_back({track->file, track->line, track->size});
    return blocks;
}
