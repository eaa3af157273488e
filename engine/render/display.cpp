/*
 * Models the display without a GPU: textures and buffers carry a checksum of their content instead
 * of the content itself. A CommandRecord collects commands, and running it replays them in order,
 * with copies updating checksums and draws reading them. Finish adds the outcome to the present
 * list, which Display hands out as a copy. Resources are created and released in pairs that keep
 * live counts, while upload memory is held in a pending table until it is released in one go.
 */
#include "engine/render/display.h"

#include <atomic>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/platform/window.h"

namespace {

// Passed to both the allocation and the matching free of textures, buffers and layouts, which must
// agree.
constexpr size_t kTextureAlignment = 16;

std::mutex g_presentMutex;
std::vector<Display::PresentRecord> g_presents;
std::atomic<bool> g_outputAttached{false};
std::atomic<int32_t> g_showCount{0};
std::atomic<int32_t> g_liveTextures{0};
std::atomic<int32_t> g_liveBuffers{0};
std::atomic<int32_t> g_liveLayouts{0};

// Remembers the heap a block came from, because another heap may be current by the time the block
// is freed.
struct PendingBlock {
    void* block;
    size_t size;
    size_t alignment;
    Allocator* heap;
};

std::mutex g_uploadMutex;
PendingBlock g_pending[UploadAllocator::kMaxPending] = {};
int32_t g_pendingCount = 0;

}  // namespace

namespace Display {

// Gives 0 when the client area is empty or can't be read, since GetClientSize then reports 0 by 0.
uint8_t Check() {
    int32_t width = 0;
    int32_t height = 0;
    GetClientSize(&width, &height);
    return width > 0 && height > 0 ? 1 : 0;
}

void AttachOutput() {
    // Samples the window handle at this moment; a window created later counts only after another
    // call.
    g_outputAttached.store(GetPlatformWindow() != 0);
}

bool IsOutputAttached() {
    return g_outputAttached.load();
}

void Show(bool show) {
    g_showCount.fetch_add(1);
    OsShowWindow(GetPlatformWindow(), show ? kShowShow : kShowHide);
}

int32_t ShowCount() {
    return g_showCount.load();
}

void GetClientSize(int32_t* width, int32_t* height) {
    PlatformRect client = {};
    // Cleared again on failure, so a partly written rectangle can't leak into the size.
    if (!OsGetClientRect(GetPlatformWindow(), &client)) client = {};
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

std::vector<PresentRecord> Presents() {
    std::lock_guard<std::mutex> lock(g_presentMutex);
    return g_presents;
}

int32_t PresentCount() {
    std::lock_guard<std::mutex> lock(g_presentMutex);
    return static_cast<int32_t>(g_presents.size());
}

// Covers presents, the output flag and the show count; live resource counts and pending uploads
// are left alone.
void Reset() {
    std::lock_guard<std::mutex> lock(g_presentMutex);
    g_presents.clear();
    g_outputAttached.store(false);
    g_showCount.store(0);
}

}  // namespace Display

namespace {

constexpr size_t kChecksumLanes = 8;
// Eight lanes of 8 bytes make a 64-byte block.
constexpr size_t kChecksumBlockBytes = kChecksumLanes * sizeof(uint64_t);
constexpr uint64_t kChecksumKeyStep = 0xc2b2ae3d27d4eb4full;

// One block into the lanes: each word's two halves multiplied into its own lane, the word itself
// added into its neighbour's. The keys step on with every block, so a word moved to another block
// changes the sum.
#if defined(__SSE2__)
inline void AddChecksumPair(const uint8_t* at, __m128i* sum, __m128i* key, __m128i step) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i keyed = _mm_xor_si128(words, *key);
    // The multiply reads just the low 32 bits of each 64-bit word, so the shifted copy supplies
    // the high half as the other factor.
    const __m128i product = _mm_mul_epu32(keyed, _mm_srli_epi64(keyed, 32));
    // Swaps the two 64-bit words, the vector form of words[lane ^ 1] in the scalar version.
    const __m128i neighbours = _mm_shuffle_epi32(words, _MM_SHUFFLE(1, 0, 3, 2));
    *sum = _mm_add_epi64(*sum, _mm_add_epi64(product, neighbours));
    *key = _mm_add_epi64(*key, step);
}

// The four pairs are named one by one, so that every sum and key stays in a register.
void AddChecksumBlocks(const uint8_t* bytes, size_t blocks, uint64_t (&lanes)[kChecksumLanes],
                       uint64_t (&keys)[kChecksumLanes]) {
    const auto load = [](const uint64_t* from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    };
    const auto store = [](uint64_t* to, __m128i value) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
    };
    __m128i sum0 = load(lanes), sum1 = load(lanes + 2), sum2 = load(lanes + 4), sum3 = load(lanes + 6);
    __m128i key0 = load(keys), key1 = load(keys + 2), key2 = load(keys + 4), key3 = load(keys + 6);
    const __m128i step = _mm_set1_epi64x(static_cast<long long>(kChecksumKeyStep));
    for (size_t block = 0; block < blocks; ++block, bytes += kChecksumBlockBytes) {
        AddChecksumPair(bytes, &sum0, &key0, step);
        AddChecksumPair(bytes + 16, &sum1, &key1, step);
        AddChecksumPair(bytes + 32, &sum2, &key2, step);
        AddChecksumPair(bytes + 48, &sum3, &key3, step);
    }
    store(lanes, sum0), store(lanes + 2, sum1), store(lanes + 4, sum2), store(lanes + 6, sum3);
    store(keys, key0), store(keys + 2, key1), store(keys + 4, key2), store(keys + 6, key3);
}
#else
// On a little-endian machine this must give the same lanes as the vector version, so a change to
// one needs the same change in the other.
void AddChecksumBlocks(const uint8_t* bytes, size_t blocks, uint64_t (&lanes)[kChecksumLanes],
                       uint64_t (&keys)[kChecksumLanes]) {
    for (size_t block = 0; block < blocks; ++block, bytes += kChecksumBlockBytes) {
        uint64_t words[kChecksumLanes];
        // Copied rather than read in place, because the input may not be aligned for 64-bit reads.
        std::memcpy(words, bytes, sizeof(words));
        for (size_t lane = 0; lane < kChecksumLanes; ++lane) {
            const uint64_t keyed = words[lane] ^ keys[lane];
            // A keyed word of 0x0000000300000002 adds 2 * 3 = 6 to its lane. When one half is zero
            // the product is zero too, and it is the sum into the neighbour that still records the
            // word.
            lanes[lane] += (keyed & 0xffffffffu) * (keyed >> 32) + words[lane ^ 1];
            keys[lane] += kChecksumKeyStep;
        }
    }
}
#endif

}  // namespace

// Whole blocks go through the lanes, whose multiplies run side by side in vector registers, so a
// whole loading slide is read at memory speed; what is left over, and short inputs, go byte by
// byte after the lanes are folded in.
uint64_t ChecksumBytes(const void* data, size_t size, uint64_t seed) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    constexpr uint64_t kSpread = 0x9e3779b97f4a7c15ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t lanes[kChecksumLanes];
    uint64_t keys[kChecksumLanes];
    for (size_t lane = 0; lane < kChecksumLanes; ++lane) {
        // Counting from lane + 1 gives lane 0 a nonzero offset as well, so the lanes start out
        // different from each other.
        lanes[lane] = seed ^ (kSpread * (lane + 1));
        keys[lane] = seed + kChecksumKeyStep * (lane + 1);
    }
    const size_t blocks = size / kChecksumBlockBytes;
    AddChecksumBlocks(bytes, blocks, lanes, keys);
    // For 150 bytes, two blocks cover 128 and the last 22 go through the byte loop.
    size_t at = blocks * kChecksumBlockBytes;
    uint64_t hash = seed;
    // Inputs under 64 bytes skip the folding and hash from the bare seed; an empty input returns
    // the seed itself.
    if (blocks != 0) {
        for (uint64_t lane : lanes) {
            uint64_t mixed = lane * kSpread;
            // The multiply carries low bits upward; the shift brings high bits back down so they
            // affect the low end of the hash too.
            mixed ^= mixed >> 29;
            hash = (hash ^ mixed) * kPrime;
        }
        hash ^= hash >> 32;
    }
    for (; at < size; ++at) {
        // Xor before multiply makes the result depend on the order of the bytes, not just their
        // values.
        hash ^= bytes[at];
        hash *= kPrime;
    }
    return hash;
}

// Returns null for a non-positive width, height or level count, or when memory runs out. The live
// count rises only once the block exists, so a failed call leaves it unchanged. The checksum stays
// 0 until a copy runs.
Texture* CreateTexture(const TextureCreateDesc& desc) {
    if (desc.width <= 0 || desc.height <= 0 || desc.levels <= 0) return nullptr;
    void* block = MemAllocAligned(sizeof(Texture), kTextureAlignment);
    if (block == nullptr) return nullptr;
    g_liveTextures.fetch_add(1);
    return new (block) Texture{desc, 0};
}

// Accepts null. The texture must come from CreateTexture, as its memory is returned with that
// function's size and alignment.
void ReleaseTexture(Texture* texture) {
    if (texture == nullptr) return;
    texture->~Texture();
    MemFreeAligned(texture, sizeof(Texture), kTextureAlignment);
    g_liveTextures.fetch_sub(1);
}

int32_t LiveTextureCount() {
    return g_liveTextures.load();
}

namespace UploadAllocator {

void* Allocate(int32_t allocator, size_t size, size_t alignment, const char* name) {
    (void)allocator, (void)name;
    if (size == 0) return nullptr;
    std::lock_guard<std::mutex> lock(g_uploadMutex);
    // Tested before allocating, so that a block handed out always has a table slot through which
    // it will be freed.
    if (g_pendingCount == kMaxPending) return nullptr;
    Allocator* heap = HeapScope::Current();
    void* block = heap->Alloc(size, alignment);
    if (block == nullptr) return nullptr;
    g_pending[g_pendingCount++] = {block, size, alignment, heap};
    return block;
}

// Ends the life of every block handed out since the last call. Command records keep source
// pointers and read them when run, so records that copy from these blocks must run first.
void ReleasePending() {
    std::lock_guard<std::mutex> lock(g_uploadMutex);
    for (int32_t i = 0; i < g_pendingCount; ++i) {
        g_pending[i].heap->Free(g_pending[i].block, g_pending[i].size, g_pending[i].alignment);
        g_pending[i] = {};
    }
    g_pendingCount = 0;
}

int32_t PendingCount() {
    std::lock_guard<std::mutex> lock(g_uploadMutex);
    return g_pendingCount;
}

}  // namespace UploadAllocator

uint32_t BufferElementSize(int32_t format) {
    switch (format) {
        case 57:
            return 2;
        case 34:
            return 4;
        case 10:
            return 8;
        default:
            // Zero marks a format without a known size, so callers must test for it before
            // dividing by the result.
            return 0;
    }
}

// When given, initialData must hold desc.size readable bytes. They are read here for the checksum
// and the pointer isn't kept; without data the checksum starts at 0.
GpuBuffer* CreateBuffer(const BufferCreateDesc& desc, const void* initialData) {
    if (desc.size == 0) return nullptr;
    void* block = MemAllocAligned(sizeof(GpuBuffer), kTextureAlignment);
    if (block == nullptr) return nullptr;
    g_liveBuffers.fetch_add(1);
    return new (block) GpuBuffer{desc, initialData != nullptr ? ChecksumBytes(initialData, desc.size) : 0};
}

void ReleaseBuffer(GpuBuffer* buffer) {
    if (buffer == nullptr) return;
    buffer->~GpuBuffer();
    MemFreeAligned(buffer, sizeof(GpuBuffer), kTextureAlignment);
    g_liveBuffers.fetch_sub(1);
}

int32_t LiveBufferCount() {
    return g_liveBuffers.load();
}

const SamplerRecord& DefaultSampler() {
    static const SamplerRecord sampler = {1, {1, 1, 1}, 0.0f, 1};
    return sampler;
}

const ScissorRect& DefaultScissor() {
    static const ScissorRect scissor = {0, 0, 16384, 16384};
    return scissor;
}

PipelineState DefaultPipelineState(uint32_t stencilValue) {
    return {0xf, stencilValue};
}

BindingLayout* CreateBindingLayout(int32_t first, int32_t second, int32_t third, const char* name) {
    void* block = MemAllocAligned(sizeof(BindingLayout), kTextureAlignment);
    if (block == nullptr) return nullptr;
    g_liveLayouts.fetch_add(1);
    return new (block) BindingLayout{{first, second, third}, name, 0, {}};
}

// The binding tables sit inside the layout, so pointers from TakeBindingTable die with it.
void ReleaseBindingLayout(BindingLayout* layout) {
    if (layout == nullptr) return;
    layout->~BindingLayout();
    MemFreeAligned(layout, sizeof(BindingLayout), kTextureAlignment);
    g_liveLayouts.fetch_sub(1);
}

int32_t LiveBindingLayoutCount() {
    return g_liveLayouts.load();
}

BindingTable* TakeBindingTable(BindingLayout* layout, int32_t entryCount) {
    if (layout == nullptr || layout->tableCount == BindingLayout::kMaxTables) return nullptr;
    if (entryCount < 1 || entryCount > 2) return nullptr;
    // Reached only after both checks pass, so a refused request uses up no table. Tables are not
    // handed back one by one.
    BindingTable* table = &layout->tables[layout->tableCount++];
    *table = {entryCount, {}};
    return table;
}

void WriteBinding(BindingTable* table, int32_t entry, const Binding& binding) {
    // A table taken with one entry accepts entry 0 only; a write outside the range is reported and
    // dropped.
    if (!Check(table != nullptr && entry >= 0 && entry < table->entryCount, "entry < table->entryCount",
               "binding outside its table")) {
        return;
    }
    table->entries[entry] = binding;
}

namespace BackBuffers {

namespace {
std::mutex g_mutex;
Texture g_backBuffer = {{0, kPlatformWindowWidth, kPlatformWindowHeight, 29, 0, 1}, 0};
std::atomic<int32_t> g_resizes{0};
}  // namespace

// The same static texture each time. It must not go to ReleaseTexture, which would free memory
// that was never allocated.
Texture* Current() {
    return &g_backBuffer;
}

void GetSize(int32_t* width, int32_t* height) {
    std::lock_guard<std::mutex> lock(g_mutex);
    *width = g_backBuffer.desc.width;
    *height = g_backBuffer.desc.height;
}

// Changes the recorded size but not the checksum, and counts the call even when the size is the
// same.
void NotifyResize(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backBuffer.desc.width = width;
    g_backBuffer.desc.height = height;
    g_resizes.fetch_add(1);
}

int32_t ResizeCount() {
    return g_resizes.load();
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_backBuffer.desc.width = kPlatformWindowWidth;
    g_backBuffer.desc.height = kPlatformWindowHeight;
    g_resizes.store(0);
}

}  // namespace BackBuffers

// Makes a closed record usable again. Old commands stay in the array, out of reach behind the zero
// count.
void CommandRecord::Clear() {
    count_ = 0;
    kind_ = 0;
    name_ = nullptr;
    hasIndexedDraw_ = false;
    closed_ = false;
}

// Only labels the record; reusing one that holds commands or is closed needs Clear first.
void CommandRecord::Begin(int32_t kind, const char* name) {
    kind_ = kind;
    name_ = name;
}

// Returns false and leaves the record as it was when it is closed or full.
bool CommandRecord::Append(const Command& command) {
    if (!Check(!closed_, "!closed_", "command recorded after the record was closed")) return false;
    if (!Check(count_ < kCapacity, "count_ < kCapacity", "command record full")) return false;
    commands_[count_++] = command;
    return true;
}

void CommandRecord::CopyToTexture(Texture* texture, uint64_t subresource, const void* source, size_t size) {
    (void)subresource;
    // Stores the pointer, not the bytes: the source must stay readable and unchanged until the
    // record has run.
    Append({Op::kCopyTexture, texture, nullptr, source, size});
}

void CommandRecord::CopyToBuffer(GpuBuffer* buffer, const void* source, size_t size) {
    Append({Op::kCopyBuffer, nullptr, buffer, source, size});
}

void CommandRecord::SwitchState(const void* resource, uint32_t from, uint32_t to) {
    (void)from, (void)to;
    // Run does nothing for this command, yet it takes a slot and counts toward the capacity.
    Append({Op::kSwitch, nullptr, nullptr, resource, 0});
}

void CommandRecord::BindLayouts(const BindingLayout* first, const BindingLayout* second) {
    (void)second;
    Append({Op::kBind, nullptr, nullptr, first, 0});
}

void CommandRecord::DrawFullScreenTexture(Texture* texture, const uint32_t (&params)[kFullScreenParamCount]) {
    (void)params;
    Append({Op::kDrawFullScreen, texture, nullptr, nullptr, 0});
}

void CommandRecord::DrawIndexed(const IndexedDraw& draw) {
    if (!Check(!hasIndexedDraw_, "!hasIndexedDraw_", "one indexed draw per record")) return;
    // Appending comes first, so a refused command neither sets the flag nor stores its draw. The
    // details have a single slot in the record, hence one indexed draw per record.
    if (!Append({Op::kDrawIndexed, draw.target, nullptr, nullptr, 0})) return;
    indexedDraw_ = draw;
    hasIndexedDraw_ = true;
}

void CommandRecord::Close() {
    closed_ = true;
}

namespace {

// What an indexed draw shows: every resource its tables bind, each by its content.
uint64_t IndexedDrawChecksum(const IndexedDraw& draw) {
    uint64_t parts[8] = {};
    int32_t count = 0;
    for (const BindingTable* table : draw.tables) {
        if (table == nullptr) continue;
        for (int32_t i = 0; i < table->entryCount && count < 8; ++i) {
            const Binding& binding = table->entries[i];
            if (binding.texture != nullptr) parts[count++] = binding.texture->checksum;
            if (binding.buffer != nullptr) parts[count++] = binding.buffer->checksum;
        }
    }
    return ChecksumBytes(parts, sizeof(uint64_t) * count);
}

}  // namespace

// Replays in recorded order, so a copy affects the draws after it and not those before. The last
// draw decides the result, which stays {0, 0} if nothing was drawn. Draws leave their target's
// checksum unchanged.
Display::PresentRecord CommandRecord::Run() {
    Display::PresentRecord present = {0, 0};
    for (int32_t i = 0; i < count_; ++i) {
        const Command& command = commands_[i];
        switch (command.op) {
            case Op::kCopyTexture:
                if (command.texture != nullptr)
                    command.texture->checksum = ChecksumBytes(command.source, command.size);
                break;
            case Op::kCopyBuffer:
                if (command.buffer != nullptr)
                    command.buffer->checksum = ChecksumBytes(command.source, command.size);
                break;
            case Op::kDrawFullScreen:
                if (command.texture != nullptr) present = {command.texture->checksum, 1};
                break;
            case Op::kDrawIndexed:
                // The tables are read now, not when the draw was recorded, so they and their
                // resources must still be alive.
                present = {IndexedDrawChecksum(indexedDraw_), 1};
                break;
            case Op::kSwitch:
            case Op::kBind:
                break;
        }
    }
    return present;
}

// Runs the record for its copies alone; what it drew is not added to the present list.
void CommandRecord::Submit() {
    Run();
}

void CommandRecord::Finish() {
    // Run before taking the lock, so other threads don't wait on the checksums. A record without
    // draws still adds an entry, and PresentCount therefore counts Finish calls since the last
    // Display::Reset.
    Display::PresentRecord present = Run();
    std::lock_guard<std::mutex> lock(g_presentMutex);
    g_presents.push_back(present);
}
