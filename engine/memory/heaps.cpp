/*
 * Implements the engine's heap kinds and the address space under them. Heap::Allocate and
 * Heap::Free take the heap's recursive mutex, apply the common rules (alignment, budget, shutdown,
 * statistics, ownership) and leave placement to each kind's DoAlloc and DoFree. A kind's Init
 * binds a memory range or its page managers, and until then a heap hands out nothing. Paged heaps
 * and engine memory blocks draw units from a PageManager, while fixed ranges and region blocks
 * reserve address space directly. Global tables guarded by their own mutexes or atomics hold
 * engine roles, page sources and region facts, which the statistics functions sum up.
 */
#include "engine/memory/heaps.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

// Every heap block is aligned to at least this, and the 16-byte aligned headers placed in front of
// blocks depend on it.
constexpr size_t kMinAlignment = 16;
constexpr size_t kMb = size_t{1} << 20;

// Zero is refused explicitly because the bit test alone would let it through. 48 & 47 is 32, so 48
// fails; 64 & 63 is 0, so 64 passes.
bool IsPowerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// The mask works for powers of two alone. For example 100 aligned to 16 gives 115 with its low
// four bits cleared, which is 112; a value already aligned is returned unchanged.
uintptr_t AlignUp(uintptr_t value, size_t alignment) {
    return (value + alignment - 1) & ~(uintptr_t{alignment} - 1);
}

char* AlignUp(char* pointer, size_t alignment) {
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(pointer), alignment));
}

// MAP_NORESERVE lets ranges far larger than physical memory be mapped, since pages get memory on
// first touch and then read as zero. Failure is turned into null, so callers need not know about
// MAP_FAILED.
void* ReserveAddressSpace(size_t size) {
    void* base =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

// Hands whole pages inside [begin, end) back to the system; the range stays reserved.
void DecommitPages(char* begin, char* end) {
    // Both ends are rounded inward, so a page shared with bytes outside the range keeps its
    // contents. With 4096-byte pages, the range from 100 to 9000 gives up just the page from 4096
    // to 8192, and a range holding no whole page gives up nothing.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char* first = AlignUp(begin, page);
    char* last = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end) & ~(uintptr_t{page} - 1));
    if (last > first) madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED);
}

// The end is exclusive, and a null base owns nothing, so an unbound heap claims no block.
bool InRange(const void* block, const char* base, size_t size) {
    const char* p = static_cast<const char*>(block);
    return base && p >= base && p < base + size;
}

}  // namespace

// ---- Heap ----

void* Heap::Alloc(size_t size, size_t alignment) {
    // The default source location is evaluated at this call, so a block taken through Alloc is
    // recorded with this line and not with its caller's.
    return Allocate(size, alignment);
}

// Common path of every allocation: it validates the request, asks the kind's DoAlloc for a block
// and then books what DoAlloc reports in taken. That figure may exceed the requested size, because
// kinds add padding, headers or class rounding to it.
void* Heap::Allocate(size_t size, size_t alignment, std::source_location loc) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The heap's configured minimum can raise the alignment but not lower it. Both values are
    // powers of two, so the larger one satisfies both.
    alignment = std::max(alignment, minimumAlignment_);
    // A request for zero bytes becomes one byte, so it still gets an address of its own.
    size = std::max<size_t>(size, 1);
    void* block = nullptr;
    size_t taken = 0;
    // A negative budget means no limit. The test uses the requested size, because the bytes really
    // taken are not known until DoAlloc has run.
    const bool withinBudget = budget_ < 0 || inUse_ + size <= static_cast<size_t>(budget_);
    // An unbound, shut down or over-budget heap falls into the same failure path as a full one, so
    // callers see null in each case.
    if (initialised_ && !shutDown_ && withinBudget) block = DoAlloc(size, alignment, loc, &taken);
    if (!block) {
        if (flagA_)
            LogToChannel(1, "heap %s: no block of %zu bytes (aligned to %zu)", Name(), size, alignment);
        return nullptr;
    }
    inUse_ += taken;
    peak_ = std::max(peak_, inUse_);
    // Zeroes the bytes asked for, not the padding or header around them. This is needed even on
    // fresh mappings, since a recycled block still holds old data.
    if (flagB_) std::memset(block, 0, size);
    return block;
}

// The size and alignment passed in are ignored; each kind finds what it needs from its own headers
// or tables.
void Heap::Free(void* block, size_t, size_t) {
    if (!block) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A heap without memory has nothing to take back; its blocks went with its range.
    if (!initialised_) return;
    // Ownership is tested before DoFree because several kinds read a header just in front of the
    // block, which is meaningful only inside their own memory.
    if (!::Check(DoOwns(block), "heap owns block", "freed block does not belong to this heap")) return;
    const size_t given = DoFree(block);
    // The kind may return 0 when it holds on to the bytes, as a linear heap does for any block but
    // the newest. The minimum keeps the unsigned count from wrapping below zero.
    inUse_ -= std::min(inUse_, given);
}

size_t Heap::BytesInUse() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inUse_;
}

size_t Heap::BytesReserved() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return size_;
}

size_t Heap::PeakBytesInUse() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return peak_;
}

// DoForget drops the kind's own bookkeeping and Unbind drops the range, after which Allocate
// returns null until the heap is bound again. The peak stays readable until the next BindRange.
void Heap::Destroy() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DoForget();
    Unbind();
}

void Heap::Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fixedStep_ = fixedStep;
    // Anything that is not a positive power of two falls back to 16, and smaller powers are raised
    // to it: 8 and 48 both give 16, while 64 stays 64.
    minimumAlignment_ = minimumAlignment > 0 && IsPowerOfTwo(static_cast<size_t>(minimumAlignment))
                            ? std::max(kMinAlignment, static_cast<size_t>(minimumAlignment))
                            : kMinAlignment;
    // All negative budgets are folded into -1 for no limit. A budget of 0 refuses every block,
    // since a request counts at least one byte.
    budget_ = budget < 0 ? -1 : budget;
}

bool Heap::Check() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A heap that is not bound has no bookkeeping to inspect and counts as sound.
    const bool sound = !initialised_ || DoCheck();
    return ::Check(sound, "heap bookkeeping sound", Name());
}

// Answers whether an address belongs to this heap by returning the heap itself, or null when it
// does not or when the heap is not bound.
void* Heap::Query(uintptr_t address) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_ && DoOwns(reinterpret_cast<const void*>(address)) ? this : nullptr;
}

void Heap::SetName(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The pointer is stored and the text is not copied, so the string must outlive its use as the
    // heap's name.
    name_ = name;
}

void Heap::SetFlagA(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flagA_ = on;
}

void Heap::SetFlagB(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flagB_ = on;
}

bool Heap::FlagA() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return flagA_;
}

bool Heap::FlagB() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return flagB_;
}

// Sets the state that makes Allocate refuse new blocks, while Free does not look at it and so
// keeps working. BindRange clears it, which means a new Init reopens the heap.
void Heap::Shutdown(int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    shutDown_ = true;
    if (mode != 0 && inUse_ != 0) LogToChannel(1, "heap %s: %zu bytes live at shutdown", Name(), inUse_);
}

bool Heap::IsShutDown() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return shutDown_;
}

bool Heap::IsInitialised() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_;
}

bool Heap::ConfiguredFixedStep() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return fixedStep_;
}

bool Heap::Owns(const void* block) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_ && DoOwns(block);
}

// Default ownership test for kinds whose blocks all lie in the one bound range. Kinds with several
// buffers, pages or blocks of their own override it.
bool Heap::DoOwns(const void* block) const {
    return InRange(block, base_, size_);
}

// Takes no lock itself; the Init methods call it with the mutex held. Rebinding resets statistics
// and the shutdown state, but the name, flags, budget and minimum alignment carry over. A null
// base with size 0 is a valid call for kinds that keep their memory elsewhere: it just marks the
// heap as initialised.
void Heap::BindRange(void* base, size_t size) {
    base_ = static_cast<char*>(base);
    size_ = size;
    initialised_ = true;
    shutDown_ = false;
    inUse_ = 0;
    peak_ = 0;
}

void Heap::Unbind() {
    base_ = nullptr;
    size_ = 0;
    initialised_ = false;
    inUse_ = 0;
}

// Used where many blocks vanish at once and no DoFree reports them, as on a rewind or reset. The
// peak is left as it was.
void Heap::SetBytesInUse(size_t bytes) {
    inUse_ = bytes;
}

// ---- LinearHeap ----

void LinearHeap::Init(void* base, size_t size) {
    // Zero turnover frames means EndFrame does nothing, so the blocks stay until Reset or a new
    // Init.
    InitSingle(base, size, 0);
}

// Sets up one buffer and forgets any earlier state. A null base or zero size leaves the heap
// exactly as it was.
void LinearHeap::InitSingle(void* base, size_t size, int32_t turnoverFrames) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!base || size == 0) return;
    buffers_[0] = {static_cast<char*>(base), size, 0};
    buffers_[1] = {};
    bufferCount_ = 1;
    current_ = 0;
    turnoverFrames_ = std::max(turnoverFrames, 0);
    framesSinceTurnover_ = 0;
    newest_ = nullptr;
    BindRange(base, size);
}

void LinearHeap::InitDoubleBuffered(void* base0, void* base1, size_t size, int32_t turnoverFrames) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!base0 || !base1 || size == 0) return;
    // InitSingle takes the same mutex again, which works because it is recursive. It also resets
    // all state, so the second buffer has to be filled in afterwards. The bound range covers the
    // first buffer, which is why DoOwns walks the buffers instead.
    InitSingle(base0, size, turnoverFrames);
    buffers_[1] = {static_cast<char*>(base1), size, 0};
    bufferCount_ = 2;
}

// Every turnoverFrames_ calls, the heap moves to the next buffer and empties it. With two buffers
// and one turnover frame, a block taken in frame 1 stays valid through frame 2 and is wiped when
// frame 2 ends. With a single buffer the index stays 0 and that buffer is emptied in place.
void LinearHeap::EndFrame() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!IsInitialised() || turnoverFrames_ == 0) return;
    if (++framesSinceTurnover_ < turnoverFrames_) return;
    framesSinceTurnover_ = 0;
    current_ = (current_ + 1) % bufferCount_;
    Rewind(buffers_[current_]);
}

// Empties all buffers and starts again at the first, so every block handed out so far becomes
// invalid.
void LinearHeap::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (int32_t i = 0; i < bufferCount_; ++i) Rewind(buffers_[i]);
    current_ = 0;
    framesSinceTurnover_ = 0;
}

int32_t LinearHeap::CurrentBuffer() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return current_;
}

// The newest block is forgotten along with the contents. Otherwise a late free of it could match
// newest_ and set the buffer's fill level back to a stale value.
void LinearHeap::Rewind(Buffer& buffer) {
    buffer.used = 0;
    newest_ = nullptr;
    // Recomputed as a sum because the other buffer may still hold live blocks.
    SetBytesInUse(UsedBytes());
}

size_t LinearHeap::UsedBytes() const {
    size_t used = 0;
    for (int32_t i = 0; i < bufferCount_; ++i) used += buffers_[i].used;
    return used;
}

// Bumps the fill level of the current buffer. For example, with a 16-byte aligned base and 20
// bytes used, a 40-byte request aligned to 16 starts at 32: padding is 12, used becomes 72 and 52
// bytes are reported as taken.
void* LinearHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    Buffer& buffer = buffers_[current_];
    char* top = buffer.base + buffer.used;
    char* block = AlignUp(top, alignment);
    const size_t padding = static_cast<size_t>(block - top);
    // Padding is tested first so that the second subtraction cannot wrap.
    if (padding > buffer.size - buffer.used || size > buffer.size - buffer.used - padding) return nullptr;
    newest_ = block;
    // Remembers the level before the padding, so that DoFree can undo this allocation completely.
    usedBeforeNewest_ = buffer.used;
    buffer.used += padding + size;
    *taken = padding + size;
    return block;
}

size_t LinearHeap::DoFree(void* block) {
    // Just the latest block can be handed back at once; any other free returns 0 and its bytes
    // stay until the buffer is rewound.
    if (block != newest_) return 0;
    Buffer& buffer = buffers_[current_];
    const size_t given = buffer.used - usedBeforeNewest_;
    buffer.used = usedBeforeNewest_;
    // There is one level of undo. The block before this one is not tracked, so freeing it next
    // gives nothing back.
    newest_ = nullptr;
    return given;
}

bool LinearHeap::DoCheck() const {
    for (int32_t i = 0; i < bufferCount_; ++i) {
        if (buffers_[i].used > buffers_[i].size) return false;
    }
    return true;
}

bool LinearHeap::DoOwns(const void* block) const {
    for (int32_t i = 0; i < bufferCount_; ++i) {
        if (InRange(block, buffers_[i].base, buffers_[i].size)) return true;
    }
    return false;
}

// The buffers belong to whoever passed them to Init, so they are forgotten here and not released.
void LinearHeap::DoForget() {
    buffers_[0] = buffers_[1] = {};
    bufferCount_ = 0;
    current_ = 0;
    turnoverFrames_ = 0;
    newest_ = nullptr;
}

// ---- GeneralHeap ----

namespace {

constexpr uint64_t kGeneralMagic = 0x6c6172656e654748ull;
// A leftover piece smaller than this is not put on the free list but stays attached to the
// neighbouring block.
constexpr size_t kMinChunk = 64;

// Sits right before every block of a general heap.
struct alignas(16) GeneralHeader {
    uint64_t magic;
    // Start of the whole piece taken from the free list. It can lie before this header when
    // alignment left a front gap too small to split off, and freeing has to return that gap too.
    char* chunk;
    // Bytes from chunk to the end of the piece, covering gap, header, block and tail. This is the
    // figure counted as in use.
    size_t chunkSize;
    size_t requested;
};
// The size must stay a multiple of 16, so that a header placed directly before an aligned block is
// itself aligned.
static_assert(sizeof(GeneralHeader) == 32);

}  // namespace

void GeneralHeap::Init(void* base, size_t size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    char* start = AlignUp(static_cast<char*>(base), kMinAlignment);
    // The usable range must still hold one minimum chunk after the start is aligned; otherwise the
    // heap is left untouched.
    if (!base || size < kMinChunk + static_cast<size_t>(start - static_cast<char*>(base))) return;
    size -= static_cast<size_t>(start - static_cast<char*>(base));
    // Trims the end down to a multiple of 16. With a base 8 bytes off alignment and a size of 100,
    // 92 bytes remain and 80 are used.
    size &= ~(kMinAlignment - 1);
    BindRange(start, size);
    // The list is emptied before the insert, because its old entries may point into an earlier
    // range.
    freeList_ = nullptr;
    InsertFree(start, size);
}

size_t GeneralHeap::FreeChunkCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    size_t count = 0;
    for (FreeChunk* chunk = freeList_; chunk; chunk = chunk->next) ++count;
    return count;
}

// First fit over a free list kept in address order. The chunk found is cut into an optional free
// front, the block with its header, and an optional free tail. For 100 bytes aligned to 256 from a
// 1024-byte chunk on a 256-byte boundary, the block starts at 256 with its header at 224; the
// first 224 bytes and the 656 from offset 368 go back on the list, and 144 are taken.
void* GeneralHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    FreeChunk** link = &freeList_;
    for (FreeChunk* chunk = freeList_; chunk; link = &chunk->next, chunk = chunk->next) {
        char* begin = reinterpret_cast<char*>(chunk);
        char* end = begin + chunk->size;
        char* user = AlignUp(begin + sizeof(GeneralHeader), alignment);
        // The first test must come before the subtraction, since aligning can push the block past
        // the end of the chunk.
        if (user >= end || size > static_cast<size_t>(end - user)) continue;
        char* blockEnd = AlignUp(user + size, kMinAlignment);
        if (blockEnd > end) continue;
        FreeChunk* next = chunk->next;
        *link = next;
        char* blockStart = begin;
        // Large alignments can leave a sizeable gap ahead of the header. It becomes a free chunk
        // of its own when it reaches kMinChunk; otherwise blockStart stays at the chunk's start
        // and the gap travels with the block.
        if (static_cast<size_t>(user - sizeof(GeneralHeader) - begin) >= kMinChunk) {
            blockStart = user - sizeof(GeneralHeader);
            InsertFree(begin, static_cast<size_t>(blockStart - begin));
        }
        if (static_cast<size_t>(end - blockEnd) >= kMinChunk) {
            InsertFree(blockEnd, static_cast<size_t>(end - blockEnd));
        } else {
            // The tail is too small to stand alone, so the block absorbs it and chunkSize will
            // include it.
            blockEnd = end;
        }
        auto* header = reinterpret_cast<GeneralHeader*>(user - sizeof(GeneralHeader));
        *header = {kGeneralMagic, blockStart, static_cast<size_t>(blockEnd - blockStart), size};
        *taken = header->chunkSize;
        return user;
    }
    return nullptr;
}

size_t GeneralHeap::DoFree(void* block) {
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<GeneralHeader*>(user - sizeof(GeneralHeader));
    // Free has checked that the block lies in the range, but not that it starts a live block. The
    // magic and the bounds of the recorded chunk are tested before anything is put on the list.
    const bool valid = user - sizeof(GeneralHeader) >= RangeBase() && header->magic == kGeneralMagic &&
                       header->chunk >= RangeBase() &&
                       header->chunk + header->chunkSize <= RangeBase() + RangeSize();
    if (!::Check(valid, "live general-heap block", "freed block is not live (double free or stray pointer)"))
        return 0;
    // Size and start are copied out first, because InsertFree writes its list node at the chunk's
    // start, which can be the same memory as this header.
    const size_t size = header->chunkSize;
    char* chunk = header->chunk;
    // Clears the mark of a live block, so that a second free of the same pointer fails the check
    // above.
    header->magic = 0;
    InsertFree(chunk, size);
    return size;
}

// Keeps the free list sorted by address and merges with both neighbours, so that adjacent free
// chunks become one. With free chunks at 0 to 64 and 192 to 256, inserting 128 bytes at 64 first
// absorbs the upper one and is then absorbed by the lower one, leaving a single chunk of 256
// bytes.
void GeneralHeap::InsertFree(char* start, size_t size) {
    FreeChunk* previous = nullptr;
    FreeChunk* next = freeList_;
    while (next && reinterpret_cast<char*>(next) < start) {
        previous = next;
        next = next->next;
    }
    auto* chunk = reinterpret_cast<FreeChunk*>(start);
    chunk->size = size;
    chunk->next = next;
    if (next && start + size == reinterpret_cast<char*>(next)) {
        chunk->size += next->size;
        chunk->next = next->next;
    }
    if (previous && reinterpret_cast<char*>(previous) + previous->size == start) {
        previous->size += chunk->size;
        previous->next = chunk->next;
        // The new piece is now part of the previous chunk, so it must not be linked in as an entry
        // too.
        return;
    }
    (previous ? previous->next : freeList_) = chunk;
}

// Walks the list once and requires every chunk to lie in the range and to start no earlier than
// the end of the one before it.
bool GeneralHeap::DoCheck() const {
    const char* last = nullptr;
    for (const FreeChunk* chunk = freeList_; chunk; chunk = chunk->next) {
        const char* begin = reinterpret_cast<const char*>(chunk);
        if (begin < RangeBase() || begin + chunk->size > RangeBase() + RangeSize()) return false;
        if (last && begin < last) return false;  // out of order or overlapping
        last = begin + chunk->size;
    }
    return true;
}

void GeneralHeapA::EndLoading() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Keeps a copy of the peak at this moment; later allocations can raise the heap's peak without
    // changing it. PeakBytesInUse locks the recursive mutex a second time.
    loadingPeak_ = PeakBytesInUse();
}

size_t GeneralHeapA::LoadingPeakBytes() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return loadingPeak_;
}

// ---- GeneralHeapC ----

struct alignas(16) GeneralHeapC::Node {
    uint64_t magic;
    // Links of the list of live blocks, newest first. The list is what proves ownership, as these
    // blocks lie in no common range.
    Node* previous;
    Node* next;
    // The address posix_memalign returned, which is the one std::free needs; alignment can put it
    // well before the node.
    void* raw;
    size_t size;
};

GeneralHeapC::GeneralHeapC(const char* name) : Heap(name) {
    // There is no range to bind, but the call marks the heap initialised, so it can allocate as
    // soon as it is constructed.
    BindRange(nullptr, 0);
}

GeneralHeapC::~GeneralHeapC() {
    // The live blocks belong to this heap and must be freed here: once the base destructor runs,
    // virtual calls no longer reach this class.
    DoForget();
}

// Places a Node directly before each block and links it at the head of the live list. Where a Node
// takes 48 bytes, an alignment of 16 gives a front of 48, and an alignment of 64 gives a front of
// 64 with the node starting 16 bytes in.
void* GeneralHeapC::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    const size_t front = AlignUp(sizeof(Node), alignment);
    if (size > SIZE_MAX - front) return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, std::max(alignment, alignof(Node)), front + size) != 0) return nullptr;
    char* user = static_cast<char*>(raw) + front;
    Node* node = reinterpret_cast<Node*>(user) - 1;
    *node = {kGeneralMagic, nullptr, live_, raw, size};
    if (live_) live_->previous = node;
    live_ = node;
    *taken = size;
    return user;
}

// No validation is needed at this point, because callers pass blocks that DoOwns has just found in
// the live list or that come straight from live_. A block freed twice is no longer in the list, so
// Free stops it earlier.
size_t GeneralHeapC::DoFree(void* block) {
    Node* node = static_cast<Node*>(block) - 1;
    node->magic = 0;
    (node->previous ? node->previous->next : live_) = node->next;
    if (node->next) node->next->previous = node->previous;
    const size_t size = node->size;
    std::free(node->raw);
    return size;
}

// Compares against the start of every live block, so an address inside a block is not owned. The
// cost grows with the number of live blocks, and each Free pays it.
bool GeneralHeapC::DoOwns(const void* block) const {
    for (const Node* node = live_; node; node = node->next) {
        if (node + 1 == block) return true;
    }
    return false;
}

void GeneralHeapC::DoForget() {
    while (live_) DoFree(live_ + 1);
}

// The free store is always there: destroying frees every live block and leaves the heap open.
void GeneralHeapC::Destroy() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DoForget();
    // Binding again clears the counters that DoForget leaves alone, and also undoes a shutdown.
    BindRange(nullptr, 0);
}

// ---- BlockHeap ----

namespace {

constexpr uint32_t kBlockMagic = 0x424c4b48u;

// Sits right before every block of a block heap.
struct alignas(16) BlockHeader {
    uint32_t magic;
    // Size class of the block, which selects the free list it returns to.
    int32_t cls;
    uint64_t offset;  // from the carved start to the block
};
static_assert(sizeof(BlockHeader) == 16);

}  // namespace

// Prepares the heap to carve blocks from the front of the range as they are needed; nothing is
// split in advance. The capacity is what remains after aligning the start.
void BlockHeap::Init(void* base, size_t size) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    char* start = AlignUp(static_cast<char*>(base), kMinAlignment);
    if (!base || size <= static_cast<size_t>(start - static_cast<char*>(base))) return;
    size -= static_cast<size_t>(start - static_cast<char*>(base));
    // Free lists from an earlier binding point into the old range, so they are cleared before the
    // new one is bound. The call is virtual, so a derived kind drops its own lists as well.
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

// Bytes ever carved for one size class, live or free. Freeing a block does not lower it, and an
// index out of range gives 0.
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

// Rounds the request up to a size class and takes a block from that class's free list, or carves a
// new one when the list is empty. Free blocks of other classes are not considered, so a request
// can fail while larger blocks lie unused.
void* BlockHeap::DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) {
    const size_t front = sizeof(BlockHeader) + ExtraHeaderBytes();
    // Room for the worst shift when aligning from a 16-byte boundary. For 100 bytes aligned to 64
    // with a front of 16, the slack is 48 and the class must hold 164 bytes.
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
        // Written as a subtraction so that it cannot overflow; carved_ does not exceed capacity_,
        // so it cannot wrap either.
        if (classBytes > capacity_ - carved_) return nullptr;
        start = RangeBase() + carved_;
        carved_ += classBytes;
        highWater_ = std::max<uint64_t>(highWater_, carved_);
        (cls < kBucketCount ? bucketUsage_[cls] : furtherUsage_) += classBytes;
    }
    // The header goes directly before the aligned block and not at the start of the piece, so
    // DoFree can find it from the pointer alone. The stored offset leads back to the start: a
    // piece starting on a 64-byte boundary, aligned to 64 with a front of 16, has its block at 64
    // and its header at 48.
    char* user = AlignUp(start + front, alignment);
    auto* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    *header = {kBlockMagic, cls, static_cast<uint64_t>(user - start)};
    OnBlockTaken(user, size, loc);
    *taken = classBytes;
    return user;
}

size_t BlockHeap::DoFree(void* block) {
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<BlockHeader*>(user - sizeof(BlockHeader));
    // Tested before the header is read, because a pointer to the very start of the range has no
    // header inside it.
    const bool headerInside = user - sizeof(BlockHeader) >= RangeBase();
    const bool valid = headerInside && header->magic == kBlockMagic && header->cls >= 0 &&
                       header->cls < kClassCount &&
                       header->offset <= static_cast<uint64_t>(user - RangeBase());
    if (!::Check(valid, "live block-heap block", "freed block is not live (double free or stray pointer)"))
        return 0;
    const int32_t cls = header->cls;
    char* start = user - header->offset;
    header->magic = 0;
    // The hook must run before the free node is written: the node goes to the start of the piece,
    // where a derived kind's tracking data can lie.
    OnBlockGiven(user);
    auto* node = reinterpret_cast<FreeNode*>(start);
    // Pushed at the head, so the block freed last is the first to be reused for its class.
    node->next = freeLists_[cls];
    freeLists_[cls] = node;
    ++freeCounts_[cls];
    // The same figure DoAlloc reported as taken, which keeps the bytes in use balanced.
    return ClassBytes(cls);
}

// Checks two things: that the carved bytes per class add up to the total and fit the capacity, and
// that each free list stays inside the carved part and has the length recorded for it.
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

// Clears bookkeeping alone; the memory itself is neither touched nor released.
void BlockHeap::DoForget() {
    capacity_ = highWater_ = furtherUsage_ = 0;
    carved_ = 0;
    std::fill(std::begin(bucketUsage_), std::end(bucketUsage_), 0);
    std::fill(std::begin(freeCounts_), std::end(freeCounts_), 0);
    std::fill(std::begin(freeLists_), std::end(freeLists_), nullptr);
}

// ---- BlockHeapEx ----

struct BlockHeapEx::Track {
    // Neighbours in the list of live blocks. The record lives in the block's own front space, so
    // tracking needs no further allocation.
    Track* previous;
    Track* next;
    const char* file;
    uint32_t line;
    size_t size;
};

// Space that BlockHeap::DoAlloc adds before the block header. It is rounded to 16 so that the
// header after it stays aligned.
size_t BlockHeapEx::ExtraHeaderBytes() const {
    return AlignUp(sizeof(Track), kMinAlignment);
}

void BlockHeapEx::OnBlockTaken(char* user, size_t size, std::source_location loc) {
    // The record sits before the header, at a fixed distance from the block, so OnBlockGiven finds
    // it with the same arithmetic.
    auto* track = reinterpret_cast<Track*>(user - sizeof(BlockHeader) - ExtraHeaderBytes());
    *track = {nullptr, live_, loc.file_name(), loc.line(), size};
    if (live_) live_->previous = track;
    live_ = track;
}

void BlockHeapEx::OnBlockGiven(char* user) {
    auto* track = reinterpret_cast<Track*>(user - sizeof(BlockHeader) - ExtraHeaderBytes());
    (track->previous ? track->previous->next : live_) = track->next;
    if (track->next) track->next->previous = track->previous;
}

void BlockHeapEx::DoForget() {
    // The records lie in the range being given up, so the list is dropped without walking it.
    live_ = nullptr;
    BlockHeap::DoForget();
}

// Copies the live list under the lock, newest block first. The file pointers come from source
// locations, whose strings last for the whole program.
std::vector<BlockHeapEx::LiveBlock> BlockHeapEx::LiveBlocks() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<LiveBlock> blocks;
    for (const Track* track = live_; track; track = track->next)
        blocks.push_back({track->file, track->line, track->size});
    return blocks;
}

// ---- PageManager ----

PageManager::PageManager(const char* name, size_t reserveBytes)
    : name_(name), reserveBytes_(reserveBytes & ~(kUnitBytes - 1)) {}

// The range is unregistered before it is unmapped, so the table does not list addresses the system
// may already have given to someone else.
PageManager::~PageManager() {
    if (!base_) return;
    UnregisterReservedRange(base_, reserveBytes_);
    munmap(base_, reserveBytes_);
}

// Reserves on first use and does nothing afterwards. It takes no lock: TakeUnits calls it with the
// mutex held, and that mutex is not recursive.
bool PageManager::Reserve() {
    if (base_) return true;
    // Reserve one unit more so the base can sit on a unit boundary.
    char* raw = static_cast<char*>(ReserveAddressSpace(reserveBytes_ + kUnitBytes));
    if (!raw) return false;
    char* base = AlignUp(raw, kUnitBytes);
    if (base != raw) munmap(raw, static_cast<size_t>(base - raw));
    // Head and tail trimmed together make exactly the one extra unit. If the mapping starts a
    // quarter unit past a boundary, three quarters go from the front and one quarter from the
    // back.
    const size_t tail = static_cast<size_t>(raw + kUnitBytes - base);
    if (tail) munmap(base + reserveBytes_, tail);
    RegisterReservedRange(base, reserveBytes_);
    base_ = base;
    // One bit per unit, rounded up to whole 64-bit words: 100 units need 2 words.
    used_.assign((reserveBytes_ / kUnitBytes + 63) / 64, 0);
    return true;
}

bool PageManager::UnitFree(size_t unit) const {
    return (used_[unit / 64] & (uint64_t{1} << (unit % 64))) == 0;
}

void PageManager::MarkUnits(size_t first, size_t count, bool used) {
    for (size_t unit = first; unit < first + count; ++unit) {
        const uint64_t bit = uint64_t{1} << (unit % 64);
        used ? used_[unit / 64] |= bit : used_[unit / 64] &= ~bit;
    }
}

// First fit over the unit bits, trying just the positions that satisfy the alignment. The
// alignment must be a power of two, since AlignUp works by masking. Null is returned for zero
// units, for more than the range holds, and when no run is free.
void* PageManager::TakeUnits(size_t units, size_t alignUnits) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t total = reserveBytes_ / kUnitBytes;
    if (units == 0 || units > total || !Reserve()) return nullptr;
    alignUnits = std::max<size_t>(alignUnits, 1);
    // The alignment is of the address, not of the unit index.
    const uintptr_t alignBytes = alignUnits * kUnitBytes;
    const uintptr_t baseAddress = reinterpret_cast<uintptr_t>(base_);
    // Index of the first unit with an aligned address. If the range starts at address unit 5 and
    // the alignment is 4 units, the first candidate is index 3, then 7, 11 and so on.
    const size_t start = static_cast<size_t>((AlignUp(baseAddress, alignBytes) - baseAddress) / kUnitBytes);
    for (size_t first = start; first + units <= total; first += alignUnits) {
        size_t run = 0;
        while (run < units && UnitFree(first + run)) ++run;
        if (run == units) {
            MarkUnits(first, units, true);
            unitsInUse_ += units;
            return base_ + first * kUnitBytes;
        }
    }
    return nullptr;
}

void PageManager::GiveUnits(void* base, size_t units) {
    std::lock_guard<std::mutex> lock(mutex_);
    char* at = static_cast<char*>(base);
    // The pointer must sit on a unit boundary and the whole run must end inside the reservation.
    // The order matters, as the later tests use the distance from base_.
    const bool inside = base_ && at >= base_ && (at - base_) % kUnitBytes == 0 &&
                        static_cast<size_t>(at - base_) + units * kUnitBytes <= reserveBytes_;
    if (!::Check(inside, "units inside page manager", "pages given back to the wrong page manager")) return;
    const size_t first = static_cast<size_t>(at - base_) / kUnitBytes;
    // All units are checked before any bit is changed, so a rejected call leaves the manager as it
    // was.
    for (size_t unit = first; unit < first + units; ++unit) {
        if (!::Check(!UnitFree(unit), "unit in use", "page given back twice")) return;
    }
    MarkUnits(first, units, false);
    unitsInUse_ -= units;
    // Returns the memory to the system while the addresses stay reserved; the next user of these
    // units sees zeroed pages.
    madvise(at, units * kUnitBytes, MADV_DONTNEED);
}

size_t PageManager::UnitsInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unitsInUse_;
}

void PageManager::ResetForTests() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the reservation but discards its contents, so every unit handed out before this call
    // is free again and its holder must not use it.
    if (base_) madvise(base_, reserveBytes_, MADV_DONTNEED);
    std::fill(used_.begin(), used_.end(), 0);
    unitsInUse_ = 0;
}

// Never destroyed: heaps that are globals give their pages back in their own destructors.
PageManager* GetMainPageManager() {
    // Construction just records the size; the address space itself is reserved by the first
    // TakeUnits.
    static PageManager* manager = new PageManager("main pages", size_t{2048} * kMb);
    return manager;
}

PageManager* GetSecondPageManager() {
    static PageManager* manager = new PageManager("second pages", size_t{256} * kMb);
    return manager;
}

namespace {
PageSource g_pageSources[kPageSourceCount];
std::mutex g_pageSourceMutex;
}  // namespace

// Creating a source with an id already in use resets that entry, counters included, for everyone
// holding it. The pointer refers to a static table and stays valid.
PageSource* CreatePageSource(int32_t id, int32_t kind, int32_t diagnostics) {
    if (id < 0 || id >= kPageSourceCount) return nullptr;
    std::lock_guard<std::mutex> lock(g_pageSourceMutex);
    g_pageSources[id] = {id, kind, diagnostics, 0, 0};
    return &g_pageSources[id];
}

// ---- PagedHeap ----

PagedHeap::~PagedHeap() {
    DoForget();
}

void PagedHeap::Init(PageManager* main, PageManager* second, int32_t reservePages, PageSource* source,
                     const char* name, int32_t pageUnits, int32_t keepPages, int32_t sourceId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!main) return;
    // Pages from an earlier setup must go back to their managers before the members below are
    // replaced.
    DoForget();
    main_ = main;
    second_ = second;
    source_ = source;
    pageUnits_ = static_cast<size_t>(std::max(pageUnits, 1));
    keepPages_ = static_cast<size_t>(std::max(keepPages, 0));
    sourceId_ = sourceId;
    if (name) SetName(name);
    // Blocks are found through the page list, so the range is empty; the call serves to open the
    // heap and clear its counters.
    BindRange(nullptr, 0);
    for (int32_t i = 0; i < reservePages && TakePage(pageUnits_); ++i) {
        spare_.push_back(pages_.back());
        pages_.pop_back();
    }
}

size_t PagedHeap::PageCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return pages_.size();
}

size_t PagedHeap::SparePageCount() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return spare_.size();
}

size_t PagedHeap::PageBytes() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return pageUnits_ * PageManager::kUnitBytes;
}

// Appends one page to pages_, preferring a kept spare when the standard size is asked for, then
// the main manager, then the second one if there is one.
bool PagedHeap::TakePage(size_t units) {
    if (units == pageUnits_ && !spare_.empty()) {
        pages_.push_back(spare_.back());
        spare_.pop_back();
        return true;
    }
    PageManager* manager = main_;
    void* base = main_->TakeUnits(units);
    if (!base && second_) {
        manager = second_;
        base = second_->TakeUnits(units);
    }
    if (!base) return false;
    // The page remembers which manager it came from, because units must be returned to that same
    // one.
    pages_.push_back({static_cast<char*>(base), units, manager, 0, 0, 0});
    if (source_) {
        // Counts pages taken from a manager; reusing a spare returns earlier and does not pass
        // through here.
        ++source_->pagesTaken;
        source_->pagesPeak = std::max<uint64_t>(source_->pagesPeak, pages_.size() + spare_.size());
        if (source_->diagnostics) LogToChannel(1, "heap %s: took %zu units", Name(), units);
    }
    return true;
}

void PagedHeap::GivePage(size_t index) {
    // Copied before the erase, which invalidates references into the vector. Erasing keeps the
    // order of the rest, so the page being filled stays last.
    Page page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    page.used = page.live = page.liveBytes = 0;
    // Just standard-sized pages are kept as spares, up to keepPages_, since TakePage can reuse no
    // other size from there.
    if (page.units == pageUnits_ && spare_.size() < keepPages_) {
        spare_.push_back(page);
        return;
    }
    page.manager->GiveUnits(page.base, page.units);
    if (source_ && source_->diagnostics) LogToChannel(1, "heap %s: gave back %zu units", Name(), page.units);
}

// Blocks are packed one after another into the last page. A request that cannot fit a standard
// page gets one of its own, and a request that does not fit the rest of the last page starts a new
// one, leaving that remainder unused.
void* PagedHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    const size_t pageBytes = pageUnits_ * PageManager::kUnitBytes;
    // Counts the full alignment as spare room, so the aligned block is sure to fit the page that
    // is chosen.
    const size_t slack = alignment > kMinAlignment ? alignment : 0;
    if (size > SIZE_MAX / 2 - slack) return nullptr;
    auto fits = [&](const Page& page) {
        char* block = AlignUp(page.base + page.used, alignment);
        return block + size <= page.base + page.units * PageManager::kUnitBytes;
    };
    const bool big = size + slack > pageBytes;
    if (big) {
        // Rounded up to whole units: two and a half units of bytes take 3 units.
        const size_t units = (size + slack + PageManager::kUnitBytes - 1) / PageManager::kUnitBytes;
        if (!TakePage(units)) return nullptr;
        // Keep the page being filled last.
        if (pages_.size() >= 2) std::swap(pages_[pages_.size() - 1], pages_[pages_.size() - 2]);
    } else if (pages_.empty() || !fits(pages_.back())) {
        if (!TakePage(pageUnits_)) return nullptr;
    }
    // After the swap a big page is second to last, unless it is the only page, in which case it is
    // last.
    Page& page = big && pages_.size() >= 2 ? pages_[pages_.size() - 2] : pages_.back();
    char* block = AlignUp(page.base + page.used, alignment);
    page.used = static_cast<size_t>(block - page.base) + size;
    ++page.live;
    page.liveBytes += size;
    *taken = size;
    return block;
}

PagedHeap::Page* PagedHeap::FindPage(const void* block) {
    for (Page& page : pages_) {
        if (InRange(block, page.base, page.units * PageManager::kUnitBytes)) return &page;
    }
    return nullptr;
}

const PagedHeap::Page* PagedHeap::FindPage(const void* block) const {
    return const_cast<PagedHeap*>(this)->FindPage(block);
}

// A page's bytes are reported together when its last block goes. With three blocks of 100 bytes,
// the first two frees return 0 and the third returns 300, so the bytes in use fall in steps.
size_t PagedHeap::DoFree(void* block) {
    Page* page = FindPage(block);
    if (!::Check(page && page->live > 0, "live page block", "freed block is not live in this paged heap"))
        return 0;
    --page->live;
    // Blocks of a page have no size of their own: the page's bytes leave together.
    if (page->live > 0) return 0;
    const size_t given = page->liveBytes;
    const size_t index = static_cast<size_t>(page - pages_.data());
    // The page being filled is emptied in place, which avoids giving it back and taking it again
    // at once. The size test excludes an oversized page that happens to be last.
    const bool filling = index + 1 == pages_.size() && page->units == pageUnits_;
    if (filling) {
        page->used = page->liveBytes = 0;
    } else {
        GivePage(index);
    }
    return given;
}

// Drops all pages, whether or not their blocks were freed. Up to keepPages_ standard pages stay as
// spares, and the counter is set directly because no DoFree runs.
void PagedHeap::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    while (!pages_.empty()) GivePage(pages_.size() - 1);
    SetBytesInUse(0);
}

bool PagedHeap::DoCheck() const {
    for (const Page& page : pages_) {
        if (page.used > page.units * PageManager::kUnitBytes || page.liveBytes > page.used) return false;
    }
    return true;
}

bool PagedHeap::DoOwns(const void* block) const {
    return FindPage(block) != nullptr;
}

// Returns used and spare pages alike to the manager each came from, which therefore has to outlive
// this heap.
void PagedHeap::DoForget() {
    for (Page& page : pages_) page.manager->GiveUnits(page.base, page.units);
    for (Page& page : spare_) page.manager->GiveUnits(page.base, page.units);
    pages_.clear();
    spare_.clear();
}

// ---- LinearArena ----

void LinearArena::Init(void* block, size_t size, size_t chunkSize, uint32_t flags, bool releaseOnReset) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!block || size == 0) return;
    BindRange(block, size);
    // A chunk size of 0 makes the whole range a single chunk.
    chunkSize_ = chunkSize ? chunkSize : size;
    used_ = 0;
    releaseOnReset_ = releaseOnReset;
    // Bit 0 of the flags turns on zero-filling, which Allocate then carries out.
    SetFlagB((flags & 1u) != 0);
}

size_t LinearArena::ChunkSize() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return chunkSize_;
}

// A bump allocator that keeps a block from straddling a chunk boundary by moving it to the next
// chunk. With a 1024-byte aligned base, chunks of 1024 and 1000 bytes used, a 100-byte block
// aligned to 16 would run from 1008 to 1108, so it starts at 1024 instead; 124 bytes are taken and
// used_ becomes 1124.
void* LinearArena::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    char* base = RangeBase();
    uintptr_t offset =
        AlignUp(reinterpret_cast<uintptr_t>(base + used_), alignment) - reinterpret_cast<uintptr_t>(base);
    const size_t chunkEnd = (offset / chunkSize_ + 1) * chunkSize_;
    // A block larger than a chunk has to cross a boundary anyway, so it stays at the next aligned
    // offset.
    if (size <= chunkSize_ && offset + size > chunkEnd) {
        offset = AlignUp(reinterpret_cast<uintptr_t>(base + chunkEnd), alignment) -
                 reinterpret_cast<uintptr_t>(base);
    }
    if (offset > RangeSize() || size > RangeSize() - offset) return nullptr;
    *taken = offset + size - used_;
    used_ = offset + size;
    return base + offset;
}

// Single blocks are not given back; their bytes leave the count together on Reset.
size_t LinearArena::DoFree(void*) {
    return 0;
}

void LinearArena::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!IsInitialised()) return;
    // The first chunk keeps its memory for quick reuse, and just the part beyond it that was used
    // can hold pages worth releasing.
    if (releaseOnReset_ && used_ > chunkSize_) DecommitPages(RangeBase() + chunkSize_, RangeBase() + used_);
    used_ = 0;
    SetBytesInUse(0);
}

void LinearArena::DoForget() {
    chunkSize_ = 0;
    used_ = 0;
}

// ---- EngineMemoryBlock ----

EngineMemoryBlock::~EngineMemoryBlock() {
    Release();
}

// Refuses when the block already holds memory, so an earlier run of units is not lost. The size is
// rounded up to the granularity, itself at least one unit and required to be a power of two; one
// byte over a unit becomes two units.
bool EngineMemoryBlock::Create(PageManager* manager, int32_t, size_t size, size_t alignment,
                               size_t granularity, uint64_t nameKey) {
    if (!manager || size == 0 || base_) return false;
    granularity = std::max(granularity, PageManager::kUnitBytes);
    const size_t bytes = AlignUp(size, granularity);
    const size_t units = bytes / PageManager::kUnitBytes;
    // An alignment below one unit needs no extra care, because units start on unit boundaries.
    void* base = manager->TakeUnits(units, std::max<size_t>(alignment / PageManager::kUnitBytes, 1));
    if (!base) return false;
    manager_ = manager;
    base_ = base;
    size_ = bytes;
    units_ = units;
    nameKey_ = nameKey;
    return true;
}

// Pages commit as they are touched; committing marks the block ready for use.
bool EngineMemoryBlock::Commit() {
    committed_ = base_ != nullptr;
    return committed_;
}

// Can be called repeatedly, since a block without memory has nothing to return. The name key
// survives, unlike in Destroy.
void EngineMemoryBlock::Release() {
    if (base_) manager_->GiveUnits(base_, units_);
    manager_ = nullptr;
    base_ = nullptr;
    size_ = units_ = 0;
    committed_ = false;
}

void EngineMemoryBlock::Destroy() {
    Release();
    nameKey_ = 0;
}

// ---- Fixed ranges ----

namespace {

FixedRange g_fixedRanges[kFixedRangeCount];

// The default sizes of the fixed ranges in MB, in FixedRangeId order.
constexpr uint32_t kDefaultRangeMb[kFixedRangeCount] = {1024, 256, 1024, 256, 256, 128, 256, 128};

}  // namespace

FixedRange* GetFixedRange(FixedRangeId id) {
    if (!::Check(id >= 0 && id < kFixedRangeCount, "fixed range id in range", "no such fixed range"))
        return nullptr;
    static std::once_flag sized;
    // The defaults are written once, so a size set later through SetSizeMb is not overwritten by
    // another lookup.
    std::call_once(sized, [] {
        for (int32_t i = 0; i < kFixedRangeCount; ++i) g_fixedRanges[i].sizeMb_ = kDefaultRangeMb[i];
    });
    return &g_fixedRanges[id];
}

// Reserves on first use and returns the same address until Release. A size of 0 gives null without
// reserving.
void* FixedRange::Base() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (base_ || sizeMb_ == 0) return base_;
    // Widened to size_t before the shift, as 4096 MB or more would overflow 32 bits.
    base_ = ReserveAddressSpace(size_t{sizeMb_} << 20);
    RegisterReservedRange(base_, size_t{sizeMb_} << 20);
    return base_;
}

uint32_t FixedRange::SizeMb() const {
    return sizeMb_;
}

void FixedRange::SetSizeMb(uint32_t sizeMb) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size is fixed once memory is reserved, because Release uses it to unmap the same number
    // of bytes.
    if (!::Check(base_ == nullptr, "range not yet reserved", "fixed range resized after reservation")) return;
    sizeMb_ = sizeMb;
}

// Keeps the size, so a later call to Base reserves the range again, possibly at another address.
void FixedRange::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (base_) {
        UnregisterReservedRange(base_, size_t{sizeMb_} << 20);
        munmap(base_, size_t{sizeMb_} << 20);
    }
    base_ = nullptr;
}

void ReleaseFixedRanges() {
    for (int32_t i = 0; i < kFixedRangeCount; ++i) GetFixedRange(static_cast<FixedRangeId>(i))->Release();
}

// ---- Region facts and region blocks ----

namespace {

struct RegionFacts {
    uint32_t kind = 0;
    uint64_t info = 0;
    size_t blockBytes = 0;
};

struct RegionBlock {
    // Kept with the size because munmap needs both when the blocks are released.
    void* base;
    size_t size;
};

std::mutex g_regionFactsMutex;
RegionFacts g_regionFacts[kMemoryRegionCount];
std::vector<RegionBlock> g_regionBlocks;

bool ValidRegion(int32_t region) {
    return region >= 0 && region < kMemoryRegionCount;
}

}  // namespace

// The result is written through out and the same pointer is returned. An unknown region reads as 0
// without a failed check, while the setters report it and change nothing.
uint32_t* GetMemoryRegionKind(uint32_t* out, int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    *out = ValidRegion(region) ? g_regionFacts[region].kind : 0;
    return out;
}

uint64_t* GetMemoryRegionInfo(uint64_t* out, int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    *out = ValidRegion(region) ? g_regionFacts[region].info : 0;
    return out;
}

void SetMemoryRegionKind(int32_t region, uint32_t kind) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionFacts[region].kind = kind;
}

void SetMemoryRegionInfo(int32_t region, uint64_t info) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionFacts[region].info = info;
}

// Each block is a mapping of its own and stays until ReleaseRegionBlocks; there is no way here to
// free a single one. The bytes are also added to the region's total. Size 0, a bad region and a
// failed reservation all give null.
void* AllocateRegionBlock(size_t size, int32_t region) {
    if (!::Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return nullptr;
    if (size == 0) return nullptr;
    void* base = ReserveAddressSpace(size);
    if (!base) return nullptr;
    RegisterReservedRange(base, size);
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    g_regionBlocks.push_back({base, size});
    g_regionFacts[region].blockBytes += size;
    return base;
}

size_t GetRegionBlockBytes(int32_t region) {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    return ValidRegion(region) ? g_regionFacts[region].blockBytes : 0;
}

// Unmaps every region's blocks and zeroes the byte totals, but leaves each region's kind and info
// in place.
void ReleaseRegionBlocks() {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    for (const RegionBlock& block : g_regionBlocks) {
        UnregisterReservedRange(block.base, block.size);
        munmap(block.base, block.size);
    }
    g_regionBlocks.clear();
    for (RegionFacts& facts : g_regionFacts) facts.blockBytes = 0;
}

void* AllocateFromHeap(size_t size, const int32_t* heapId, size_t alignment) {
    Allocator* heap = HeapRegistry::Get(heapId);
    return heap ? heap->Alloc(size, alignment) : nullptr;
}

// ---- Engine roles, statistics and records ----

namespace {

// Indexed by role. Slot 0 stays unused, because both accessors refuse role 0.
std::atomic<Allocator*> g_engineAllocators[kEngineAllocatorRoles];
EngineMemoryRecords g_engineMemoryRecords;
EngineStartupFlags g_engineStartupFlags;

// Sums the configured sizes, whether or not a range has been reserved by a call to Base.
size_t FixedRangeReservedBytes() {
    size_t bytes = 0;
    for (int32_t i = 0; i < kFixedRangeCount; ++i) {
        bytes += size_t{GetFixedRange(static_cast<FixedRangeId>(i))->SizeMb()} << 20;
    }
    return bytes;
}

size_t RegionBlockBytes() {
    std::lock_guard<std::mutex> lock(g_regionFactsMutex);
    size_t bytes = 0;
    for (const RegionBlock& block : g_regionBlocks) bytes += block.size;
    return bytes;
}

size_t PageUnitBytes() {
    return (GetMainPageManager()->UnitsInUse() + GetSecondPageManager()->UnitsInUse()) *
           PageManager::kUnitBytes;
}

// Caps at the largest 32-bit value, so 5 GiB shows as just under 4 GiB and does not wrap to 1 GiB.
uint32_t Clamp32(size_t bytes) {
    return static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
}

}  // namespace

void InstallEngineAllocator(int32_t role, Allocator* allocator) {
    if (!::Check(role > 0 && role < kEngineAllocatorRoles, "engine role 1..5",
                 "no such engine allocator role"))
        return;
    // The release store pairs with the acquire load in GetEngineAllocator, so a thread that sees
    // the pointer also sees the allocator as it was set up before installation.
    g_engineAllocators[role].store(allocator, std::memory_order_release);
}

Allocator* GetEngineAllocator(int32_t role) {
    if (role <= 0 || role >= kEngineAllocatorRoles) return nullptr;
    return g_engineAllocators[role].load(std::memory_order_acquire);
}

// The second number in statm is the count of resident pages, converted here to bytes. A file that
// cannot be opened or parsed gives 0.
size_t GetResidentBytes() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long pages = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(file, "%lu %lu", &pages, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

MemoryStats GetMemoryStats() {
    const size_t pagesReserved =
        GetMainPageManager()->ReservedBytes() + GetSecondPageManager()->ReservedBytes();
    return {
        {FixedRangeReservedBytes() + pagesReserved, GetResidentBytes(), PageUnitBytes(), RegionBlockBytes()}};
}

// Writes at most capacity entries and returns how many were written; a capacity of zero or less
// writes none and returns 0.
int32_t ListMemoryCategories(MemoryCategory* out, int32_t capacity) {
    const MemoryCategory all[] = {
        {"fixed ranges", Clamp32(FixedRangeReservedBytes())},
        {"main page units", Clamp32(GetMainPageManager()->UnitsInUse() * PageManager::kUnitBytes)},
        {"second page units", Clamp32(GetSecondPageManager()->UnitsInUse() * PageManager::kUnitBytes)},
        {"region blocks", Clamp32(RegionBlockBytes())},
    };
    const int32_t count = std::min<int32_t>(capacity, static_cast<int32_t>(std::size(all)));
    for (int32_t i = 0; i < count; ++i) out[i] = all[i];
    return std::max(count, 0);
}

// A null id is recorded as -1.
void InitHeapRecord(HeapRecord* record, const int32_t* heapId) {
    *record = {heapId ? *heapId : -1, 0, 0};
}

EngineMemoryRecords* GetEngineMemoryRecords() {
    return &g_engineMemoryRecords;
}

EngineStartupFlags* GetEngineStartupFlags() {
    return &g_engineStartupFlags;
}

// Returns the global state to its starting values, apart from the fixed ranges, which are not
// touched. Memory from page managers and region blocks is invalid afterwards, so heaps using it
// must be gone or set up again.
void ResetEngineMemoryForTests() {
    for (std::atomic<Allocator*>& role : g_engineAllocators) role.store(nullptr);
    g_engineMemoryRecords = {};
    g_engineStartupFlags = {};
    GetMainPageManager()->ResetForTests();
    GetSecondPageManager()->ResetForTests();
    ReleaseRegionBlocks();
    {
        // Taken in its own scope after ReleaseRegionBlocks has let go of the same mutex, which is
        // not recursive and would deadlock if still held. That call leaves kind and info alone, so
        // they are cleared here.
        std::lock_guard<std::mutex> lock(g_regionFactsMutex);
        for (RegionFacts& facts : g_regionFacts) facts = {};
    }
    std::lock_guard<std::mutex> lock(g_pageSourceMutex);
    for (PageSource& source : g_pageSources) source = {};
}
