#pragma once

// A bucket heap of block classes carved from one range.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/thread_pointer.h"
#include "engine/memory/alloc_fast_path.h"
#include "engine/memory/heap.h"
#include "engine/memory/use_share.h"

// A bucket heap: blocks of classes carved from one range, each class with free blocks that it
// reuses. A block of class c is its header and 16 << c bytes (see
// engine/memory/alloc_fast_path.h). Buckets 0 to 23 are classes 0 to 23, blocks of 32 bytes to
// 128 MB and a header; larger blocks are counted as further usage.
//
// Each thread keeps spare blocks of the small classes in a cache of its own, so that
// taking and giving back a block takes no lock: a thread refills its cache from a shard of its
// own under that shard's lock, and takes the heap's lock only when its shard is empty and to
// carve new blocks. A block freed on another thread than the one that took it goes to the
// freeing thread's cache, and as that drains, to the shard of the thread that first carved its
// page. Reports of use add the threads' shares (see engine/memory/use_share.h); free-block
// counts include the cached blocks. A kind that keeps room of its own in front of each block
// caches too, through the checked paths, which place the block after that room and call its
// hooks; a kind that keeps each live block's call site there takes the inline paths, which write
// and clear the record as its hooks would.
class BlockHeap : public Heap {
public:
    static constexpr int32_t kBucketCount = 24;
    // Heaps that may keep thread caches at once; a further heap takes its blocks under its lock.
    static constexpr int32_t kCacheTableSize = 128;

    BlockHeap() : BlockHeap(nullptr) {}
    explicit BlockHeap(const char* name);
    ~BlockHeap() override;

    // The fast paths, inline so that a caller holding the heap itself pays no call: a small
    // block of this thread's cache taken or given back with no lock; anything else goes
    // through the checked paths of the base.
    [[gnu::always_inline]] void* Alloc(size_t size, size_t alignment) final;
    [[gnu::always_inline]] void Free(void* block, size_t size, size_t alignment) final;
    // A block in the heap's range is its own (its header decides whether it is live). Inline
    // too: a free through the current heap asks it first.
    [[gnu::always_inline]] bool FreeIfMine(void* block, size_t size, size_t alignment) final;
    // The inline free, with `kElse` taking whatever it does not: a caller that may hold another
    // heap's block passes a path of its own that finds the block's owner, so that the inline
    // path leaves by a jump and saves no registers for it. Returns what `kElse` returns, or true.
    using ElsePath = bool (*)(BlockHeap& heap, void* block, size_t size, size_t alignment);
    template <ElsePath kElse>
    [[gnu::always_inline]] bool FreeOr(void* block, size_t size, size_t alignment);
    // The take and give of this thread's cache alone, at the least alignment, for a caller with a
    // path of its own for the rest: null (false), doing nothing and calling nothing, when the
    // cache does not serve the request (a kind with room of its own in front of its blocks never
    // does). A block the give refuses may still be the heap's, or a fault: the caller's path decides.
    [[gnu::always_inline]] void* TakeFromCache(size_t size);
    [[gnu::always_inline]] bool GiveToCache(void* block, size_t size);

    // What the inline paths of MemAlloc and MemFree keep of the current heap (see
    // engine/memory/alloc_fast_path.h): the caches the take and the give look in, and the range.
    // They read it anew once the heap's range, or whether it hands blocks out plainly, changes.
    struct InlinePlaces {
        intptr_t take;
        intptr_t give;
        const char* rangeBase;
        uintptr_t headerSlots;
    };
    InlinePlaces PlacesForInlinePaths() const {
        const intptr_t none = PlaceFromThread(kCacheTableSize);
        return {PlainTakes() ? cachePlace_ : none, cachePlace_, RangeBase(), headerSlots_};
    }
    // For a current heap that is no block heap: caches that hold nothing, and no range.
    static InlinePlaces InlinePlacesOfNoHeap() {
        const intptr_t none = PlaceFromThread(kCacheTableSize);
        return {none, none, nullptr, 0};
    }

    void Init(void* base, size_t size);
    bool InitOverBlock(void* block, size_t size) override;
    // Forgets the range (the memory stays with its owner).
    void Release();
    void Destroy() override;

    uint64_t Capacity() const;
    // The highest offset ever carved.
    uint64_t HighWater() const;
    uint64_t BucketUsage(int32_t bucket) const;
    uint64_t FurtherUsage() const;
    size_t FreeBlockCount(int32_t bucket) const;

protected:
    static constexpr int32_t kClassCount = 48;
    // The header in front of every block: its class and its offset from the carved start.
    static constexpr size_t kHeaderBytes = block_cache::kHeaderBytes;

    void* TakeBlock(size_t size, size_t alignment, std::source_location loc) override;
    void GiveBlock(void* block) override;
    size_t UseLocked() const override;
    size_t PeakLocked() const override;
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    void DoForget() override;

    // Room a derived kind keeps at the start of each block, in front of the block header. Its
    // first kFreeLinkBytes hold the links of a free block; the rest is the kind's own.
    virtual size_t ExtraHeaderBytes() const { return 0; }
    // A block of class `cls` carved at `start`, with the lock held; the class never changes.
    virtual void OnBlockCarved(char* start, int32_t cls) { (void)start, (void)cls; }
    // `bytes` at `start` left unused by the carving, with the lock held: only a kind that keeps
    // call sites is told, and the rest is long enough for a record.
    virtual void OnRestLeft(char* start, size_t bytes) { (void)start, (void)bytes; }
    // A block handed out and given back, on whatever thread does so; the block header (class
    // and offset from the start) is in place in both.
    virtual void OnBlockTaken(char* user, size_t size, std::source_location loc) {
        (void)user, (void)size, (void)loc;
    }
    virtual void OnBlockGiven(char* user) { (void)user; }

    // Bytes a free block's links take at its start.
    static constexpr size_t kFreeLinkBytes = block_cache::kFreeLinkBytes;
    // What a kind that keeps call sites keeps at the start of each block (see
    // engine/memory/alloc_fast_path.h).
    using SiteRecord = block_cache::SiteRecord;
    // A kind whose room in front of each block is a SiteRecord, kept by its hooks: the inline
    // paths write the record as the hooks would, with Alloc's call site. Asked at Init.
    virtual bool KeepsSites() const { return false; }
    static size_t ClassBytes(int32_t cls) { return block_cache::ClassBytes(cls); }
    // The bytes carved so far, from the range's base; lock held.
    size_t CarvedLocked() const { return carved_; }
    // Where the live block `user` starts.
    static char* BlockStart(char* user);

private:
    // The thread caches' layout and the steps of the inline paths (engine/memory/alloc_fast_path.h).
    using FreeNode = block_cache::FreeNode;
    using ClassCache = block_cache::ClassCache;
    using ThreadCache = block_cache::ThreadCache;
    friend struct ThreadCacheRelease;

    static constexpr int32_t kCachedClasses = block_cache::kCachedClasses;
    static int32_t SmallClass(size_t size) { return block_cache::SmallClass(size); }
    static constexpr uint32_t kBlockMagic = block_cache::kBlockMagic;
    static constexpr uint32_t kPlainMagic = block_cache::kPlainMagic;
    static constexpr uint32_t kSiteMagic = block_cache::kSiteMagic;
    // The offset of a block placed right after a call-site record and its header.
    static constexpr uint64_t kSiteOffset = block_cache::kSiteRoom + kHeaderBytes;

    // Sits right before every block.
    struct alignas(16) BlockHeader {
        uint32_t magic;
        int32_t cls;
        uint64_t offset;  // from the carved start to the block; not written for a plain block
    };
    static_assert(sizeof(BlockHeader) == kHeaderBytes && offsetof(BlockHeader, cls) == 4);
    static_assert(std::endian::native == std::endian::little);
    static uint64_t LiveTag(int32_t cls, uint32_t magic) { return block_cache::LiveTag(cls, magic); }
    static void WriteHeader(char* user, int32_t cls, uint64_t offset) {
        const uint32_t magic = offset == kHeaderBytes  ? kPlainMagic
                               : offset == kSiteOffset ? kSiteMagic
                                                       : kBlockMagic;
        const uint64_t tag = LiveTag(cls, magic);
        std::memcpy(user - kHeaderBytes, &tag, sizeof(tag));
        if (magic == kBlockMagic) reinterpret_cast<BlockHeader*>(user - kHeaderBytes)->offset = offset;
    }
    static bool LiveMagic(uint32_t magic) {
        return magic == kBlockMagic || magic == kPlainMagic || magic == kSiteMagic;
    }
    static uint64_t OffsetOf(const BlockHeader& header) {
        if (header.magic == kPlainMagic) return kHeaderBytes;
        return header.magic == kSiteMagic ? kSiteOffset : header.offset;
    }
    // A kind that keeps call sites marks a free block in its record alone, whose header may
    // still read live (see block_cache::GiveWithSite).
    bool RecordLive(const char* start) const {
        return !keepsSites_ ||
               reinterpret_cast<const SiteRecord*>(start)->site.load(std::memory_order_relaxed) != 0;
    }

    static FreeNode** TopOf(const ThreadCache& cache, int32_t cls) {
        return cache.classes[cls].top.load(std::memory_order_relaxed);
    }
    static void SetTop(ThreadCache& cache, int32_t cls, FreeNode** top) {
        cache.classes[cls].top.store(top, std::memory_order_relaxed);
    }
    // The block a take would hand out next; null when the cache holds none of the class.
    static FreeNode* NextKept(const ThreadCache& cache, int32_t cls) { return TopOf(cache, cls)[-1]; }
    // The cache's stack has room for the block (see AttachThisThread).
    static void PushKept(ThreadCache& cache, int32_t cls, FreeNode* node) {
        FreeNode** top = TopOf(cache, cls);
        *top = node;
        SetTop(cache, cls, top + 1);
    }
    // Each class's stack lies at the start of a region of its own, aligned to the region's size,
    // so that the stack's bottom is found from its top or its end alone: a cache's limit moves
    // with its use (see RefillCache), and other threads count its blocks from the top.
    static constexpr uintptr_t kStackRegionBytes = uintptr_t{1} << 18;
    // The place holding the null at the bottom of the stack that `place` lies in; the region's
    // first word, below it, is its owner thread's own (see kRefilledSinceDrain).
    static FreeNode** BottomOf(FreeNode* const* place) {
        const uintptr_t region = reinterpret_cast<uintptr_t>(place) & ~(kStackRegionBytes - 1);
        return reinterpret_cast<FreeNode**>(region + sizeof(uint64_t));
    }
    static uint32_t PlacesBelow(FreeNode* const* place) {
        return static_cast<uint32_t>(place - BottomOf(place) - 1);
    }
    uint32_t CachedCount(const ThreadCache& cache, int32_t cls) const {
        return PlacesBelow(cache.classes[cls].top.load(std::memory_order_relaxed));
    }
    // The blocks the cache may keep now, between cacheLimits_ and grownLimits_.
    static uint32_t LimitOf(const ThreadCache& cache, int32_t cls) {
        return PlacesBelow(cache.classes[cls].full.load(std::memory_order_relaxed));
    }
    static void SetLimit(ThreadCache& cache, int32_t cls, uint32_t limit) {
        FreeNode** bottom = BottomOf(TopOf(cache, cls));
        cache.classes[cls].full.store(bottom + 1 + limit, std::memory_order_relaxed);
    }
    // In the word below a stack's bottom, written by its thread alone.
    static constexpr uint64_t kRefilledSinceDrain = 1;
    static uint64_t& StackStateOf(const ThreadCache& cache, int32_t cls) {
        return *reinterpret_cast<uint64_t*>(BottomOf(TopOf(cache, cls)) - 1);
    }
    // A cache that lets its blocks go: it holds none and has no room.
    static void EmptyCache(ThreadCache& cache) {
        for (ClassCache& list : cache.classes) {
            list.top.store(const_cast<FreeNode**>(block_cache::kNoBlocks + 1), std::memory_order_relaxed);
            list.full.store(const_cast<FreeNode**>(block_cache::kNoBlocks + 1), std::memory_order_relaxed);
        }
    }

    // The checked paths, out of line so that the fast paths save no registers for them. Each
    // free path returns true, so that a caller that answers whether the block was its own
    // reaches them by a jump.
    [[gnu::noinline, gnu::cold]] void* CheckedAlloc(size_t size, size_t alignment);
    [[gnu::noinline, gnu::cold]] bool CheckedFree(void* block, size_t size, size_t alignment);
    // The checked free of a block that may not be the heap's: false, doing nothing, when the
    // block lies outside the range.
    [[gnu::noinline, gnu::cold]] bool CheckedFreeIfMine(void* block, size_t size, size_t alignment);
    static bool CheckedFreeOf(BlockHeap& heap, void* block, size_t size, size_t alignment) {
        return heap.CheckedFree(block, size, alignment);
    }
    static bool CheckedFreeIfMineOf(BlockHeap& heap, void* block, size_t size, size_t alignment) {
        return heap.CheckedFreeIfMine(block, size, alignment);
    }

    // The class that holds `size` bytes at `alignment`; -1 when none does.
    int32_t ClassFor(size_t size, size_t alignment) const {
        const size_t slack = alignment > kHeaderBytes ? alignment - kHeaderBytes : 0;
        if (size > SIZE_MAX / 4 - front_ - slack) return -1;
        // What the block holds after its header.
        const size_t body = size + front_ + slack - kHeaderBytes;
        const int32_t cls = SmallClass(std::max<size_t>(body, 1));
        return cls < kClassCount ? cls : -1;
    }
    // A free block start of class `cls` from the shared lists, or freshly carved for `carver`
    // (a cache's shard, or kRunShards for the shared side); lock held.
    char* TakeStartLocked(int32_t cls, int32_t carver);
    char* CarveLocked(int32_t cls, int32_t carver);
    // Whether the carving keeps carvers on pages of their own: a range on a line boundary, of a
    // kind whose blocks are its header and body alone or one that lists them end to end.
    bool CarvesByLines() const;
    struct Stretch;
    // The offset of `bytes` carved for `carver`, from its stretch, else on from the carving's end;
    // false when the range holds them nowhere. Lock held.
    bool CarveOffsetLocked(int32_t carver, size_t bytes, size_t* at);
    // A new stretch for `carver` that holds `bytes`; false when the range has no room for it.
    bool StartStretchLocked(int32_t carver, size_t bytes);
    // A stretch from the next line at or after `from` that holds `bytes` and runs on to the end of
    // a page, or to the carving's end when that lies further; empty when the range has no room.
    Stretch StretchFrom(size_t from, size_t bytes) const;
    // Where a stretch that holds `bytes` from `at` on ends: at the end of a page, within the range,
    // and never short of the carving's end; 0 when there is no such end.
    size_t StretchEnd(size_t at, size_t bytes) const;
    // Whether `bytes` taken from the stretch leave a rest that a kind that keeps call sites can
    // list: none, or one long enough for a record.
    bool FitsStretch(const Stretch& stretch, size_t bytes) const;
    size_t TakeFromStretchLocked(Stretch& stretch, size_t bytes);
    // Tells a kind that keeps call sites of the stretch's rest, which its walk steps over.
    void NoteRestLocked(const Stretch& stretch);
    // The blocks of a run of class `cls`, copied to `into` (or, with `into` null, put on the shared
    // list), from `shard` when it has one (-1 for none), else from a shard no live cache gives back
    // to, or, with `live`, from one a live cache does; returns how many (0 when none has one).
    uint32_t PopRunLocked(int32_t cls, int32_t shard, bool live, FreeNode** into);
    // The shard for a cache that attaches: one no live cache gives back to, while there is one,
    // the fullest such first, so that an ended thread's blocks go whole to one thread.
    int32_t TakeShardLocked();
    // Whether a cache short of blocks of class `cls` carves rather than take another live
    // thread's runs: while the blocks carved stay under twice the most seen out at once.
    bool MayCarveLocked(const ThreadCache& carver, int32_t cls);
    // Under the shard's own lock, which comes after the heap's. The pop copies a run's blocks
    // to `into` and returns how many, 0 when the shard has none of the class; the pop to the list
    // puts them on the shared list, with the heap's lock held. The push is a
    // cache's drain of `count` blocks: false, the blocks still the caller's, when no run could be
    // made for them; `flushDue`, null where the shard is not the drainer's, says whether the
    // cache's share of use is due to be flushed.
    struct BlockRun;
    struct RunShard;
    static uint32_t PopShard(RunShard& shard, int32_t cls, FreeNode** into);
    uint32_t PopShardToListLocked(RunShard& shard, int32_t cls);
    bool PushShard(RunShard& shard, int32_t cls, FreeNode* const* blocks, uint32_t count, bool* flushDue);
    // Gives `count` blocks of a cache back to the shards of the threads that first carved their
    // pages (blocks of 2 KB and more to the cache's own); returns how many no run could take,
    // moved to the front of `blocks` and still the caller's.
    uint32_t GiveBackToOwners(const ThreadCache& cache, int32_t cls, FreeNode** blocks, uint32_t count,
                              bool* flushDue);
    // Lets every run of the shards go, their blocks with them (the range is being forgotten).
    void DropRuns();
    // The blocks of class `cls` the shards hold, and whether their runs are sound; lock held.
    size_t ShardBlocksLocked(int32_t cls) const;
    bool ShardsSoundLocked(int32_t cls) const;
    // `count` blocks of a cache that no run could take, onto the shared list; lock held.
    void PutBlocksLocked(FreeNode* const* blocks, uint32_t count, int32_t cls);
    // Blocks off the shared list, else one carved, with `bounded` only as MayCarveLocked allows.
    bool RefillFromListsLocked(ThreadCache& cache, int32_t cls, bool bounded);
    char* PlaceBlock(char* start, int32_t cls, size_t size, size_t alignment, std::source_location loc);
    // The class of a live block and where it starts; -1 (after a failed check) when it is not live.
    int32_t LiveClass(void* block, char** start) const;
    // Marks the header of `user`, a block being given back, as no live block's.
    void KillHeader(char* user);
    void PutStartLocked(char* start, int32_t cls);

    // From the thread pointer to every thread's cache at `index`: the same on every thread.
    static intptr_t PlaceFromThread(int32_t index);
    bool Cached(int32_t cls) const { return cls >= 0 && cls < kCachedClasses && cacheLimits_[cls] != 0; }
    // This thread's cache of this heap, attached on first use; null while the thread ends.
    ThreadCache* CacheOfThisThread();
    ThreadCache* AttachThisThread();
    bool RefillCache(ThreadCache& cache, int32_t cls);
    void DrainCache(ThreadCache& cache, int32_t cls);
    // Moves this thread's share of use into the heap's count, and the peak it judged with it;
    // takes no lock, so that threads draining at once do not queue on the heap's.
    void FlushShare(ThreadCache& cache);
    // At the end of a thread: its cached blocks go back to its shard, for the next thread there.
    void ReturnCache(ThreadCache& cache);
    // The heap forgets every thread's cache (its memory is being rebound or dropped).
    void DetachCaches();
    int64_t SignedUseLocked() const;

    // This thread's caches, by the heaps' places (a kind with room of its own in front of its
    // blocks looks in the place of no heap on the fast paths, and in its own on the checked
    // ones). Kept in the thread's own storage so that
    // finding one is an offset from the thread pointer: the engine is linked into programs,
    // never loaded at run time, so that offset is fixed and finding it takes no call. The last
    // place belongs to no heap: a heap that found no place of its own looks there and never
    // finds its cache.
    [[gnu::tls_model(
        "initial-exec")]] static constinit thread_local ThreadCache threadCaches_[kCacheTableSize + 1];
    static thread_local bool threadCachesStarted_;
    // The stacks of this thread's caches, by the heaps' places: kept once made, and let go as the
    // thread ends, since a heap may let a cache go from another thread while this one uses it.
    static thread_local FreeNode** threadStacks_[kCacheTableSize];
    static thread_local bool threadCachesEnded_;

    // Read by the fast paths of every thread, next to the base's range and state bits; what is
    // written under the lock lies a cache line further on.
    size_t front_ = kHeaderBytes;  // the block header and the room a derived kind keeps
    // From the thread pointer to the cache the inline paths look in: that of cacheIndex_, or that
    // of the place of no heap. With kSitesMark set for a kind that keeps call sites, in kSiteRoom
    // bytes in front of each block's header; the inline paths of any other place a block right
    // after its header.
    intptr_t cachePlace_;
    bool keepsSites_ = false;
    int32_t cacheIndex_;  // the heap's place in every thread's cache table; -1 when none is left
    // The header boundaries in the range after the first, rounded up; 0 while it has none.
    uintptr_t headerSlots_ = 0;
    // Spare blocks a thread keeps at first, and at most, set at Init: a cache's limit grows as it
    // runs short and shrinks as it drains again with no refill in between.
    uint32_t cacheLimits_[kCachedClasses] = {};
    uint32_t grownLimits_[kCachedClasses] = {};
    [[maybe_unused]] char apartFromLocked_[64] = {};

    // Threads' caches give back to shards of their own (see RunShard).
    static constexpr int32_t kRunShards = 8;
    uint64_t capacity_ = 0;
    uint64_t highWater_ = 0;
    uint64_t bucketUsage_[kBucketCount] = {};
    uint64_t furtherUsage_ = 0;
    size_t carved_ = 0;
    // Each carver takes its blocks from a stretch of its own, from a line boundary to the end of
    // a page, and the last one carves on end to end: the processor fetches lines ahead of those a
    // thread touches, within a page, so that a page with blocks of two threads passes lines
    // between their processors as if they shared them. A stretch is what its carver has not
    // taken yet, as offsets from the base: carved, but in no class's use until taken.
    struct Stretch {
        size_t at = 0;
        size_t end = 0;
        bool alone = false;  // the last carver carved on past its own stretch
    };
    Stretch stretches_[kRunShards + 1];
    int32_t lastCarver_ = kRunShards;  // whose stretch ends where the carving does
    size_t unusedBytes_ = 0;           // rests of stretches too short for their carver's next block
    // For each page of the range, one more than the shard whose carver first carved on it; 0 for
    // none. Written under the lock, read by drains without it.
    uint8_t* pageOwners_ = nullptr;
    size_t freeCounts_[kClassCount] = {};
    FreeNode* freeLists_[kClassCount] = {};
    // Blocks the threads' caches gave back, kept in the runs they came in, so that a cache drains
    // or refills with one copy of their addresses, touching no block. Each block goes back to the
    // shard of the thread that first carved its page, and each thread takes from its own first,
    // so that a line's blocks stay with one thread; a shard has a lock and lines of its own, so
    // that doing so takes no line another thread writes. The heap's lock is taken for the other
    // shards, the shared list and the carving.
    struct alignas(64) RunShard {
        mutable SpinLock lock;
        size_t unflushed = 0;  // bytes drained since a flush of the share of the cache that gave back
        BlockRun* runs[kCachedClasses] = {};
        size_t blocks[kCachedClasses] = {};
        BlockRun* spare[kCachedClasses] = {};  // runs refills emptied, for the next drains

        // The first run of class `cls`, taken off the shard with its blocks; null when there is
        // none. Then the run, emptied, kept for the shard's next drain of its class. Lock held.
        BlockRun* UnlinkRun(int32_t cls);
        void KeepSpare(int32_t cls, BlockRun* run);
        // Counts `bytes` drained by the shard's thread; true when its share is due to be flushed.
        bool NoteDrained(size_t bytes);
    };
    RunShard shards_[kRunShards];
    int32_t shardUsers_[kRunShards] = {};  // live caches giving back to each shard, lock held
    // The most blocks of each cached class seen out at once, as caches ran short; lock held.
    size_t outHighWater_[kCachedClasses] = {};
    ThreadCache* caches_ = nullptr;  // the threads' caches of this heap, guarded by the lock
    int32_t attached_ = 0;           // caches attached so far, guarded by the lock
    // The threads' shares moved here, and the highest use judged as they were, on a line of
    // their own: a flush writes them without the lock.
    struct alignas(64) Flushed {
        std::atomic<int64_t> use{0};
        std::atomic<int64_t> peak{0};
    };
    Flushed flushed_;
};

inline void* BlockHeap::Alloc(size_t size, size_t alignment) {
    // A power of two up to the header's own alignment: the block starts right after its header
    // (and its record, for a kind that keeps call sites).
    const bool plainAlignment = alignment - 1 < kHeaderBytes && (alignment & (alignment - 1)) == 0;
    const int32_t cls = SmallClass(size);
    if (!plainAlignment || !block_cache::CachedClass(cls)) [[unlikely]]
        return CheckedAlloc(size, alignment);
    // A stack holds blocks only while its cache is the heap's.
    const intptr_t place = cachePlace_;
    if (place & block_cache::kSitesMark) [[unlikely]] {
        ThreadCache& own = block_cache::CacheAt(place - block_cache::kSitesMark);
        void* block = PlainTakes() ? block_cache::TakeWithSite(own, size) : nullptr;
        return block ? block : CheckedAlloc(size, alignment);
    }
    ThreadCache& cache = block_cache::CacheAt(place);
    ClassCache& list = block_cache::ListOf(cache, cls);
    FreeNode** top = list.top.load(std::memory_order_relaxed);
    FreeNode* node = top[-1];
    if (!node || !PlainTakes()) [[unlikely]]
        return CheckedAlloc(size, alignment);
    return block_cache::HandOutPlain(cache, list, cls, top, node);
}

inline void* BlockHeap::TakeFromCache(size_t size) {
    const intptr_t place = cachePlace_;
    const int32_t cls = SmallClass(size);
    if (!block_cache::CachedClass(cls) || (place & block_cache::kSitesMark) != 0) [[unlikely]]
        return nullptr;
    ThreadCache& cache = block_cache::CacheAt(place);
    ClassCache& list = block_cache::ListOf(cache, cls);
    FreeNode** top = list.top.load(std::memory_order_relaxed);
    FreeNode* node = top[-1];
    if (!node || !PlainTakes()) [[unlikely]]
        return nullptr;
    return block_cache::HandOutPlain(cache, list, cls, top, node);
}

inline bool BlockHeap::GiveToCache(void* block, size_t size) {
    const intptr_t place = cachePlace_;
    const bool onSlot = block_cache::OnHeaderSlot(block, RangeBase(), headerSlots_);
    const int32_t cls = SmallClass(size);
    if (!onSlot || !block_cache::CachedClass(cls) || (place & block_cache::kSitesMark) != 0) [[unlikely]]
        return false;
    ThreadCache& cache = block_cache::CacheAt(place);
    ClassCache& list = block_cache::ListOf(cache, cls);
    return block_cache::KeepPlain(cache, list, cls, block);
}

inline char* BlockHeap::BlockStart(char* user) {
    return user - OffsetOf(*reinterpret_cast<const BlockHeader*>(user - kHeaderBytes));
}

inline void BlockHeap::Free(void* block, size_t size, size_t alignment) {
    FreeOr<&BlockHeap::CheckedFreeOf>(block, size, alignment);
}

inline bool BlockHeap::FreeIfMine(void* block, size_t size, size_t alignment) {
    return FreeOr<&BlockHeap::CheckedFreeIfMineOf>(block, size, alignment);
}

template <BlockHeap::ElsePath kElse>
inline bool BlockHeap::FreeOr(void* block, size_t size, size_t alignment) {
    const bool onSlot = block_cache::OnHeaderSlot(block, RangeBase(), headerSlots_);
    const int32_t cls = SmallClass(size);
    if (!onSlot || !block_cache::CachedClass(cls)) [[unlikely]]
        return kElse(*this, block, size, alignment);
    // The class comes from the size given, so that finding its stack waits for no load; the
    // header must agree, and a block placed right after it (or after its record) is the only
    // kind cached. Anything else, a fault included, takes the checked path.
    // A stack with room is one of the heap's own caches; a full one drains on the checked path.
    const intptr_t place = cachePlace_;
    if (place & block_cache::kSitesMark) [[unlikely]] {
        if (!block_cache::GiveWithSite(block_cache::CacheAt(place - block_cache::kSitesMark), block, size))
            [[unlikely]]
            return kElse(*this, block, size, alignment);
        return true;
    }
    ThreadCache& cache = block_cache::CacheAt(place);
    ClassCache& list = block_cache::ListOf(cache, cls);
    if (!block_cache::KeepPlain(cache, list, cls, block)) [[unlikely]]
        return kElse(*this, block, size, alignment);
    return true;
}
