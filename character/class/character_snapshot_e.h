#pragma once

// The snapshot of a variant-E character: the character snapshot, then the point tour it was
// running at the last snapshot (its settings block, point kind and target position).

#include <cstdint>

#include "character/class/character_snapshot.h"

// A tour's settings block as the snapshot copies it.
struct SnapshotTourBlock {
    uint8_t startActing = 0;
    uint8_t actOnArrival = 1;
    uint8_t reserved[2] = {};
    float minDuration = 30.0f;
    float maxDuration = 60.0f;
    uint32_t minVisits = 1;
    uint32_t maxVisits = 2;
    float nearRadius = 8.0f;
    float farRadius = 15.0f;
    float locationRadius = -1.0f;
};
static_assert(sizeof(SnapshotTourBlock) == 32, "the snapshot keeps the tour's 32-byte block");

class CharacterSnapshotE : public CharacterSnapshot {
public:
    static constexpr uint64_t kTypeHash = 0x1fa8abac149c3de9;
    static constexpr uint32_t kRegistrationWord = 0x1a70;
    static constexpr int32_t kDefaultTourKind = 74;

    CharacterSnapshotE();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    static CharacterSnapshotE* Cast(AttachedState* object);
    static CharacterSnapshotE* CastAny(AttachedState* object) { return Cast(object); }
    // In the memory given, or allocated; null when memory runs out.
    static void* Create(void* owner, void* memory);

    uint8_t hasMoveTask = 0;
    SnapshotTourBlock moveTaskBlock;
    int32_t moveTaskKind = kDefaultTourKind;
    Vec4 moveTaskPoint = kDefaultVector;
};
