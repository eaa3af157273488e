/*
 * Hands out zeroed boxes and growable arrays from one tagged heap and tracks the live ones in a
 * mutex-guarded map from address to kind and size. An object is allocated first and adopted
 * second; from then on Release frees it, while a box that was never adopted goes back through
 * FreeBox. Arrays adopt themselves in Create. Contains looks an address up without reading through
 * it, so it can be asked about a number that is no pointer at all.
 */
#include "engine/script/script_values.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/memory/memory.h"

namespace {

constexpr HeapTag kScriptValueTag{kScriptValueHeapId, 0};
constexpr int32_t kFirstArrayCapacity = 8;

struct Entry {
    ScriptValueKind kind;
    size_t size;
};

struct Store {
    std::mutex mutex;
    std::unordered_map<const void*, Entry> objects;
};

// Built on first use, which C++ makes thread-safe, so static initialisers may call in too.
Store& TheStore() {
    static Store store;
    return store;
}

// The frees repeat the sizes and alignments of the allocations. The element size comes from
// capacity, so that field must match the block whenever this runs.
void FreeArray(ScriptArray* array) {
    if (array->elements != nullptr)
        MemFreeTagged(array->elements, sizeof(uint64_t) * static_cast<size_t>(array->capacity),
                      &kScriptValueTag, alignof(uint64_t));
    MemFreeTagged(array, sizeof(ScriptArray), &kScriptValueTag, kScriptValueAlignment);
}

}  // namespace

namespace ScriptValues {

void* AllocateBox(size_t size) {
    void* box = MemAllocTaggedAligned(size, &kScriptValueTag, kScriptValueAlignment);
    if (box != nullptr) std::memset(box, 0, size);
    return box;
}

void FreeBox(void* box, size_t size) {
    MemFreeTagged(box, size, &kScriptValueTag, kScriptValueAlignment);
}

bool Adopt(void* object, ScriptValueKind kind, size_t size) {
    if (object == nullptr) return false;
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    // emplace leaves a known address alone: adopting twice answers false and keeps the first kind
    // and size. The size must be the allocated one, because Release frees a box with it.
    return store.objects.emplace(object, Entry{kind, size}).second;
}

bool Contains(const void* object, ScriptValueKind kind, size_t* size) {
    if (object == nullptr) return false;
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    const auto it = store.objects.find(object);
    // An object of the other kind counts as unknown, and size is left untouched.
    if (it == store.objects.end() || it->second.kind != kind) return false;
    if (size != nullptr) *size = it->second.size;
    return true;
}

bool Release(void* object) {
    Entry entry{};
    {
        Store& store = TheStore();
        std::lock_guard<std::mutex> hold(store.mutex);
        const auto it = store.objects.find(object);
        if (it == store.objects.end()) return false;
        entry = it->second;
        // The entry goes before the memory does: once freed, the address may be handed out again,
        // and a stale entry would make Adopt refuse the new object.
        store.objects.erase(it);
    }
    if (entry.kind == ScriptValueKind::Array) {
        FreeArray(static_cast<ScriptArray*>(object));
    } else {
        FreeBox(object, entry.size);
    }
    return true;
}

size_t Count() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    return store.objects.size();
}

}  // namespace ScriptValues

ScriptArray* ScriptArray::Create() {
    auto* array = static_cast<ScriptArray*>(
        MemAllocTaggedAligned(sizeof(ScriptArray), &kScriptValueTag, kScriptValueAlignment));
    if (array == nullptr) return nullptr;
    *array = ScriptArray{nullptr, 0, 0, 0};
    if (!ScriptValues::Adopt(array, ScriptValueKind::Array, sizeof(ScriptArray))) {
        FreeArray(array);
        return nullptr;
    }
    return array;
}

ScriptArray* ScriptArray::Create(int32_t capacity, int32_t, int32_t, int32_t) {
    if (capacity < 0) return nullptr;
    auto* array = static_cast<ScriptArray*>(
        MemAllocTaggedAligned(sizeof(ScriptArray), &kScriptValueTag, kScriptValueAlignment));
    if (array == nullptr) return nullptr;
    *array = ScriptArray{nullptr, 0, 0, 1};
    if (capacity > 0) {
        array->elements = static_cast<uint64_t*>(MemAllocTaggedAligned(
            sizeof(uint64_t) * static_cast<size_t>(capacity), &kScriptValueTag, alignof(uint64_t)));
        if (array->elements == nullptr) {
            FreeArray(array);
            return nullptr;
        }
        // Set only once the block exists, so the FreeArray above frees just the header. A
        // requested capacity of 0 stays 0, and Append then refuses even the first value.
        array->capacity = capacity;
    }
    if (!ScriptValues::Adopt(array, ScriptValueKind::Array, sizeof(ScriptArray))) {
        FreeArray(array);
        return nullptr;
    }
    return array;
}

bool ScriptArray::Append(ScriptArray* array, uint64_t value) {
    if (array == nullptr) return false;
    if (array->count == array->capacity && array->fixed != 0) return false;
    if (array->count == array->capacity) {
        // Capacity runs 0, 8, 16, 32: the ninth value moves 8 values (64 bytes) into a block for
        // 16. The new block is taken before the old one is freed, so a failed allocation changes
        // nothing.
        const int32_t capacity = array->capacity == 0 ? kFirstArrayCapacity : array->capacity * 2;
        auto* grown = static_cast<uint64_t*>(MemAllocTaggedAligned(
            sizeof(uint64_t) * static_cast<size_t>(capacity), &kScriptValueTag, alignof(uint64_t)));
        if (grown == nullptr) return false;
        if (array->count > 0)
            std::memcpy(grown, array->elements, sizeof(uint64_t) * static_cast<size_t>(array->count));
        if (array->elements != nullptr)
            MemFreeTagged(array->elements, sizeof(uint64_t) * static_cast<size_t>(array->capacity),
                          &kScriptValueTag, alignof(uint64_t));
        array->elements = grown;
        // Updated last, because freeing the old block needs the old capacity.
        array->capacity = capacity;
    }
    array->elements[array->count++] = value;
    return true;
}

int32_t ScriptArray::Count(const ScriptArray* array) {
    return array == nullptr ? 0 : array->count;
}

uint64_t ScriptArray::At(const ScriptArray* array, int32_t index) {
    if (array == nullptr || index < 0 || index >= array->count) return 0;
    return array->elements[index];
}
