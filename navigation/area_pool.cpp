/*
 * Stores areas in fixed slots, with one occupancy bit per slot in a 64-bit word, and answers box
 * questions about them. A handle pairs a slot with an area id and lookups check both, so an old
 * handle fails once its slot holds an area with another id. Containment is decided in the area's
 * local frame: the point is moved and turned into it, compared with the half extents, and any
 * nearest point is turned back into world space. ComputeBoundaryDirection builds on those steps.
 */
#include "navigation/area_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr float kTinyDistance = 1e-6f;
// An area holds a whole group unless it is given a smaller capacity.
constexpr int32_t kDefaultCapacity = 32;

// The slot must be below 64, since a shift by the full width of the word is undefined.
uint64_t SlotBit(uint16_t slot) {
    return uint64_t{1} << slot;
}

// The range test comes first because it guards both the shift and the array access after it.
bool Valid(const AreaPool* pool, const AreaHandle& handle) {
    return handle.slot < AreaPool::kSlotCount && (pool->occupancy & SlotBit(handle.slot)) != 0 &&
           pool->records[handle.slot].id == handle.id;
}

Vec4 ToLocal(const Area* area, const Vec4& point) {
    Transform inverse;
    const Quat& q = area->transform.rotation;
    // Negating the vector part inverts the rotation only for a unit quaternion. The position is
    // subtracted before turning, the reverse of the order in ToWorld.
    inverse.rotation = {-q.x, -q.y, -q.z, q.w};
    return Transform::Rotate(&inverse, point - area->transform.position);
}

Vec4 ToWorld(const Area* area, const Vec4& local) {
    Vec4 world = Transform::Rotate(&area->transform, local) + area->transform.position;
    world.w = 1.0f;
    return world;
}

// The nearest point of the box's surface to a local point inside it: the nearest face.
Vec4 NearestFace(const Vec4& h, const Vec4& p) {
    // Only the four side faces compete; the height is kept as it is. With half extents 5 and 3 in
    // x and z, a point at x -4, z 1 has 1 left in x and 2 in z, so it moves to x -5. A tie goes to
    // the x face.
    const float dx = h.x - std::fabs(p.x);
    const float dz = h.z - std::fabs(p.z);
    Vec4 q = p;
    if (dx <= dz) {
        q.x = std::copysign(h.x, p.x);
    } else {
        q.z = std::copysign(h.z, p.z);
    }
    return q;
}

}  // namespace

// The margin widens the box on all three axes, and the nearest point lies on the widened box. It
// is written only when the point is outside, so a caller must not read it after a true answer.
bool Area::ContainsPoint(const Area* area, const Vec4& point, float margin, Vec4* nearest) {
    const Vec4 p = ToLocal(area, point);
    const Vec4 h = {area->halfExtents.x + margin, area->halfExtents.y + margin, area->halfExtents.z + margin,
                    0.0f};
    const bool inside = std::fabs(p.x) <= h.x && std::fabs(p.y) <= h.y && std::fabs(p.z) <= h.z;
    if (!inside && nearest != nullptr) {
        const Vec4 clamped = {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y),
                              std::clamp(p.z, -h.z, h.z), 0.0f};
        *nearest = ToWorld(area, clamped);
    }
    return inside;
}

bool Area::ResolvePosition(const Area* area, Vec4* centreAndRadius, const Area** shape) {
    if (area == nullptr) return false;
    const Vec4& c = area->transform.position;
    // The radius is the half diagonal of the footprint and ignores the height: half extents 3 and
    // 4 give 5.
    const float radius =
        std::sqrt(area->halfExtents.x * area->halfExtents.x + area->halfExtents.z * area->halfExtents.z);
    *centreAndRadius = {c.x, c.y, c.z, radius};
    if (shape != nullptr) *shape = area;
    return true;
}

// The pointer leads into the slot itself, so it must not be kept across a Remove: a later Add can
// put another area there. The same goes for Edit.
const Area* AreaPool::Get(const AreaPool* pool, const AreaHandle& handle) {
    return Valid(pool, handle) ? &pool->records[handle.slot] : nullptr;
}

Area* AreaPool::Edit(AreaPool* pool, const AreaHandle& handle) {
    return Valid(pool, handle) ? &pool->records[handle.slot] : nullptr;
}

bool AreaPool::Add(AreaPool* pool, uint32_t id, const Transform& transform, AreaHandle* out) {
    if (pool->occupancy == ~uint64_t{0}) return false;
    // Counting the ones from the low end finds the lowest free slot: occupancy 1011 in binary
    // gives slot 2. The test for a full pool must come first, since a full word would give 64,
    // which is no slot.
    const auto slot = static_cast<uint16_t>(std::countr_one(pool->occupancy));
    pool->occupancy |= SlotBit(slot);
    // Replaces the whole record, so nothing of the slot's former area carries over.
    pool->records[slot] =
        Area{id, transform, {}, 0.0f, nullptr, nullptr, kDefaultCapacity, nullptr, 0, nullptr};
    *out = {id, slot};
    return true;
}

void AreaPool::Remove(AreaPool* pool, const AreaHandle& handle) {
    if (handle.slot >= kSlotCount) return;
    pool->occupancy &= ~SlotBit(handle.slot);
}

AreaHandle* AreaPool::FindByAttachedObject(const AreaPool* pool, AreaHandle* out, const void* object) {
    *out = AreaHandle{0xffffffffu, 0xffff};
    if (object == nullptr) return out;
    // Each step clears the lowest set bit, so free slots are skipped and the lowest matching slot
    // wins.
    for (uint64_t bits = pool->occupancy; bits != 0; bits &= bits - 1) {
        const auto slot = static_cast<uint16_t>(std::countr_zero(bits));
        if (pool->records[slot].attachedObject != object) continue;
        *out = {pool->records[slot].id, slot};
        break;
    }
    return out;
}

int32_t AreaPool::CollectHandles(const AreaPool* pool, AreaHandle* out, int32_t capacity) {
    int32_t count = 0;
    for (uint64_t bits = pool->occupancy; bits != 0 && count < capacity; bits &= bits - 1) {
        const auto slot = static_cast<uint16_t>(std::countr_zero(bits));
        out[count++] = {pool->records[slot].id, slot};
    }
    return count;
}

AreaPool* GetAreaPool() {
    static AreaPool pool{};
    return &pool;
}

bool IsAreaHandleValid(const AreaHandle& handle) {
    return Valid(GetAreaPool(), handle);
}

bool ComputeBoundaryDirection(const Vec4& point, const Area* shape, const Vec4& sphere, Vec4* direction,
                              float* distance) {
    Vec4 target;
    if (shape != nullptr) {
        const Vec4 p = ToLocal(shape, point);
        Vec4 nearest;
        // For a point inside, ContainsPoint leaves nearest unwritten, so the closest side face is
        // used instead. The direction thus leads outwards from inside the box and towards the box
        // from outside.
        if (Area::ContainsPoint(shape, point, 0.0f, &nearest))
            nearest = ToWorld(shape, NearestFace(shape->halfExtents, p));
        target = nearest - point;
    } else {
        // Without a shape the direction leads away from the sphere's centre, and the distance is
        // measured from that centre, not from its surface.
        target = point - Vec4{sphere.x, sphere.y, sphere.z, 1.0f};
    }
    target.w = 0.0f;
    const float length = std::sqrt(Dot3(target, target));
    // A point on the boundary, or at the centre of the sphere, has no direction. Leaving here
    // avoids dividing by almost zero, and both outputs keep what the caller put in them.
    if (length <= kTinyDistance) return false;
    *direction = target * (1.0f / length);
    if (distance != nullptr) *distance = length;
    return true;
}
