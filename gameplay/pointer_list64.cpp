#include "gameplay/pointer_list64.h"

#include <cstring>

#include "engine/world/entity.h"

namespace {

// Bit 6 of an entity's first flag byte: the state that keeps a single knowledge entry.
constexpr uint8_t kEntityStateFlag = 0x40;

bool NamesEntityInState(const void* object) {
    EntityHandle handle;
    std::memcpy(&handle, static_cast<const char*>(object) + PointerList64::kHandleOffset, sizeof(handle));
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && (entity->flags & kEntityStateFlag) != 0;
}

}  // namespace

bool PointerList64::Push(PointerList64* list, void* object) {
    if (list->count >= kCapacity) return false;
    if (object != nullptr && NamesEntityInState(object)) return false;
    list->items[list->count++] = object;
    return true;
}

bool PointerList64::Remove(PointerList64* list, const void* object) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items[i] != object) continue;
        list->items[i] = list->items[--list->count];
        return true;
    }
    return false;
}

void PointerList64::Relocate(PointerList64* list, ptrdiff_t delta, const void* from, const void* to) {
    const auto begin = reinterpret_cast<uintptr_t>(from);
    const auto end = reinterpret_cast<uintptr_t>(to);
    for (int32_t i = 0; i < list->count; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(list->items[i]);
        if (at >= begin && at < end) list->items[i] = reinterpret_cast<void*>(at + delta);
    }
}
