/*
 * Holds one process-wide list of props with their reaction records and answers spatial queries
 * over it. The mutex guards the list in each registry function, while the records stay the
 * caller's and are read after the lock is gone. Entries are matched by prop address, but the
 * queries reach a prop's transform through its handle, so one that has gone is skipped.
 * FindNearSegment relies on ClosestPointOnEntitySegment, which calls back into Find.
 */
#include "gameplay/reaction_props.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

struct Entry {
    const WorldEntity* prop;
    EntityHandle handle;
    const ReactionProp* record;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Registry& Props() {
    static Registry registry;
    return registry;
}

}  // namespace

namespace ReactionPropRegistry {

void Register(const WorldEntity* prop, const ReactionProp* record) {
    Registry& registry = Props();
    std::lock_guard<std::mutex> hold(registry.mutex);
    for (Entry& entry : registry.entries) {
        if (entry.prop != prop) continue;
        // Only the record changes; the entry keeps its handle and its place, which decides ties in
        // FindNearSegment.
        entry.record = record;
        return;
    }
    registry.entries.push_back({prop, prop->GetHandle(), record});
}

void Unregister(const WorldEntity* prop) {
    Registry& registry = Props();
    std::lock_guard<std::mutex> hold(registry.mutex);
    std::erase_if(registry.entries, [prop](const Entry& entry) { return entry.prop == prop; });
}

void Reset() {
    Registry& registry = Props();
    std::lock_guard<std::mutex> hold(registry.mutex);
    registry.entries.clear();
}

const ReactionProp* Find(const WorldEntity* prop) {
    Registry& registry = Props();
    std::lock_guard<std::mutex> hold(registry.mutex);
    for (const Entry& entry : registry.entries)
        if (entry.prop == prop) return entry.record;
    return nullptr;
}

int32_t FindWithin(const Vec4& position, const Vec4& radius, EntityHandle* out, int32_t capacity) {
    Registry& registry = Props();
    std::lock_guard<std::mutex> hold(registry.mutex);
    int32_t count = 0;
    for (const Entry& entry : registry.entries) {
        if (count >= capacity) break;
        const WorldEntity* prop = entry.handle.Resolve();
        if (prop == nullptr) continue;
        const Vec4 d = prop->transform.position - position;
        // The box test takes the prop's position alone, not its segment, and a prop exactly on a
        // face is inside.
        if (std::fabs(d.x) > radius.x || std::fabs(d.y) > radius.y || std::fabs(d.z) > radius.z) continue;
        out[count++] = entry.handle;
    }
    return count;
}

const WorldEntity* FindNearSegment(const Vec4& direction, float radius, const Vec4& point, Vec4* out) {
    std::vector<EntityHandle> live;
    {
        Registry& registry = Props();
        std::lock_guard<std::mutex> hold(registry.mutex);
        // The handles are copied so that the lock is released before the loop below: Find takes
        // the same mutex, which is not recursive, and would lock it twice on this thread.
        for (const Entry& entry : registry.entries) live.push_back(entry.handle);
    }
    const WorldEntity* best = nullptr;
    // Starting at the radius lets one strict comparison enforce both the limit and the tie rule:
    // with radius 2, a prop at 2 is refused, and of two at 1.5 the first stays.
    float bestDistance = radius;
    for (const EntityHandle& handle : live) {
        const WorldEntity* prop = handle.Resolve();
        if (prop == nullptr) continue;
        Vec4 closest;
        ClosestPointOnEntitySegment(prop, &closest, point);
        const Vec4 offset = closest - point;
        // Only x and z count, so height never puts a prop behind the point.
        if (offset.x * direction.x + offset.z * direction.z < 0.0f) continue;
        const float distance = Length3(offset);
        if (distance >= bestDistance) continue;
        best = prop;
        bestDistance = distance;
        if (out != nullptr) *out = closest;
    }
    return best;
}

}  // namespace ReactionPropRegistry

Vec4* ClosestPointOnEntitySegment(const WorldEntity* prop, Vec4* out, const Vec4& point) {
    *out = prop->transform.position;
    const ReactionProp* record = ReactionPropRegistry::Find(prop);
    if (record == nullptr) return out;
    Vec4 axis = Transform::Rotate(&prop->transform, record->axis);
    const float length = Length3(axis);
    if (length <= 0.0f) return out;
    // Normalised so that halfLength measures world distance whatever length the record's axis has.
    axis = axis * (1.0f / length);
    // With a half length of 2, a point 5 along the axis is held to 2, and one at -1 stays at -1.
    const float along =
        std::clamp(Dot3(point - prop->transform.position, axis), -record->halfLength, record->halfLength);
    *out = prop->transform.position + axis * along;
    return out;
}
