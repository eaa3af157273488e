/*
 * Keeps the shared state behind two choices, which anchor a character uses and which targets were
 * picked lately, plus a descriptor filled in during static initialization. Picks are compared by
 * kind, and the ring's search relies on that comparison. Appending does not look for duplicates,
 * so a caller that wants none has to search first. The anchor choice reads the named list on each
 * call.
 */
#include "character/class/character_class_globals.h"

#include <cstdlib>

#include "character/character_fwd.h"
#include "engine/world/vector_math.h"

namespace {

constexpr const char* kLifecycleDescriptorName = "character lifecycle request";

}  // namespace

bool PickedTargetItem::Same(const PickedTargetItem& a, const PickedTargetItem& b) {
    // Just the low two bits take part, so kind words 5 and 1 both count as kind 1 and can match.
    const uint32_t type = a.kindWord & 3;
    if (type != (b.kindWord & 3)) return false;
    // For kind 0 the entity fields are ignored; the point id alone decides.
    if (type == 0) return a.pointId == b.pointId;
    const bool sameEntity = a.entity.slot == b.entity.slot && a.entity.id == b.entity.id;
    if (type == 2) return sameEntity && a.part == b.part;
    if (type == 3) return sameEntity && a.recordIndex == b.recordIndex;
    return sameEntity;
}

void RecentTargetPicks::Init(RecentTargetPicks* ring) {
    for (PickedTargetItem& entry : ring->table) {
        entry = PickedTargetItem{};
        entry.part = PickedTargetItem::kNoPart;
    }
    ring->capacity = kCapacity;
    ring->items = ring->table;
    ring->count = 0;
    ring->first = 0;
    ring->next = 0;
}

bool RecentTargetPicks::Contains(const RecentTargetPicks* ring, const PickedTargetItem& item) {
    // `i` counts from the oldest entry and wraps: in a full ring with first at 30, i = 3 reads
    // slot 33 % 32 = 1.
    for (int32_t i = 0; i < ring->count; ++i)
        if (PickedTargetItem::Same(ring->items[(ring->first + i) % ring->capacity], item)) return true;
    return false;
}

void RecentTargetPicks::Append(RecentTargetPicks* ring, const PickedTargetItem& item) {
    // Full ring with first and next both 5: first moves to 6, count drops to 31, the item
    // overwrites slot 5, next becomes 6 and count is 32 again.
    if (ring->count == ring->capacity) {
        ring->first = (ring->first + 1) % ring->capacity;
        --ring->count;
    }
    ring->items[ring->next] = item;
    ring->next = (ring->next + 1) % ring->capacity;
    ++ring->count;
}

Transform ChooseAnchorTransform(const Character* character, const Vec4& point) {
    const auto* list = static_cast<const AnchorList*>(NamedRef::Data(&anchorListRef));
    if (list == nullptr || AnchorChoiceEnabled == 0 || list->count <= 0 || list->entries == nullptr)
        return EntityOf(character)->transform;
    Transform best = EntityOf(character)->transform;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < list->count; ++i) {
        const Transform& local = list->entries[i].local;
        Transform world;
        world.position = Transform::TransformPoint(&EntityOf(character)->transform, local.position);
        world.position.w = 1.0f;
        world.rotation = QuatMultiply(EntityOf(character)->transform.rotation, local.rotation);
        const float distance = DistanceSquared3(world.position, point);
        // Entry 0 replaces the starting transform, whose own distance is not measured; on a tie
        // the earlier entry stays.
        if (i == 0 || distance < bestDistance) {
            best = world;
            bestDistance = distance;
        }
    }
    return best;
}

NamedRef anchorListRef = NamedRef::InitFromId(kAnchorListId);
RecentTargetPicks recentTargetPicks = [] {
    RecentTargetPicks ring;
    RecentTargetPicks::Init(&ring);
    return ring;
}();
uint8_t AnchorChoiceEnabled = 1;
LifecycleRequestDescriptor lifecycleRequestDescriptor = [] {
    LifecycleRequestDescriptor descriptor{};
    ObjectDescriptor::Construct(&descriptor.engine);
    descriptor.name = HashName64(kLifecycleDescriptorName);
    // Points into the global, not the local `descriptor`, so the address outlives this
    // initializer.
    descriptor.storage = lifecycleRequestDescriptor.inlineStorage;
    descriptor.size = LifecycleRequestDescriptor::kSize;
    descriptor.flags = LifecycleRequestDescriptor::kFlags;
    descriptor.kind = LifecycleRequestDescriptor::kKind;
    std::atexit([] { ObjectDescriptor::Destroy(&lifecycleRequestDescriptor.engine); });
    return descriptor;
}();
