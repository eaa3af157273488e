#include "events/event_utility.h"

#include <cstring>

#include "engine/world/entity.h"
#include "events/event_context.h"
#include "events/event_service.h"

void* const* BinarySearch(void* const* array, int32_t count, const void* key, PointerCompare compare,
                          void* const** insertion) {
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t order = compare(array[mid], key);
        if (order < 0) {
            lo = mid + 1;
        } else if (order > 0) {
            hi = mid - 1;
        } else {
            return &array[mid];
        }
    }
    // A key before every element leaves hi at -1: there is no element to point at.
    if (insertion != nullptr) *insertion = hi >= 0 ? &array[hi] : nullptr;
    return nullptr;
}

void QuickSort(void** array, int32_t count, PointerCompare compare, SortRange* stack) {
    SortWithStack(
        array, count, [compare](const void* a, const void* b) { return compare(a, b) < 0; }, stack);
}

int32_t CompareKeys(const void* a, const void* b) {
    const uint64_t ka = *static_cast<const uint64_t*>(a);
    const uint64_t kb = *static_cast<const uint64_t*>(b);
    return ka > kb ? 1 : ka < kb ? -1 : 0;
}

int32_t CompareNameThenIndex(const void* a, const void* b) {
    const auto* ra = static_cast<const NamedIndex*>(a);
    const auto* rb = static_cast<const NamedIndex*>(b);
    const int order = std::strcmp(ra->name, rb->name);
    if (order != 0) return order;
    // The sign of the index difference, without overflowing 32 bits.
    return ra->index > rb->index ? 1 : ra->index < rb->index ? -1 : 0;
}

void PresenterDefaults::Construct(PresenterDefaults* record) {
    *record = {0.0f, 1.0f, 500.0f, 0.7071f};
}

void PrepareInstance(EventInstanceHandle* out, const EventInstanceHandle& existing, uint64_t key,
                     const void* definition, WorldEntity* actor, uint8_t flag) {
    if (existing.IsLive()) {
        EventInstanceHandle::Assign(out, existing);
        return;
    }
    EventInstance::Create(out, key, flag);
    EventInstance::StartResponse(out, key, key, definition, nullptr,
                                 &GetEventServiceGlobals()->defaultSettings, actor, nullptr, 0);
    EventInstance::ClearRoleKeys(out);
    EventInstance::TrackRoleKey(out, kPrimaryRoleKey);
    if (actor != nullptr) EventInstance::SetRoleMember(out, actor->scriptId, kPrimaryRoleKey);
    EventInstance::CommitRoles(out);
}
