#pragma once

// What a knowledge entry (and the kind-B and kind-C descriptors) hold about a subject's
// perception: its handles, where it was last seen and last reported, and the stamps of both.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "world/handle_and_transform.h"

class TrackedRecord;

struct PerceptionRecord {
    // Bits of `flags`.
    static constexpr uint64_t kArmed = 1u << 0;  // item kind 4 or above
    static constexpr uint64_t kPositionUpdated = 1u << 1;
    static constexpr uint64_t kReportedFromDescriptor = 1u << 2;
    static constexpr uint64_t kStill = 1u << 3;

    EntityHandle subjectHandle;
    EntityHandle secondHandle;
    uint64_t flags;
    HandleAndTransform lastPosition;
    HandleAndTransform reportedPosition;
    GameTime reportedStamp;
    EntityHandle sourceHandle;
    Vec4 facing;
    GameTime lastPositionStamp;
    GameTime statusStamp;  // the stamp after the two position stamps
    uint8_t itemKind;
    uint8_t valuePresent;  // bit 0
    uint64_t descriptorValue;
    uint64_t extraValue;

    // Leaves the descriptor value and the extra value as they are.
    static void Init(PerceptionRecord* record);
    // A record initialised with both values 0, naming the descriptor's subject and source.
    static void FromDescriptor(PerceptionRecord* record, const TrackedRecord* descriptor);
    static void ResetPosition(PerceptionRecord* record);
    // The empty record, built once, that answers for entries without perception.
    static const PerceptionRecord* SharedEmpty();
    // Field by field: what one record hands on to another.
    static void Assign(PerceptionRecord* to, const PerceptionRecord* from) { *to = *from; }
};

// The block a record hands on to another character's knowledge is its perception record.
using KnowledgePayload = PerceptionRecord;
