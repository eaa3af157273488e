#pragma once

// What the start-up phases hand to the engine beside its settings: the keyed parameters,
// the shared store object and the file objects bound to it, the large memory block, and
// the store platform's first value. Headless, each keeps what it was given.

#include <cstddef>
#include <cstdint>

namespace EngineParameters {

constexpr int32_t kParameterKeyCount = 5;
constexpr int32_t kFileObjectCount = 4;

// The keyed parameters, in the order handed over.
void SetKeys(const uint64_t* keys, int32_t count);
int32_t KeyCount();
uint64_t KeyAt(int32_t index);

// The shared store object: a block of `size` bytes from the current heap; false when the
// allocation fails (the store then stays empty).
bool InitSharedStore(size_t size);
void* SharedStoreBlock();
size_t SharedStoreSize();

// Binds file object `index` (0 to 3) to the file storage and the shared store.
void BindFileObject(int32_t index, void* fileStorage, void* sharedStore);
void* FileObjectStorage(int32_t index);
void* FileObjectStore(int32_t index);

// The large block start-up hands over, with its size and its size in megabytes.
void SetLargeBlock(void* block, size_t size, size_t megabytes);
void* LargeBlock();
size_t LargeBlockMegabytes();

// The engine's first value for the store platform.
constexpr uint64_t kFirstStoreValue = 1;
uint64_t FirstStoreValue();

// Forgets everything; the shared store's block goes with the heap it came from.
void ResetForTests();

}  // namespace EngineParameters
