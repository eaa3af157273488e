/*
 * Stores what start-up hands over in one zero-initialised static record and gives it back through
 * plain getters. The setters overwrite earlier values, and indexes out of range read as 0 or null.
 * The record has no lock, so writes must not overlap other calls.
 */
#include "engine/core/engine_parameters.h"

#include "engine/memory/memory.h"

namespace {

struct FileObject {
    void* fileStorage;
    void* sharedStore;
};

struct ParameterState {
    uint64_t keys[EngineParameters::kParameterKeyCount];
    int32_t keyCount;
    void* storeBlock;
    size_t storeSize;
    FileObject files[EngineParameters::kFileObjectCount];
    void* largeBlock;
    size_t largeSize;
    size_t largeMegabytes;
};

ParameterState g_state = {};

}  // namespace

namespace EngineParameters {

void SetKeys(const uint64_t* keys, int32_t count) {
    // Keys past the fifth are dropped: a count of 7 keeps keys 0 to 4. After a shorter second call
    // the old keys remain in the array, but KeyAt hides them behind keyCount.
    g_state.keyCount = count < kParameterKeyCount ? count : kParameterKeyCount;
    for (int32_t i = 0; i < g_state.keyCount; ++i) g_state.keys[i] = keys[i];
}

int32_t KeyCount() {
    return g_state.keyCount;
}

uint64_t KeyAt(int32_t index) {
    return index >= 0 && index < g_state.keyCount ? g_state.keys[index] : 0;
}

bool InitSharedStore(size_t size) {
    // The size is cleared first and set only once the allocation succeeded, so a failed call or a
    // size of 0 leaves a null block with size 0.
    g_state.storeSize = 0;
    g_state.storeBlock = size > 0 ? MemAlloc(size) : nullptr;
    if (g_state.storeBlock == nullptr) return false;
    g_state.storeSize = size;
    return true;
}

void* SharedStoreBlock() {
    return g_state.storeBlock;
}

size_t SharedStoreSize() {
    return g_state.storeSize;
}

void BindFileObject(int32_t index, void* fileStorage, void* sharedStore) {
    if (index < 0 || index >= kFileObjectCount) return;
    g_state.files[index] = FileObject{fileStorage, sharedStore};
}

void* FileObjectStorage(int32_t index) {
    return index >= 0 && index < kFileObjectCount ? g_state.files[index].fileStorage : nullptr;
}

void* FileObjectStore(int32_t index) {
    return index >= 0 && index < kFileObjectCount ? g_state.files[index].sharedStore : nullptr;
}

void SetLargeBlock(void* block, size_t size, size_t megabytes) {
    g_state.largeBlock = block;
    g_state.largeSize = size;
    g_state.largeMegabytes = megabytes;
}

void* LargeBlock() {
    return g_state.largeBlock;
}

size_t LargeBlockMegabytes() {
    return g_state.largeMegabytes;
}

uint64_t FirstStoreValue() {
    return kFirstStoreValue;
}

void ResetForTests() {
    g_state = {};
}

}  // namespace EngineParameters
