#pragma once

// The heap kinds behind the heap registry: linear (bump) heaps, bucket block heaps, general
// free-list heaps, paged heaps over the page managers and linear arenas; the memory they
// sit on (fixed address ranges, memory regions, page managers, engine memory blocks); and
// the engine's memory bookkeeping the start-up fills. Large memory is reserved, never
// committed up front: pages are committed as they are touched.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <source_location>
#include <vector>

#include "engine/memory/memory.h"

// The base of every heap kind: name, flags, statistics, the lock, and the checks that a
// freed block belongs to the heap. Every operation takes the heap's lock.
class Heap : public Allocator {
public:
    Heap() : Heap(nullptr) {}
    explicit Heap(const char* name) : name_(name) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    void* Alloc(size_t size, size_t alignment) final;
    void Free(void* block, size_t size, size_t alignment) final;
    void* Allocate(size_t size, size_t alignment,
                   std::source_location loc = std::source_location::current()) final;

    const char* Name() const override { return name_ ? name_ : "unnamed heap"; }
    size_t BytesInUse() const override;
    size_t BytesReserved() const override;
    size_t PeakBytesInUse() const override;

    void Destroy() override;
    void Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) override;
    bool Check() override;
    void* Query(uintptr_t address) override;
    uint8_t* GetMarkFlag() override { return &mark_; }

    void SetName(const char* name);
    // Flag A: a failed allocation writes a line naming the heap (log channel 1).
    void SetFlagA(bool on);
    // Flag B: fresh blocks are zero-filled.
    void SetFlagB(bool on);
    bool FlagA() const;
    bool FlagB() const;
    // Closes the heap to new blocks; frees are still taken. Mode 1 also logs what is live.
    void Shutdown(int32_t mode);
    bool IsShutDown() const;
    bool IsInitialised() const;
    bool ConfiguredFixedStep() const;
    // True when `block` lies in memory this heap hands out.
    bool Owns(const void* block) const;

protected:
    // Kind-specific work, called with the lock held. `taken` is the bytes accounted to the block.
    virtual void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) = 0;
    // Returns the bytes given back (0 when the kind keeps them until a turnover).
    virtual size_t DoFree(void* block) = 0;
    virtual bool DoCheck() const { return true; }
    virtual bool DoOwns(const void* block) const;
    virtual void DoForget() {}

    // Binds the heap to [base, base + size) and clears its statistics.
    void BindRange(void* base, size_t size);
    void Unbind();
    void SetBytesInUse(size_t bytes);
    char* RangeBase() const { return base_; }
    size_t RangeSize() const { return size_; }

    mutable std::recursive_mutex mutex_;

private:
    const char* name_;
    char* base_ = nullptr;
    size_t size_ = 0;
    bool initialised_ = false;
    bool shutDown_ = false;
    bool flagA_ = false;
    bool flagB_ = false;
    bool fixedStep_ = false;
    uint8_t mark_ = 0;
    size_t minimumAlignment_ = 16;
    int64_t budget_ = -1;
    size_t inUse_ = 0;
    size_t peak_ = 0;
};

// A bump heap. Single: one buffer rewound every `turnoverFrames` frames. Double-buffered:
// two buffers that swap every `turnoverFrames` frames, so a block lives at least that many
// frames (the render side lags the game side by up to 3). Freeing the newest block rewinds
// to it; other frees wait for the turnover.
class LinearHeap : public Heap {
public:
    using Heap::Heap;
    void Init(void* base, size_t size);
    void InitDoubleBuffered(void* base0, void* base1, size_t size, int32_t turnoverFrames);
    void InitSingle(void* base, size_t size, int32_t turnoverFrames);
    void EndFrame() override;
    void Reset() override;
    int32_t CurrentBuffer() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    bool DoOwns(const void* block) const override;
    void DoForget() override;

private:
    struct Buffer {
        char* base = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    void Rewind(Buffer& buffer);
    size_t UsedBytes() const;

    Buffer buffers_[2];
    int32_t bufferCount_ = 0;
    int32_t current_ = 0;
    int32_t turnoverFrames_ = 0;  // 0: no turnover at frame end
    int32_t framesSinceTurnover_ = 0;
    char* newest_ = nullptr;  // the newest block and the buffer's use before it
    size_t usedBeforeNewest_ = 0;
};

// A general-purpose heap over one range: address-ordered free list, first fit, neighbours
// merged on free. Initialised with Init(base, size) like a linear heap.
class GeneralHeap : public Heap {
public:
    using Heap::Heap;
    void Init(void* base, size_t size);
    size_t FreeChunkCount() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;

private:
    struct FreeChunk {
        size_t size;
        FreeChunk* next;
    };
    void InsertFree(char* start, size_t size);

    FreeChunk* freeList_ = nullptr;
};

// The start-up heap: it remembers its peak at the end of loading.
class GeneralHeapA : public GeneralHeap {
public:
    using GeneralHeap::GeneralHeap;
    void EndLoading() override;
    size_t LoadingPeakBytes() const;

private:
    size_t loadingPeak_ = 0;
};

class GeneralHeapB : public GeneralHeap {
public:
    using GeneralHeap::GeneralHeap;
};

// A general heap over the C++ free store: it needs no memory source of its own.
class GeneralHeapC : public Heap {
public:
    explicit GeneralHeapC(const char* name = nullptr);
    ~GeneralHeapC() override;
    void Destroy() override;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoOwns(const void* block) const override;
    void DoForget() override;

private:
    struct Node;
    Node* live_ = nullptr;
};

// A bucket heap: blocks of power-of-two classes carved from one range, each class with a
// free list that reuses its blocks. Buckets 0 to 23 are the classes of 32 bytes to 256 MB;
// larger blocks are counted as further usage.
class BlockHeap : public Heap {
public:
    static constexpr int32_t kBucketCount = 24;

    using Heap::Heap;
    void Init(void* base, size_t size);
    bool InitOverBlock(void* block, size_t size) override;
    // Forgets the range (the memory stays with its owner).
    void Release();

    uint64_t Capacity() const;
    // The highest offset ever carved.
    uint64_t HighWater() const;
    uint64_t BucketUsage(int32_t bucket) const;
    uint64_t FurtherUsage() const;
    size_t FreeBlockCount(int32_t bucket) const;

protected:
    static constexpr int32_t kClassCount = 48;

    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    void DoForget() override;

    // Room a derived kind keeps in front of the block header.
    virtual size_t ExtraHeaderBytes() const { return 0; }
    virtual void OnBlockTaken(char* user, size_t size, std::source_location loc) {
        (void)user, (void)size, (void)loc;
    }
    virtual void OnBlockGiven(char* user) { (void)user; }

private:
    struct FreeNode {
        FreeNode* next;
    };
    static size_t ClassBytes(int32_t cls) { return size_t{32} << cls; }

    uint64_t capacity_ = 0;
    uint64_t highWater_ = 0;
    uint64_t bucketUsage_[kBucketCount] = {};
    uint64_t furtherUsage_ = 0;
    size_t carved_ = 0;
    size_t freeCounts_[kClassCount] = {};
    FreeNode* freeLists_[kClassCount] = {};
};

// A block heap that keeps every live block's call site, so leaks can be listed.
class BlockHeapEx : public BlockHeap {
public:
    struct LiveBlock {
        const char* file;
        uint32_t line;
        size_t size;
    };
    using BlockHeap::BlockHeap;
    std::vector<LiveBlock> LiveBlocks() const;

protected:
    size_t ExtraHeaderBytes() const override;
    void OnBlockTaken(char* user, size_t size, std::source_location loc) override;
    void OnBlockGiven(char* user) override;
    void DoForget() override;

private:
    struct Track;
    Track* live_ = nullptr;
};

// A source of 64 KB page units over one reserved range: runs of units are taken and given
// back; given-back pages return their memory to the system.
class PageManager {
public:
    static constexpr size_t kUnitBytes = size_t{64} << 10;

    PageManager(const char* name, size_t reserveBytes);
    ~PageManager();
    PageManager(const PageManager&) = delete;
    PageManager& operator=(const PageManager&) = delete;

    // A run of `units` units whose base is aligned to `alignUnits` units; null when full.
    void* TakeUnits(size_t units, size_t alignUnits = 1);
    void GiveUnits(void* base, size_t units);
    size_t UnitsInUse() const;
    size_t ReservedBytes() const { return reserveBytes_; }
    const char* Name() const { return name_; }
    // Gives every unit back (tests start from an empty manager).
    void ResetForTests();

private:
    bool Reserve();
    bool UnitFree(size_t unit) const;
    void MarkUnits(size_t first, size_t count, bool used);

    mutable std::mutex mutex_;
    const char* name_;
    size_t reserveBytes_;
    char* base_ = nullptr;
    std::vector<uint64_t> used_;
    size_t unitsInUse_ = 0;
};

PageManager* GetMainPageManager();
// The second manager, used when the main one is full.
PageManager* GetSecondPageManager();

// The accounting record of one paged heap's pages.
struct PageSource {
    int32_t id;
    int32_t kind;
    int32_t diagnostics;  // when non-zero, every page taken or given writes a log line
    uint64_t pagesTaken;
    uint64_t pagesPeak;
};

constexpr int32_t kPageSourceCount = 16;
// The page source `id` (0..15), set afresh; null for an id out of range.
PageSource* CreatePageSource(int32_t id, int32_t kind, int32_t diagnostics);

// A heap of pages: bump allocation within pages of `pageUnits` units, bigger blocks on
// page runs of their own. A page whose blocks are all freed goes back; up to `keepPages`
// spare pages are kept for reuse. Reset gives every block back at once.
class PagedHeap : public Heap {
public:
    using Heap::Heap;
    ~PagedHeap() override;
    // `reservePages` pages are taken at once; the heap's id is `sourceId`.
    void Init(PageManager* main, PageManager* second, int32_t reservePages, PageSource* source,
              const char* name, int32_t pageUnits, int32_t keepPages, int32_t sourceId);
    void Reset() override;
    size_t PageCount() const;
    size_t SparePageCount() const;
    size_t PageBytes() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    bool DoOwns(const void* block) const override;
    void DoForget() override;

private:
    struct Page {
        char* base;
        size_t units;
        PageManager* manager;
        size_t used;
        size_t live;
        size_t liveBytes;
    };
    Page* FindPage(const void* block);
    const Page* FindPage(const void* block) const;
    bool TakePage(size_t units);
    void GivePage(size_t index);

    PageManager* main_ = nullptr;
    PageManager* second_ = nullptr;
    PageSource* source_ = nullptr;
    size_t pageUnits_ = 1;
    size_t keepPages_ = 0;
    int32_t sourceId_ = 0;
    std::vector<Page> pages_;  // the last one is the page being filled
    std::vector<Page> spare_;
};

// A bump arena over one block, cut into chunks: a block that fits in a chunk never crosses
// a chunk edge. Frees wait for Reset, which (with `releaseOnReset`) gives every chunk but
// the first back to the system. Flag bit 0 zero-fills fresh blocks.
class LinearArena : public Heap {
public:
    using Heap::Heap;
    void Init(void* block, size_t size, size_t chunkSize, uint32_t flags, bool releaseOnReset);
    void Reset() override;
    size_t ChunkSize() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    void DoForget() override;

private:
    size_t chunkSize_ = 0;
    size_t used_ = 0;
    bool releaseOnReset_ = false;
};

// A block of pages taken from a page manager for a while (the loading screen's memory).
class EngineMemoryBlock {
public:
    EngineMemoryBlock() = default;
    ~EngineMemoryBlock();
    EngineMemoryBlock(const EngineMemoryBlock&) = delete;
    EngineMemoryBlock& operator=(const EngineMemoryBlock&) = delete;

    // Takes `size` bytes, rounded up to `granularity`, aligned to `alignment`.
    bool Create(PageManager* manager, int32_t kind, size_t size, size_t alignment, size_t granularity,
                uint64_t nameKey);
    bool Commit();
    void* Base() const { return base_; }
    size_t Size() const { return size_; }
    bool IsCommitted() const { return committed_; }
    uint64_t NameKey() const { return nameKey_; }
    void Release();
    void Destroy();

private:
    PageManager* manager_ = nullptr;
    void* base_ = nullptr;
    size_t size_ = 0;
    size_t units_ = 0;
    uint64_t nameKey_ = 0;
    bool committed_ = false;
};

// Fixed address ranges: eight reserved ranges named by the heap they back.
enum FixedRangeId : int32_t {
    kRangeHeap6,
    kRangeHeap9,
    kRangeHeap5,
    kRangeHeap8,
    kRangeHeap10,
    kRangeHeap12,
    kRangeHeap11,
    kRangeHeap13,
    kFixedRangeCount,
};

class FixedRange {
public:
    // Reserved on first call; null when the size is 0 or the reservation fails.
    void* Base();
    uint32_t SizeMb() const;
    // Before the first Base only.
    void SetSizeMb(uint32_t sizeMb);
    void Release();

private:
    std::mutex mutex_;
    void* base_ = nullptr;
    uint32_t sizeMb_ = 0;
    friend FixedRange* GetFixedRange(FixedRangeId id);
};

FixedRange* GetFixedRange(FixedRangeId id);
void ReleaseFixedRanges();

// Memory-region facts beside the size (engine/memory.h): kind and information value, and
// blocks accounted to a region. Each getter writes *out and returns out.
uint32_t* GetMemoryRegionKind(uint32_t* out, int32_t region);
uint64_t* GetMemoryRegionInfo(uint64_t* out, int32_t region);
void SetMemoryRegionKind(int32_t region, uint32_t kind);
void SetMemoryRegionInfo(int32_t region, uint64_t info);
// A reserved block of `size` bytes accounted to `region`; null on failure.
void* AllocateRegionBlock(size_t size, int32_t region);
size_t GetRegionBlockBytes(int32_t region);
void ReleaseRegionBlocks();

// A block of the heap registered under *heapId; null when none is registered.
void* AllocateFromHeap(size_t size, const int32_t* heapId, size_t alignment);

// The allocators the engine uses for its own roles 1 to 5.
constexpr int32_t kEngineAllocatorRoles = 6;
void InstallEngineAllocator(int32_t role, Allocator* allocator);
Allocator* GetEngineAllocator(int32_t role);

// Four counters: bytes reserved from the system, bytes resident, bytes of taken page
// units, bytes of region blocks.
struct MemoryStats {
    uint64_t counters[4];
};
MemoryStats GetMemoryStats();
size_t GetResidentBytes();

struct MemoryCategory {
    const char* name;
    uint32_t size;  // bytes, clamped to 32 bits
};
int32_t ListMemoryCategories(MemoryCategory* out, int32_t capacity);

// The engine's record per heap id.
struct HeapRecord {
    int32_t heapId;
    int32_t reserved;
    uint64_t peakBytes;
};
void InitHeapRecord(HeapRecord* record, const int32_t* heapId);

// Records the start-up fills and the engine reads.
struct RegionRecord {
    void* base;
    size_t size;
    uint64_t info;
};
struct EngineMemoryRecords {
    RegionRecord region125;
    void* region125Base;
    RegionRecord region126;
    void* arenaBlock;
    uint64_t heap48Statistic;
    void* region108Block;
};
EngineMemoryRecords* GetEngineMemoryRecords();

// The engine's start-up flags: byte 2 is the start-up memory switch.
struct EngineStartupFlags {
    uint8_t memoryMenuFlag;
    uint8_t spare;
    uint8_t startupSwitch;
};
EngineStartupFlags* GetEngineStartupFlags();

// Back to a clean engine memory state: roles, records, page managers, region blocks,
// page sources. Heaps themselves are the owners' to destroy.
void ResetEngineMemoryForTests();
