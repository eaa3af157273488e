#pragma once

// What makes an entity a target the player's character can pick: its targetable record (the
// entity's handle, the segments it is hit through, four entries), attached to the entity, and
// the player character's list of such targets.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct TargetableRecord {
    static constexpr int32_t kEntryCount = 4;
    static constexpr int32_t kMaxSegments = 8;
    struct Entry {
        uint8_t value;
        uint8_t zero[15];
    };
    struct Segment {
        Vec4 from;
        Vec4 to;
    };

    EntityHandle owner;
    Entry entries[kEntryCount];
    Segment segments[kMaxSegments];
    int32_t segmentCount;

    static void Construct(TargetableRecord* record);
    static void SetEntry(TargetableRecord* record, int32_t index, const Entry& entry);
    // The segments of another record replace this one's.
    static void CopySegments(TargetableRecord* record, const TargetableRecord* source);
};

namespace Entity {
// The entity's targetable record (not owned); null detaches it.
void AttachTargetable(const WorldEntity* entity, TargetableRecord* record);
TargetableRecord* GetTargetable(const WorldEntity* entity);
void ReleaseTargetable(const WorldEntity* entity);
}  // namespace Entity

namespace PlayerTargets {
constexpr int32_t kCapacity = 64;
// Adds the record's owner to the player character's targets; false when the list is full or
// the owner is already there.
bool Add(const WorldEntity* player, const TargetableRecord* record);
// The player character's targets that still live.
int32_t Count(const WorldEntity* player);
void Reset();
}  // namespace PlayerTargets
