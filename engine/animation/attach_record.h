#pragma once

// An entity's attach record, the part of its animation's motion record that seats and action
// nodes write: whether it sits in seat one, the riding key its seat node gave with that key's
// flag byte, and the tail action nodes hand the engine.

#include <cstdint>

class WorldEntity;

struct AttachRecord {
    static constexpr uint8_t kPoseLayerHeld = 0x02;  // poseLayerFlags: the pose layer holds

    uint8_t seatOne;
    uint64_t ridingKey;
    uint8_t ridingFlag;
    uint64_t attachTail[4];
    // The upper-body pose it plays (0: none) with its blend, and its pose-layer record's bits.
    uint64_t poseKey;
    float poseBlend;
    uint8_t poseLayerFlags;
    uint64_t poseLayerEntry;
    uint8_t contactByte;  // of the active node's record: its hands touch something
};

namespace Entity {
// The entity's record, made empty on first use; null for a null entity.
AttachRecord* GetAttachRecord(const WorldEntity* entity);
void ForgetAttachRecord(const WorldEntity* entity);
// Starts the pose of the key on the entity with the blend; EndPose blends it out.
void StartPose(const WorldEntity* entity, int32_t layer, uint64_t key, float blend, int32_t flags);
void EndPose(const WorldEntity* entity, float blend, int32_t a, int32_t b);
}  // namespace Entity
