#include "engine/memory/block_heap.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/core/assert.h"
#include "engine/memory/address_space.h"

namespace {

constexpr uint32_t kBlockMagic = 0x424c4b48u;

// Sits right before every block of a block heap.
struct alignas(16) BlockHeader {
    uint32_t magic;
    int32_t cls;
    uint64_t offset;  // from the carved start to the block
};

}  // namespace

void BlockHeap::Init(void* base, size_t size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    char* start = AlignUp(static_cast<char*>(base), kMinAlignment);
    if (!base || size <= static_cast<size_t>(start - static_cast<char*>(base))) return;
    size -= static_cast<size_t>(start - static_cast<char*>(base));
    DoForget();
    BindRange(start, size);
    capacity_ = size;
}

bool BlockHeap::InitOverBlock(void* block, size_t size) {
    Init(block, size);
    return IsInitialised();
}

void BlockHeap::Release() {
    Destroy();
}

uint64_t BlockHeap::Capacity() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return capacity_;
}

uint64_t BlockHeap::HighWater() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return highWater_;
}

uint64_t BlockHeap::BucketUsage(int32_t bucket) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bucket >= 0 && bucket < kBucketCount ? bucketUsage_[bucket] : 0;
}

uint64_t BlockHeap::FurtherUsage() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return furtherUsage_;
}

size_t BlockHeap::FreeBlockCount(int32_t bucket) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bucket >= 0 && bucket < kClassCount ? freeCounts_[bucket] : 0;
}

void* BlockHeap::DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) {
    const size_t front = sizeof(BlockHeader) + ExtraHeaderBytes();
    const size_t slack = alignment > kMinAlignment ? alignment - kMinAlignment : 0;
    if (size > SIZE_MAX / 4 - front - slack) return nullptr;
    const size_t need = size + front + slack;
    int32_t cls = 0;
    while (cls < kClassCount && ClassBytes(cls) < need) ++cls;
    if (cls == kClassCount) return nullptr;
    const size_t classBytes = ClassBytes(cls);
    char* start = nullptr;
    if (FreeNode* node = freeLists_[cls]) {
        freeLists_[cls] = node->next;
        --freeCounts_[cls];
        start = reinterpret_cast<char*>(node);
    } else {
        if (classBytes > capacity_ - carved_) return nullptr;
        start = RangeBase() + carved_;
        carved_ += classBytes;
        highWater_ = std::max<uint64_t>(highWater_, carved_);
        (cls < kBucketCount ? bucketUsage_[cls] : furtherUsage_) += classBytes;
    }
    char* user = AlignUp(start + front, alignment);
    auto* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    *header = {kBlockMagic, cls, static_cast<uint64_t>(user - start)};
    OnBlockTaken(user, size, loc);
    *taken = classBytes;
    return user;
}

size_t BlockHeap::DoFree(void* block) {
    static_assert(sizeof(BlockHeader) == kHeaderBytes);
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    const bool headerInside = user - sizeof(BlockHeader) >= RangeBase();
    const bool valid = headerInside && header->magic == kBlockMagic && header->cls >= 0 &&
                       header->cls < kClassCount &&
                       header->offset <= static_cast<uint64_t>(user - RangeBase());
    if (!::Check(valid, "live block-heap block", "freed block is not live (double free or stray pointer)"))
        return 0;
    const int32_t cls = header->cls;
    char* start = user - header->offset;
    header->magic = 0;
    OnBlockGiven(user);
    auto* node = reinterpret_cast<FreeNode*>(start);
    node->next = freeLists_[cls];
    freeLists_[cls] = node;
    ++freeCounts_[cls];
    return ClassBytes(cls);
}

bool BlockHeap::DoCheck() const {
    uint64_t usage = furtherUsage_;
    for (uint64_t bytes : bucketUsage_) usage += bytes;
    if (usage != carved_ || carved_ > capacity_) return false;
    for (int32_t cls = 0; cls < kClassCount; ++cls) {
        size_t count = 0;
        for (const FreeNode* node = freeLists_[cls]; node; node = node->next) {
            const char* at = reinterpret_cast<const char*>(node);
            if (at < RangeBase() || at + ClassBytes(cls) > RangeBase() + carved_) return false;
            if (++count > freeCounts_[cls]) return false;  // a loop or a stray link
        }
        if (count != freeCounts_[cls]) return false;
    }
    return true;
}

void BlockHeap::DoForget() {
    capacity_ = highWater_ = furtherUsage_ = 0;
    carved_ = 0;
    std::fill(std::begin(bucketUsage_), std::end(bucketUsage_), 0);
    std::fill(std::begin(freeCounts_), std::end(freeCounts_), 0);
    std::fill(std::begin(freeLists_), std::end(freeLists_), nullptr);
}
