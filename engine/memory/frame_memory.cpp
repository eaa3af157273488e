/*
 * Serves short-lived blocks by bumping an offset inside a linked list of chunks, all under one
 * mutex. FrameAlloc tries the existing chunks from the newest on and adds a chunk when none has
 * room. Reset rewinds the offsets without freeing chunks or clearing bytes, so earlier blocks will
 * be handed out again and their pointers must be dropped.
 */
#include "engine/memory/frame_memory.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr size_t kChunkSize = 256 * 1024;
constexpr size_t kChunkAlignment = 256;

struct Chunk {
    Chunk* next;
    size_t size;
    size_t used;
    unsigned char* bytes;
};

std::mutex g_lock;
Chunk* g_chunks = nullptr;  // the chunk being carved first
size_t g_used = 0;
size_t g_limit = 0;
uint64_t g_generation = 0;

Chunk* NewChunk(size_t size, Chunk* next) {
    // aligned_alloc wants a size that is a multiple of the alignment; both the standard chunk size
    // and the 4096-byte rounding in FrameAlloc satisfy that.
    auto* bytes = static_cast<unsigned char*>(std::aligned_alloc(kChunkAlignment, size));
    if (bytes == nullptr) return nullptr;
    auto* chunk = new (std::nothrow) Chunk{next, size, 0, bytes};
    if (chunk == nullptr) std::free(bytes);
    return chunk;
}

// Only the offset is aligned, which is enough because the chunk itself starts on a 256-byte
// boundary. With used at 10, alignment 16 and size 100, the block starts at 16 and used becomes
// 116.
void* Carve(Chunk* chunk, size_t size, size_t alignment) {
    const size_t start = (chunk->used + alignment - 1) & ~(alignment - 1);
    if (start + size > chunk->size) return nullptr;
    chunk->used = start + size;
    return chunk->bytes + start;
}

}  // namespace

void* FrameAlloc(size_t size, int32_t /*tag*/, size_t alignment) {
    if (alignment == 0 || alignment > kChunkAlignment || (alignment & (alignment - 1)) != 0) return nullptr;
    const std::lock_guard<std::mutex> hold(g_lock);
    // g_used sums the requested sizes, so alignment padding does not count towards the limit.
    if (g_limit != 0 && g_used + size > g_limit) return nullptr;
    for (Chunk* chunk = g_chunks; chunk != nullptr; chunk = chunk->next) {
        if (void* block = Carve(chunk, size, alignment)) {
            g_used += size;
            return block;
        }
    }
    // Oversized requests get a chunk of their own: 300000 bytes at alignment 16 need 300016,
    // rounded up to 303104.
    const size_t chunkSize =
        size + alignment > kChunkSize ? ((size + alignment + 4095) & ~size_t{4095}) : kChunkSize;
    Chunk* chunk = NewChunk(chunkSize, g_chunks);
    if (chunk == nullptr) return nullptr;
    g_chunks = chunk;
    g_used += size;
    return Carve(chunk, size, alignment);
}

void FrameMemory::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (Chunk* chunk = g_chunks; chunk != nullptr; chunk = chunk->next) chunk->used = 0;
    g_used = 0;
    ++g_generation;
}

uint64_t FrameMemory::Generation() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_generation;
}

size_t FrameMemory::Used() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_used;
}

void FrameMemory::SetLimitForTests(size_t bytes) {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_limit = bytes;
}
