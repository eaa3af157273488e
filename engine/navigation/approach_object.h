#pragma once

// Approach objects: a follow target of its own kind that a character walks to when it comes to
// one entry of a named approach record. Configured from the record's entry, it stands at the
// entry's point; it knows whether that place is taken, and whether the distinguished character
// is near (the near and far operations); releasing it lets its engagement go.

#include <cstddef>
#include <cstdint>

#include "engine/navigation/object_follow_target.h"
#include "engine/world/entity.h"

// An entry of an approach record: its key, the point a character comes to and the distance
// from which it takes its approach move mode (below 0: none).
struct ApproachEntry {
    uint64_t key = 0;
    Vec4 point{};
    float approachDistance = -1.0f;
};
struct ApproachRecord {
    int32_t count = 0;
    const ApproachEntry* entries = nullptr;
};

// The namespace approach records are filed in (with the record's name as the id).
constexpr uint64_t kApproachRecordNamespace = 0x2f0a6c15d3e98b47;

struct ApproachObject : ObjectFollowTarget {
    const ApproachRecord* record = nullptr;
    int32_t entryIndex = -1;
    EntityHandle user;
    uint64_t animationKey = 0;
    float animationTime = 0.0f;
    uint8_t occupied = 0;
    uint8_t playerNear = 0;
    uint32_t nearCalls = 0;
    uint32_t farCalls = 0;
    uint32_t releases = 0;

    // A zero-filled object from the current heap, constructed; null when memory ran out.
    static ApproachObject* Create();
    static void Destroy(ApproachObject* object);
    // Stands at the record's entry for the user (the animation it comes in with noted); an
    // entry outside the record leaves the object let go, and not valid.
    static void Configure(ApproachObject* object, const ApproachRecord* record, int32_t entryIndex,
                          const WorldEntity* user, uint64_t animationKey, float animationTime);
    static bool IsOccupied(const ApproachObject* object) { return object->occupied != 0; }
    // The distinguished character came near, or went away.
    static void Near(ApproachObject* object);
    static void Far(ApproachObject* object);
    // Lets the engagement go: the object is no longer valid.
    static void Release(ApproachObject* object);
    static void Relocate(ApproachObject* object, ptrdiff_t delta, const void* low, const void* high);
};

namespace ApproachEntries {
// The entry of the record nearest the point within `radius` (any distance for a negative
// radius), or -1 (also for a null record).
int32_t FindNearest(const ApproachRecord* record, const Vec4& point, float radius);
}  // namespace ApproachEntries

namespace Entity {
// The engine's approach hint of a character: set while it should hold its approach.
bool QueryApproachHint(const WorldEntity* entity);
void SetApproachHint(const WorldEntity* entity, bool on);
void ResetApproachHints();
}  // namespace Entity
