#pragma once

// The owner's motion record as the engine keeps it: the locomotion mode the animation is in
// (3 none), the start's end and leave times, a clip override with its time and distance, and
// the node it was taken at. A record matches its owner while the owner's motion has not
// changed since it was taken.

#include <cstdint>

class WorldEntity;

struct MotionRecord {
    int32_t mode = 3;
    float endTime = -1.0f;
    float leaveTime = 2.0f;
    uint64_t clipOverride = 0;
    float overrideSeconds = 0.0f;
    float overrideDistance = -1.0f;
    uint64_t nodeId = 0;
    uint32_t serial = 0;  // the owner's motion serial it was taken at
};

namespace Entity {
// False (out untouched) while the engine holds no record for the entity.
bool GetTransitionRecord(const WorldEntity* entity, MotionRecord* out);
bool IsTransitionValid(const MotionRecord& record, const WorldEntity* entity);
// The engine's record for the entity; a new serial makes older copies stop matching.
void SetTransitionRecord(const WorldEntity* entity, const MotionRecord& record);
void ForgetTransitionRecord(const WorldEntity* entity);
}  // namespace Entity
