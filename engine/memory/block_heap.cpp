#include "engine/memory/block_heap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "engine/core/assert.h"
#include "engine/core/prefetch.h"
#include "engine/memory/address_space.h"
#include "engine/memory/use_share.h"

namespace {

// Bytes of one class a thread may keep, and the part of the heap they may come to at most; and
// blocks, at most: a drain or a refill moves half of them and costs a call and a shard's lock.
// A cache starts at the first pair of bounds and grows towards the second as it runs short, so
// that a thread that takes and gives back batches of 10,000 small blocks keeps them, where
// draining and refilling some 20 times a batch cost a tenth of its time; one that only gives
// back, whose blocks another thread takes, keeps few.
constexpr size_t kCacheBytesPerClass = size_t{128} << 10;
constexpr uint32_t kMaxCachedBlocks = 1024;
constexpr size_t kGrownBytesPerClass = size_t{2} << 20;
constexpr uint32_t kMaxGrownBlocks = 16384;
// The largest classes still keep this many: a thread's batch of 4 KB or 8 KB requests would
// otherwise drain and refill a run every few blocks.
constexpr size_t kMinCachedBlocks = 32;
constexpr uint64_t kCapacityPerCachedByte = 64;
constexpr uintptr_t kLineBytes = 64;
// Blocks shorter than this are carved in runs that end on a line.
constexpr size_t kRunBlockBytes = 4 * kLineBytes;
// The C library may hand threads memory side by side: what a thread writes on every take and
// give, its stacks and runs, fills lines of its own (four threads' batches of small blocks ran
// 10% faster so).
constexpr size_t WholeLines(size_t bytes) {
    return (bytes + kLineBytes - 1) / kLineBytes * kLineBytes;
}
// A carver's stretch ends on a page: the processor fetches lines ahead only within one.
constexpr size_t kStretchBytes = 4096;

// Bytes drained into a shard between two flushes of the share of use: a report's peak is off by
// no more than that for each thread at work, and a flush, which writes a line every thread's
// flush writes, comes once in many drains of small blocks.
constexpr size_t kBytesPerFlush = size_t{512} << 10;

// Guards which heap each thread's cache belongs to: taken to attach, return and detach a
// cache, never to take or give a block. Comes before any heap's own lock.
std::mutex& CacheRegistryMutex() {
    static std::mutex* mutex = new std::mutex;  // threads still end after static destructors ran
    return *mutex;
}

bool g_cacheIndexTaken[BlockHeap::kCacheTableSize];  // guarded by CacheRegistryMutex

int32_t TakeCacheIndex() {
    std::lock_guard<std::mutex> hold(CacheRegistryMutex());
    for (int32_t i = 0; i < BlockHeap::kCacheTableSize; ++i) {
        if (g_cacheIndexTaken[i]) continue;
        g_cacheIndexTaken[i] = true;
        return i;
    }
    return -1;
}

}  // namespace

constinit thread_local BlockHeap::ThreadCache BlockHeap::threadCaches_[BlockHeap::kCacheTableSize + 1];
thread_local bool BlockHeap::threadCachesStarted_ = false;
thread_local bool BlockHeap::threadCachesEnded_ = false;
thread_local BlockHeap::FreeNode** BlockHeap::threadStacks_[BlockHeap::kCacheTableSize] = {};

intptr_t BlockHeap::PlaceFromThread(int32_t index) {
    // Even, so that kSitesMark is free: a cache is aligned as far as the thread pointer or further.
    static_assert(alignof(ThreadCache) >= 16);
    return reinterpret_cast<char*>(&threadCaches_[index]) - ThreadPointer();
}

// Gives a thread's cached blocks back to their heaps when the thread ends.
struct ThreadCacheRelease {
    ~ThreadCacheRelease() {
        std::lock_guard<std::mutex> hold(CacheRegistryMutex());
        for (BlockHeap::ThreadCache& cache : BlockHeap::threadCaches_) {
            if (BlockHeap* heap = cache.heap.load(std::memory_order_relaxed)) heap->ReturnCache(cache);
        }
        BlockHeap::threadCachesEnded_ = true;
        for (BlockHeap::FreeNode**& stack : BlockHeap::threadStacks_) {
            std::free(stack);
            stack = nullptr;
        }
    }
};

BlockHeap::BlockHeap(const char* name)
    : Heap(name), cachePlace_(PlaceFromThread(kCacheTableSize)), cacheIndex_(TakeCacheIndex()) {
    static_assert(sizeof(ThreadCache) == 256);
}

BlockHeap::~BlockHeap() {
    DetachCaches();
    DropRuns();
    std::free(std::exchange(pageOwners_, nullptr));
    if (cacheIndex_ < 0) return;
    std::lock_guard<std::mutex> hold(CacheRegistryMutex());
    g_cacheIndexTaken[cacheIndex_] = false;
}

void BlockHeap::Init(void* base, size_t size) {
    DetachCaches();
    Hold hold(*this);
    char* start = AlignUp(static_cast<char*>(base), kMinAlignment);
    if (!base || size <= static_cast<size_t>(start - static_cast<char*>(base))) return;
    size -= static_cast<size_t>(start - static_cast<char*>(base));
    DoForget();
    BindRange(start, size);
    capacity_ = size;
    headerSlots_ = (RangeSize() - 1) / kHeaderBytes;
    front_ = kHeaderBytes + ExtraHeaderBytes();
    const bool caches = cacheIndex_ >= 0;
    // The inline paths place a block right after its header, or after its call-site record, and
    // call no hooks: a kind with other room of its own goes through the checked paths, which
    // place the block and call its hooks.
    keepsSites_ = KeepsSites() && ExtraHeaderBytes() == block_cache::kSiteRoom;
    const bool takenInline = front_ == kHeaderBytes || keepsSites_;
    cachePlace_ = PlaceFromThread(caches && takenInline ? cacheIndex_ : kCacheTableSize);
    if (caches && keepsSites_) cachePlace_ |= block_cache::kSitesMark;
    for (int32_t cls = 0; cls < kCachedClasses; ++cls) {
        const size_t byCapacity = capacity_ / (kCapacityPerCachedByte * ClassBytes(cls));
        const auto limitOf = [&](size_t bytes, size_t blocks) {
            return std::min<size_t>(
                {blocks, std::max<size_t>(bytes / ClassBytes(cls), kMinCachedBlocks), byCapacity});
        };
        const size_t limit = limitOf(kCacheBytesPerClass, kMaxCachedBlocks);
        // A cache of one block would refill and drain on every other call.
        cacheLimits_[cls] = caches && limit >= 4 ? static_cast<uint32_t>(limit) : 0;
        grownLimits_[cls] =
            static_cast<uint32_t>(std::max(limit, limitOf(kGrownBytesPerClass, kMaxGrownBlocks)));
    }
    // Without the pages' owners every drain goes to the drainer's shard, as on a range whose
    // carvers share lines anyway.
    if (caches && CarvesByLines())
        pageOwners_ = static_cast<uint8_t*>(std::calloc(capacity_ / kStretchBytes + 1, 1));
}

bool BlockHeap::InitOverBlock(void* block, size_t size) {
    Init(block, size);
    return IsInitialised();
}

void BlockHeap::Release() {
    Destroy();
}

void BlockHeap::Destroy() {
    DetachCaches();
    Heap::Destroy();
}

uint64_t BlockHeap::Capacity() const {
    Hold hold(*this);
    return capacity_;
}

uint64_t BlockHeap::HighWater() const {
    Hold hold(*this);
    return highWater_;
}

uint64_t BlockHeap::BucketUsage(int32_t bucket) const {
    Hold hold(*this);
    return bucket >= 0 && bucket < kBucketCount ? bucketUsage_[bucket] : 0;
}

uint64_t BlockHeap::FurtherUsage() const {
    Hold hold(*this);
    return furtherUsage_;
}

size_t BlockHeap::FreeBlockCount(int32_t bucket) const {
    Hold hold(*this);
    if (bucket < 0 || bucket >= kClassCount) return 0;
    size_t count = freeCounts_[bucket];
    if (bucket < kCachedClasses) {
        count += ShardBlocksLocked(bucket);
        for (const ThreadCache* cache = caches_; cache; cache = cache->next)
            count += CachedCount(*cache, bucket);
    }
    return count;
}

namespace {

// Blocks from this size on are fetched as a refill brings them (see RefillCache).
constexpr size_t kLargeBlockBytes = 2048;

}  // namespace

// A run's addresses follow it, as many as a full cache of its class drains: the largest classes
// keep few, and their runs stay as small.
struct BlockHeap::BlockRun {
    BlockRun* next;
    uint32_t count;
    FreeNode** Blocks() { return reinterpret_cast<FreeNode**>(this + 1); }
    FreeNode* const* Blocks() const { return reinterpret_cast<FreeNode* const*>(this + 1); }
};

uint32_t BlockHeap::PopRunLocked(int32_t cls, int32_t shard, bool live, FreeNode** into) {
    const auto pop = [&](RunShard& from) {
        return into ? PopShard(from, cls, into) : PopShardToListLocked(from, cls);
    };
    if (shard >= 0) {
        if (const uint32_t count = pop(shards_[shard])) return count;
    }
    for (int32_t other = 0; other < kRunShards; ++other) {
        if ((shardUsers_[other] > 0) != live) continue;
        if (const uint32_t count = pop(shards_[other])) return count;
    }
    return 0;
}

BlockHeap::BlockRun* BlockHeap::RunShard::UnlinkRun(int32_t cls) {
    BlockRun* run = runs[cls];
    if (!run) return nullptr;
    runs[cls] = run->next;
    blocks[cls] -= run->count;
    return run;
}

void BlockHeap::RunShard::KeepSpare(int32_t cls, BlockRun* run) {
    run->next = spare[cls];
    spare[cls] = run;
}

uint32_t BlockHeap::PopShard(RunShard& shard, int32_t cls, FreeNode** into) {
    SpinHold hold(&shard.lock);
    BlockRun* run = shard.UnlinkRun(cls);
    if (!run) return 0;
    std::memcpy(into, run->Blocks(), run->count * sizeof(FreeNode*));
    shard.KeepSpare(cls, run);
    return run->count;
}

uint32_t BlockHeap::PopShardToListLocked(RunShard& shard, int32_t cls) {
    BlockRun* run;
    {
        SpinHold hold(&shard.lock);
        run = shard.UnlinkRun(cls);
        if (!run) return 0;
    }
    // The blocks are written as they join the list: not under the lock other threads spin on.
    PutBlocksLocked(run->Blocks(), run->count, cls);
    SpinHold hold(&shard.lock);
    shard.KeepSpare(cls, run);
    return run->count;
}

bool BlockHeap::PushShard(RunShard& shard, int32_t cls, FreeNode* const* blocks, uint32_t count,
                          bool* flushDue) {
    SpinHold hold(&shard.lock);
    BlockRun* run = shard.spare[cls];
    if (run) {
        shard.spare[cls] = run->next;
    } else {
        // A new run is made outside the lock, which other threads spin on.
        SpinLock::Unlock(&shard.lock);
        const size_t bytes = sizeof(BlockRun) + (size_t{grownLimits_[cls]} + 1) * sizeof(FreeNode*);
        run = static_cast<BlockRun*>(std::aligned_alloc(kLineBytes, WholeLines(bytes)));
        SpinLock::Lock(&shard.lock);
        if (!run) return false;
    }
    run->count = count;
    std::memcpy(run->Blocks(), blocks, count * sizeof(FreeNode*));
    run->next = shard.runs[cls];
    shard.runs[cls] = run;
    shard.blocks[cls] += count;
    if (flushDue) *flushDue = shard.NoteDrained(count * ClassBytes(cls));
    return true;
}

bool BlockHeap::RunShard::NoteDrained(size_t bytes) {
    unflushed += bytes;
    if (unflushed < kBytesPerFlush) return false;
    unflushed = 0;
    return true;
}

// Each block goes back to the thread that first carved its page, wherever it was freed, so that
// its line stays with one thread's blocks: handed on in runs from the thread that freed them, a
// line's blocks would go to whichever threads took those runs, and two processors would write it.
// The blocks of one owner, mostly all, go in one run, in the order they came.
uint32_t BlockHeap::GiveBackToOwners(const ThreadCache& cache, int32_t cls, FreeNode** blocks, uint32_t count,
                                     bool* flushDue) {
    const int32_t own = cache.shard;
    const char* base = RangeBase();
    // Large blocks share at most a line at either end with a neighbour, and their pages' marks, a
    // miss each where their drains go through many pages, would cost more than that line.
    uint8_t* owners = ClassBytes(cls) < kLargeBlockBytes ? pageOwners_ : nullptr;
    // A page's mark as it stands: one more than its owner's shard, 0 for a page no cache carved.
    const auto markOf = [&](const FreeNode* block) -> uint8_t {
        const auto page = static_cast<size_t>(reinterpret_cast<const char*>(block) - base) / kStretchBytes;
        return std::atomic_ref<uint8_t>(owners[page]).load(std::memory_order_relaxed);
    };
    // Most drains are of one owner's blocks alone: a look at each, with no branch, tells.
    const auto allMarked = [&](FreeNode* const* from, FreeNode* const* to, uint8_t mark) {
        if (!owners) return true;
        unsigned differs = 0;
        for (; to - from >= 4; from += 4) {
            differs |= (markOf(from[0]) ^ mark) | (markOf(from[1]) ^ mark) | (markOf(from[2]) ^ mark) |
                       (markOf(from[3]) ^ mark);
        }
        for (; from != to; ++from) differs |= markOf(*from) ^ mark;
        return differs == 0;
    };
    FreeNode** begin = blocks;
    FreeNode** end = blocks + count;
    size_t othersBytes = 0;
    *flushDue = false;
    while (begin != end) {
        const uint8_t mark = owners ? markOf(end[-1]) : 0;
        const int32_t owner = mark != 0 ? mark - 1 : own;
        FreeNode** group =
            allMarked(begin, end, mark)
                ? begin
                : std::partition(begin, end, [&](const FreeNode* block) { return markOf(block) != mark; });
        const auto grouped = static_cast<uint32_t>(end - group);
        bool due = false;
        if (PushShard(shards_[owner], cls, group, grouped, owner == own ? &due : nullptr)) {
            *flushDue |= due;
            if (owner != own) othersBytes += grouped * ClassBytes(cls);
            end = group;
        } else {
            std::rotate(begin, group, end);
            begin += grouped;
        }
    }
    // What went to other shards still counts as this thread's drain, whose share it moved.
    if (othersBytes != 0) {
        SpinHold hold(&shards_[own].lock);
        *flushDue |= shards_[own].NoteDrained(othersBytes);
    }
    return static_cast<uint32_t>(begin - blocks);
}

void BlockHeap::DropRuns() {
    const auto drop = [](BlockRun* run) {
        while (run) std::free(std::exchange(run, run->next));
    };
    for (RunShard& shard : shards_) {
        SpinHold hold(&shard.lock);
        for (BlockRun*& run : shard.runs) drop(std::exchange(run, nullptr));
        std::fill(std::begin(shard.blocks), std::end(shard.blocks), 0);
        for (BlockRun*& run : shard.spare) drop(std::exchange(run, nullptr));
        shard.unflushed = 0;
    }
}

void BlockHeap::PutBlocksLocked(FreeNode* const* blocks, uint32_t count, int32_t cls) {
    for (uint32_t i = 0; i < count; ++i) PutStartLocked(reinterpret_cast<char*>(blocks[i]), cls);
}

size_t BlockHeap::ShardBlocksLocked(int32_t cls) const {
    size_t blocks = 0;
    for (const RunShard& shard : shards_) {
        SpinHold hold(&shard.lock);
        blocks += shard.blocks[cls];
    }
    return blocks;
}

int32_t BlockHeap::TakeShardLocked() {
    // Among the shards with fewest live caches the fullest, in turn among equals, so that the
    // runs of a thread that ended go to one thread, not in pieces to every short one.
    const auto blocksOf = [](const RunShard& shard) {
        SpinHold hold(&shard.lock);
        size_t blocks = 0;
        for (size_t count : shard.blocks) blocks += count;
        return blocks;
    };
    int32_t best = attached_ % kRunShards;
    size_t bestBlocks = blocksOf(shards_[best]);
    for (int32_t step = 1; step < kRunShards; ++step) {
        const int32_t shard = (attached_ + step) % kRunShards;
        const size_t blocks = blocksOf(shards_[shard]);
        const bool fewer = shardUsers_[shard] < shardUsers_[best];
        if (fewer || (shardUsers_[shard] == shardUsers_[best] && blocks > bestBlocks)) {
            best = shard;
            bestBlocks = blocks;
        }
    }
    ++attached_;
    ++shardUsers_[best];
    return best;
}

bool BlockHeap::MayCarveLocked(const ThreadCache& carver, int32_t cls) {
    const size_t carved = bucketUsage_[cls] / ClassBytes(cls);
    // Blocks out: those the other live caches hold are read as they stand, and each cache counted
    // one over, as it may be draining, so that the count stays under what is truly out and the
    // carving within twice that. The carver's own is empty, as it refills: what the refill puts
    // in it is about to be taken, and counted as held it would cut short a run of blocks to the
    // end of a line. Every cache counted as full, a cache of a thousand blocks would keep a thread
    // taking other live threads' runs, on lines they write, where carving is due.
    size_t cached = 1;
    for (const ThreadCache* cache = caches_; cache; cache = cache->next) {
        if (cache != &carver) cached += CachedCount(*cache, cls) + 1;
    }
    const size_t held = freeCounts_[cls] + ShardBlocksLocked(cls) + cached;
    const size_t out = carved > held ? carved - held : 0;
    outHighWater_[cls] = std::max(outHighWater_[cls], out);
    return carved < 2 * outHighWater_[cls];
}

char* BlockHeap::TakeStartLocked(int32_t cls, int32_t carver) {
    if (FreeNode* node = freeLists_[cls]) {
        freeLists_[cls] = node->next;
        --freeCounts_[cls];
        return reinterpret_cast<char*>(node);
    }
    // A run joins the shared list, which is empty: the next take finds its blocks there.
    if (cls < kCachedClasses &&
        (PopRunLocked(cls, -1, false, nullptr) != 0 || PopRunLocked(cls, -1, true, nullptr) != 0))
        return TakeStartLocked(cls, carver);
    return CarveLocked(cls, carver);
}

bool BlockHeap::CarvesByLines() const {
    return (front_ == kHeaderBytes || keepsSites_) &&
           reinterpret_cast<uintptr_t>(RangeBase()) % kLineBytes == 0;
}

char* BlockHeap::CarveLocked(int32_t cls, int32_t carver) {
    const size_t classBytes = ClassBytes(cls);
    // A range off a line boundary has no lines to keep apart, and a kind with other room of its
    // own is not listed: both carve end to end, as for one carver.
    if (!CarvesByLines()) carver = kRunShards;
    size_t at = 0;
    if (!CarveOffsetLocked(carver, classBytes, &at)) return nullptr;
    // A page keeps its first carver: blocks of a thread that follows on in the page go back with
    // those of the page's first lines, which that thread's lines never share.
    if (pageOwners_ && carver < kRunShards) {
        std::atomic_ref<uint8_t> owner(pageOwners_[at / kStretchBytes]);
        if (owner.load(std::memory_order_relaxed) == 0)
            owner.store(static_cast<uint8_t>(carver + 1), std::memory_order_relaxed);
    }
    char* start = RangeBase() + at;
    if (front_ != kHeaderBytes) OnBlockCarved(start, cls);
    highWater_ = std::max<uint64_t>(highWater_, at + classBytes);
    (cls < kBucketCount ? bucketUsage_[cls] : furtherUsage_) += classBytes;
    return start;
}

bool BlockHeap::CarveOffsetLocked(int32_t carver, size_t bytes, size_t* at) {
    Stretch& own = stretches_[carver];
    if (FitsStretch(own, bytes)) {
        *at = TakeFromStretchLocked(own, bytes);
        return true;
    }
    // The last carver's stretch ends where the carving does, so it carves on from its rest: a
    // thread that carves alone packs its blocks end to end.
    const size_t end = carver == lastCarver_ && bytes <= capacity_ - own.at ? StretchEnd(own.at, bytes) : 0;
    if (end != 0) {
        own.end = carved_ = end;
        own.alone = true;
        *at = TakeFromStretchLocked(own, bytes);
        return true;
    }
    if (StartStretchLocked(carver, bytes)) {
        *at = TakeFromStretchLocked(own, bytes);
        return true;
    }
    // The range is used up: the rest of any carver's stretch goes to whoever asks.
    for (Stretch& other : stretches_) {
        if (!FitsStretch(other, bytes)) continue;
        *at = TakeFromStretchLocked(other, bytes);
        return true;
    }
    return false;
}

// A carver's first stretch follows on from the blocks of a last carver that carved on alone, so
// that threads that carve one after another pack end to end; any other starts past the carving,
// on pages of its own. The rest of the line stays with the last carver, which may take a smaller
// block there. What the carver had left is too short for its block, and unused from now on.
bool BlockHeap::StartStretchLocked(int32_t carver, size_t bytes) {
    Stretch& own = stretches_[carver];
    Stretch& last = stretches_[lastCarver_];
    Stretch fresh = own.end == 0 && last.alone ? StretchFrom(last.at, bytes) : Stretch{};
    if (!FitsStretch(fresh, bytes)) fresh = StretchFrom(carved_, bytes);
    if (!FitsStretch(fresh, bytes)) return false;
    last.end = fresh.at;
    NoteRestLocked(last);
    unusedBytes_ += own.end - own.at;
    own = fresh;
    carved_ = fresh.end;
    lastCarver_ = carver;
    return true;
}

// A kind that keeps call sites lists its blocks end to end, so each rest holds a record that says
// how far it runs: a line more where the rest of a line is too short for one.
BlockHeap::Stretch BlockHeap::StretchFrom(size_t from, size_t bytes) const {
    size_t lineRest = (kLineBytes - from % kLineBytes) % kLineBytes;
    if (keepsSites_ && lineRest != 0 && lineRest < sizeof(SiteRecord)) lineRest += kLineBytes;
    if (lineRest + bytes > capacity_ - from) return {};
    const size_t start = from + lineRest;
    const size_t end = StretchEnd(start, bytes);
    return end != 0 ? Stretch{start, end} : Stretch{};
}

// Following on from the last carver, a stretch takes the rest it had, up to the carving's end. A
// page more where a kind that keeps call sites would be left a rest too short for its record;
// where the range ends too soon for that, the stretch ends with the block, if it reaches as far.
size_t BlockHeap::StretchEnd(size_t at, size_t bytes) const {
    const auto base = reinterpret_cast<uintptr_t>(RangeBase());
    size_t end = AlignUp(base + std::max(at + bytes, carved_), kStretchBytes) - base;
    if (!FitsStretch({at, end}, bytes)) end += kStretchBytes;
    end = std::min<size_t>(end, capacity_);
    if (FitsStretch({at, end}, bytes)) return end;
    return at + bytes >= carved_ ? at + bytes : 0;
}

bool BlockHeap::FitsStretch(const Stretch& stretch, size_t bytes) const {
    const size_t rest = stretch.end - stretch.at;
    return bytes <= rest && (!keepsSites_ || rest == bytes || rest - bytes >= sizeof(SiteRecord));
}

size_t BlockHeap::TakeFromStretchLocked(Stretch& stretch, size_t bytes) {
    const size_t at = stretch.at;
    stretch.at += bytes;
    NoteRestLocked(stretch);
    return at;
}

void BlockHeap::NoteRestLocked(const Stretch& stretch) {
    if (keepsSites_ && stretch.end != stretch.at)
        OnRestLeft(RangeBase() + stretch.at, stretch.end - stretch.at);
}

void BlockHeap::PutStartLocked(char* start, int32_t cls) {
    auto* node = reinterpret_cast<FreeNode*>(start);
    node->next = freeLists_[cls];
    freeLists_[cls] = node;
    ++freeCounts_[cls];
}

char* BlockHeap::PlaceBlock(char* start, int32_t cls, size_t size, size_t alignment,
                            std::source_location loc) {
    const size_t front = sizeof(BlockHeader) + ExtraHeaderBytes();
    char* user = AlignUp(start + front, alignment);
    WriteHeader(user, cls, static_cast<uint64_t>(user - start));
    OnBlockTaken(user, size, loc);
    return user;
}

int32_t BlockHeap::LiveClass(void* block, char** start) const {
    static_assert(sizeof(BlockHeader) == kHeaderBytes);
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    const bool headerInside = user - sizeof(BlockHeader) >= RangeBase();
    const bool valid = headerInside && LiveMagic(header->magic) && header->cls >= 0 &&
                       header->cls < kClassCount &&
                       OffsetOf(*header) <= static_cast<uint64_t>(user - RangeBase()) &&
                       RecordLive(user - OffsetOf(*header));
    if (!::Check(valid, "live block-heap block", "freed block is not live (double free or stray pointer)"))
        return -1;
    *start = user - OffsetOf(*header);
    return header->cls;
}

// A kind that keeps call sites marks a free block in its record (its hook has done so), so that
// the inline take writes no header: the header stays as it is. Any other kind's header dies.
void BlockHeap::KillHeader(char* user) {
    if (!keepsSites_) reinterpret_cast<BlockHeader*>(user - kHeaderBytes)->magic = 0;
}

void* BlockHeap::DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) {
    const int32_t cls = ClassFor(size, alignment);
    if (cls < 0) return nullptr;
    char* start = TakeStartLocked(cls, kRunShards);
    if (!start) return nullptr;
    *taken = ClassBytes(cls);
    return PlaceBlock(start, cls, size, alignment, loc);
}

size_t BlockHeap::DoFree(void* block) {
    char* start = nullptr;
    const int32_t cls = LiveClass(block, &start);
    if (cls < 0) return 0;
    OnBlockGiven(static_cast<char*>(block));
    KillHeader(static_cast<char*>(block));
    PutStartLocked(start, cls);
    return ClassBytes(cls);
}

void* BlockHeap::CheckedAlloc(size_t size, size_t alignment) {
    return Heap::Alloc(size, alignment);
}

bool BlockHeap::CheckedFree(void* block, size_t size, size_t alignment) {
    Heap::Free(block, size, alignment);
    return true;
}

bool BlockHeap::CheckedFreeIfMine(void* block, size_t, size_t) {
    if (!Initialised() || !InRange(block, RangeBase(), RangeSize())) return false;
    Heap::Free(block, 0, 0);
    return true;
}

// Defined ahead of the checked paths so that both inline it. Only a class that is cached
// asks, so the heap has a place of its own.
inline BlockHeap::ThreadCache* BlockHeap::CacheOfThisThread() {
    ThreadCache& cache = threadCaches_[cacheIndex_];
    if (cache.heap.load(std::memory_order_relaxed) == this) return &cache;
    return AttachThisThread();
}

void* BlockHeap::TakeBlock(size_t size, size_t alignment, std::source_location loc) {
    const int32_t cls = ClassFor(size, alignment);
    ThreadCache* cache = Cached(cls) && OpenWithoutBudget() ? CacheOfThisThread() : nullptr;
    if (!cache) return Heap::TakeBlock(size, alignment, loc);
    if (!NextKept(*cache, cls) && !RefillCache(*cache, cls)) return nullptr;
    FreeNode** top = TopOf(*cache, cls);
    char* start = reinterpret_cast<char*>(top[-1]);
    block_cache::TakeKept(*cache, cache->classes[cls], cls, top);
    char* user = AlignUp(start + front_, alignment);
    WriteHeader(user, cls, static_cast<uint64_t>(user - start));
    if (front_ != kHeaderBytes) OnBlockTaken(user, size, loc);
    return user;
}

void BlockHeap::GiveBlock(void* block) {
    // A heap without memory has nothing to take back; its blocks went with its range.
    if (!Initialised()) return;
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<BlockHeader*>(user - kHeaderBytes);
    const bool live = InRange(block, RangeBase(), RangeSize()) && user - kHeaderBytes >= RangeBase() &&
                      LiveMagic(header->magic) && Cached(header->cls) &&
                      OffsetOf(*header) <= static_cast<uint64_t>(user - RangeBase()) &&
                      RecordLive(user - OffsetOf(*header));
    // Anything else takes the checked path: big classes and faults.
    if (!live) return Heap::GiveBlock(block);
    const int32_t cls = header->cls;
    char* start = user - OffsetOf(*header);
    if (front_ != kHeaderBytes) OnBlockGiven(user);
    KillHeader(user);
    ThreadCache* cache = CacheOfThisThread();
    if (!cache) {
        Hold hold(*this);
        PutStartLocked(start, cls);
        flushed_.use.fetch_sub(static_cast<int64_t>(ClassBytes(cls)), std::memory_order_relaxed);
        return;
    }
    // The cache's stack has room for one block past its limit, which the drain then gives back.
    block_cache::KeepFreed(*cache, cache->classes[cls], cls, TopOf(*cache, cls),
                           reinterpret_cast<FreeNode*>(start));
    if (CachedCount(*cache, cls) > LimitOf(*cache, cls)) DrainCache(*cache, cls);
}

BlockHeap::ThreadCache* BlockHeap::AttachThisThread() {
    if (threadCachesEnded_) return nullptr;  // the thread is ending: its blocks go to the shared lists
    if (!threadCachesStarted_) {
        static thread_local ThreadCacheRelease release;
        (void)release;
        threadCachesStarted_ = true;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    ThreadCache& cache = threadCaches_[cacheIndex_];
    // A cache left by a heap that had this place before was emptied when that heap let it go.
    EmptyCache(cache);
    ClearShare(cache.share);
    Hold hold(*this);
    cache.next = caches_;
    // Each class's stack holds its grown limit and the one block more a full cache takes before
    // it drains, above the null at its bottom; a refill may bring one as large. Only the nulls
    // and the states are written, and the regions are reserved rather than used: no place above
    // a top is read, and the pages past the places in use are never touched.
    static_assert(sizeof(uint64_t) + sizeof(FreeNode*) * (kMaxGrownBlocks + 3) <= kStackRegionBytes);
    FreeNode**& stack = threadStacks_[cacheIndex_];
    if (!stack) {
        stack = static_cast<FreeNode**>(
            std::aligned_alloc(kStackRegionBytes, kCachedClasses * kStackRegionBytes));
        if (!stack) return nullptr;
    }
    cache.shard = TakeShardLocked();
    caches_ = &cache;
    for (int32_t cls = 0; cls < kCachedClasses; ++cls) {
        FreeNode** bottom = BottomOf(stack + cls * (kStackRegionBytes / sizeof(FreeNode*)));
        *bottom = nullptr;
        SetTop(cache, cls, bottom + 1);
        StackStateOf(cache, cls) = 0;
        SetLimit(cache, cls, cacheLimits_[cls]);
    }
    cache.heap.store(this, std::memory_order_relaxed);
    return &cache;
}

bool BlockHeap::RefillCache(ThreadCache& cache, int32_t cls) {
    // A cache that runs short keeps more: a thread that gives its blocks back in batches as large
    // as it takes them then neither drains nor refills, and one that only takes holds little.
    SetLimit(cache, cls, std::min(grownLimits_[cls], 2 * LimitOf(cache, cls)));
    StackStateOf(cache, cls) |= kRefilledSinceDrain;
    // The cache is empty, and its stack holds a full cache's drain: a run fills it from the bottom.
    FreeNode** top = TopOf(cache, cls);
    uint32_t blocks = PopShard(shards_[cache.shard], cls, top);
    if (blocks == 0) {
        Hold hold(*this);
        if (!OpenWithoutBudget()) return false;
        FlushShare(cache);
        blocks = PopRunLocked(cls, cache.shard, false, top);
        if (blocks == 0 && RefillFromListsLocked(cache, cls, true)) return true;
        // Past the bound another live thread's runs come before carving on: memory stays
        // bounded when one thread takes what another gives back.
        if (blocks == 0) blocks = PopRunLocked(cls, -1, true, top);
        if (blocks == 0) return RefillFromListsLocked(cache, cls, false);
    }
    // A take writes its block's header: the lines of large blocks, which the processor fetches
    // ahead of no neighbour, are asked for side by side now.
    if (ClassBytes(cls) >= kLargeBlockBytes) {
        for (uint32_t i = blocks; i > 0; --i) PrefetchToWrite(top[i - 1], 1);
    }
    SetTop(cache, cls, top + blocks);
    return true;
}

// No run of this thread's or an ended one's is left. Carving keeps this thread's blocks on
// pages of its own, where taking another live thread's runs would share lines with it.
bool BlockHeap::RefillFromListsLocked(ThreadCache& cache, int32_t cls, bool bounded) {
    uint32_t moved = 0;
    const uint32_t want = LimitOf(cache, cls) / 2;
    while (moved < want && freeLists_[cls]) {
        FreeNode* node = freeLists_[cls];
        freeLists_[cls] = node->next;
        PushKept(cache, cls, node);
        ++moved;
    }
    freeCounts_[cls] -= moved;
    // Blocks are carved one at a time, or blocks of a few lines on to the end of a line, so that
    // the high water stays near that of blocks taken. A run that ends on a line leaves the next
    // carver no rest to pass over, where this thread carves on end to end.
    if (moved == 0) {
        if (bounded && !MayCarveLocked(cache, cls)) return false;
        char* start = bounded ? CarveLocked(cls, cache.shard) : TakeStartLocked(cls, cache.shard);
        if (!start) return false;
        PushKept(cache, cls, reinterpret_cast<FreeNode*>(start));
        moved = 1;
        // Their rests would be a large share. Only on from a block just carved where the thread's
        // stretch goes on, not from a block reused or carved in another's rest.
        const Stretch& own = stretches_[cache.shard];
        while (ClassBytes(cls) < kRunBlockBytes && CarvesByLines() && moved < want &&
               own.at % kLineBytes != 0 && RangeBase() + own.at == start + ClassBytes(cls) &&
               (!bounded || MayCarveLocked(cache, cls))) {
            start = CarveLocked(cls, cache.shard);
            if (!start) break;
            PushKept(cache, cls, reinterpret_cast<FreeNode*>(start));
            ++moved;
        }
    }
    return true;
}

void BlockHeap::DrainCache(ThreadCache& cache, int32_t cls) {
    // The blocks to give back are cut off the list before the lock is taken: the list is this
    // thread's own. A cache that drains again with no refill in between gives back more of what
    // it is given: a thread that frees what another takes keeps no more than at first.
    uint64_t& state = StackStateOf(cache, cls);
    if ((state & kRefilledSinceDrain) == 0)
        SetLimit(cache, cls, std::max(cacheLimits_[cls], LimitOf(cache, cls) / 2));
    state &= ~kRefilledSinceDrain;
    const uint32_t keep = LimitOf(cache, cls) / 2;
    const uint32_t count = CachedCount(cache, cls);
    if (count <= keep) return;
    const uint32_t drained = count - keep;
    // The last blocks given back go, from the stack's top: the blocks that stay need no move, and
    // draining the oldest measured no faster.
    FreeNode** rest = TopOf(cache, cls) - drained;
    bool flushDue = false;
    const uint32_t unpushed = GiveBackToOwners(cache, cls, rest, drained, &flushDue);
    SetTop(cache, cls, rest);
    if (unpushed != 0) {
        Hold hold(*this);
        PutBlocksLocked(rest, unpushed, cls);
    }
    if (unpushed != 0 || flushDue) FlushShare(cache);
}

void BlockHeap::FlushShare(ThreadCache& cache) {
    // The peak is judged from the flushed count and this share alone: reading the other threads'
    // shares here would cost a cache miss each. Exact while one thread makes the use, as the
    // shares promise; with several, as if their flushes had come one after another.
    const int64_t delta = ShareDelta(cache.share);
    const int64_t high = cache.share.high.load(std::memory_order_relaxed);
    ClearShare(cache.share);
    const int64_t before = flushed_.use.fetch_add(delta, std::memory_order_relaxed);
    const int64_t judged = static_cast<int64_t>(BaseUse()) + before + high;
    int64_t peak = flushed_.peak.load(std::memory_order_relaxed);
    while (judged > peak && !flushed_.peak.compare_exchange_weak(peak, judged, std::memory_order_relaxed)) {
    }
}

void BlockHeap::ReturnCache(ThreadCache& cache) {
    Hold hold(*this);
    FlushShare(cache);
    // The blocks go back to the shards of their lines, the thread's own for the next thread there.
    for (int32_t cls = 0; cls < kCachedClasses; ++cls) {
        const uint32_t count = CachedCount(cache, cls);
        if (count == 0) continue;
        FreeNode** blocks = TopOf(cache, cls) - count;
        bool flushDue = false;
        PutBlocksLocked(blocks, GiveBackToOwners(cache, cls, blocks, count, &flushDue), cls);
    }
    EmptyCache(cache);
    ThreadCache** link = &caches_;
    while (*link != &cache) link = &(*link)->next;
    *link = cache.next;
    --shardUsers_[cache.shard];
    cache.heap.store(nullptr, std::memory_order_relaxed);
}

void BlockHeap::DetachCaches() {
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    Hold hold(*this);
    // The cached blocks go with the range: no thread may take one from its cache again.
    for (ThreadCache* cache = caches_; cache; cache = cache->next) {
        EmptyCache(*cache);
        cache->heap.store(nullptr, std::memory_order_relaxed);
    }
    caches_ = nullptr;
    flushed_.use.store(0, std::memory_order_relaxed);
    flushed_.peak.store(0, std::memory_order_relaxed);
    std::fill(std::begin(shardUsers_), std::end(shardUsers_), 0);
}

int64_t BlockHeap::SignedUseLocked() const {
    int64_t use = static_cast<int64_t>(Heap::UseLocked()) + flushed_.use.load(std::memory_order_relaxed);
    for (const ThreadCache* cache = caches_; cache; cache = cache->next) use += ShareDelta(cache->share);
    return use;
}

size_t BlockHeap::UseLocked() const {
    return static_cast<size_t>(std::max<int64_t>(SignedUseLocked(), 0));
}

size_t BlockHeap::PeakLocked() const {
    const int64_t total = SignedUseLocked();
    int64_t peak = std::max(
        {static_cast<int64_t>(Heap::PeakLocked()), flushed_.peak.load(std::memory_order_relaxed), total});
    for (const ThreadCache* cache = caches_; cache; cache = cache->next)
        peak = std::max(peak, PeakFromShare(cache->share, total));
    return static_cast<size_t>(std::max<int64_t>(peak, 0));
}

bool BlockHeap::DoCheck() const {
    uint64_t usage = furtherUsage_;
    for (uint64_t bytes : bucketUsage_) usage += bytes;
    for (const Stretch& stretch : stretches_) {
        if (stretch.at > stretch.end || stretch.end > carved_) return false;
        usage += stretch.end - stretch.at;
    }
    if (usage + unusedBytes_ != carved_ || carved_ > capacity_) return false;
    for (int32_t cls = 0; cls < kClassCount; ++cls) {
        size_t count = 0;
        for (const FreeNode* node = freeLists_[cls]; node; node = node->next) {
            const char* at = reinterpret_cast<const char*>(node);
            if (at < RangeBase() || at + ClassBytes(cls) > RangeBase() + carved_) return false;
            if (++count > freeCounts_[cls]) return false;  // a loop or a stray link
        }
        if (count != freeCounts_[cls]) return false;
    }
    for (int32_t cls = 0; cls < kCachedClasses; ++cls) {
        if (!ShardsSoundLocked(cls)) return false;
    }
    return true;
}

bool BlockHeap::ShardsSoundLocked(int32_t cls) const {
    auto carvedBlock = [&](const void* block) {
        const char* at = static_cast<const char*>(block);
        return at >= RangeBase() && at + ClassBytes(cls) <= RangeBase() + carved_;
    };
    for (const RunShard& shard : shards_) {
        SpinHold hold(&shard.lock);
        size_t count = 0;
        // The runs lie apart from the blocks, out of a caller's reach: what they hold must add up.
        for (const BlockRun* run = shard.runs[cls]; run; run = run->next) {
            if (!std::all_of(run->Blocks(), run->Blocks() + run->count, carvedBlock)) return false;
            count += run->count;
        }
        if (count != shard.blocks[cls]) return false;
    }
    return true;
}

void BlockHeap::DoForget() {
    capacity_ = highWater_ = furtherUsage_ = 0;
    headerSlots_ = 0;
    carved_ = unusedBytes_ = 0;
    std::fill(std::begin(stretches_), std::end(stretches_), Stretch{});
    lastCarver_ = kRunShards;
    std::fill(std::begin(bucketUsage_), std::end(bucketUsage_), 0);
    std::fill(std::begin(freeCounts_), std::end(freeCounts_), 0);
    std::fill(std::begin(freeLists_), std::end(freeLists_), nullptr);
    DropRuns();
    std::fill(std::begin(cacheLimits_), std::end(cacheLimits_), 0);
    std::fill(std::begin(grownLimits_), std::end(grownLimits_), 0);
    std::fill(std::begin(outHighWater_), std::end(outHighWater_), 0);
    std::free(std::exchange(pageOwners_, nullptr));
}
