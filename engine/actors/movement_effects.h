#pragma once

// The effect sink of moving characters: an effect record an event raises where a character
// steps (its key, the surface, the four contact states' bytes and blocks, its source and the
// cue target the event names), filled by the sink and submitted to it. Headless, the sink
// counts what it took and keeps the last record.

#include <cstdint>

#include "engine/actors/family_a_state_record.h"
#include "engine/events/named_event_params.h"
#include "engine/world/entity.h"

struct MovementEffectRecord {
    static constexpr int32_t kContactCount = 4;
    struct Contact {
        uint8_t bytes[4];
        FamilyAStateChannel blocks[2];
    };

    uint64_t key = 0;
    uint64_t eventName = 0;
    uint8_t surface = 0;
    EntityHandle source;
    EntityHandle cueTarget;
    Contact contacts[kContactCount] = {};

    // Cleared, as the engine's initialiser leaves it.
    static void Init(MovementEffectRecord* record) { *record = MovementEffectRecord{}; }
};

namespace MovementEffects {
// Fills the record for the event on the entity: the event's name, the source, the surface
// byte and the cue target (the entity of the event's target parameter, when it names one).
void Fill(MovementEffectRecord* record, const NamedEventParams* event, const WorldEntity* entity, int32_t a,
          uint8_t surface, int32_t b);
void Submit(const MovementEffectRecord& record);
uint64_t Submitted();
MovementEffectRecord Last();
void Reset();
// The event parameter naming the cue target by entity id.
constexpr uint64_t kCueTargetParam = 0x7f1c2d3e4a5b6c01;
}  // namespace MovementEffects
