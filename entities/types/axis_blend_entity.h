#pragma once

// A prop whose animation blends four clips by two smoothed values: a trigger value that a
// trigger raised through the player characters' graphs pushes toward one end, and a follow
// value that tracks where a followed entity stands along the prop's own bone axis (its first
// to its last bone). Messages start and stop the following.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/class_registry.h"
#include "entities/types/world_entity_family.h"

struct AnimLayerNode;

class AxisBlendEntity : public FamilyPropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x561293b6d8917ced;
    static ClassDescriptor descriptor;

    // Spawn parameters: the four clips.
    static constexpr uint64_t kClipAKey = 0x51331ad450cba5c3;
    static constexpr uint64_t kClipBKey = 0x5a5296f00771d600;
    static constexpr uint64_t kClipCKey = 0xfdb43f6bdd768155;
    static constexpr uint64_t kClipDKey = 0x56a5cd5fc742ef81;
    static constexpr uint64_t kDefaultClip = 0;
    // Messages, the trigger event and the parameter the trigger value drives.
    static constexpr uint64_t kStopFollowing = 0x25c8265a0533e54b;
    static constexpr uint64_t kStartFollowing = 0xe7b3796bfabde32a;
    static constexpr uint64_t kTriggerEvent = 0x3c6644e978a85006;
    static constexpr uint64_t kTriggerParameter = 0x9a7ce19baa54c278;
    // Points of the other entity the reaction reads.
    static constexpr uint64_t kReactionPoint1 = 0x2013599cb50aa937;
    static constexpr uint64_t kReactionPoint2 = 0x1bfb2178deeb6cd1;
    static constexpr uint64_t kReactionPoint3 = 0xa354fd1ff0c467c5;

    // Class constants.
    static constexpr float kSpringRate = 8.0f;
    static constexpr float kReactionSpringRate = 6.0f;
    static constexpr float kBlendTime = 0.2f;
    static constexpr float kInterpolation = 0.5f;
    static constexpr Vec4 kReferenceAxis{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr float kNormalisingThreshold = 1.0e-6f;

    AxisBlendEntity();
    static AxisBlendEntity* Cast(WorldEntity* entity) { return CheckedCast<AxisBlendEntity>(entity); }

    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    // The reaction to another entity met along `direction`: the reaction value springs toward
    // the angle between the other's reach and the reference axis.
    void React(const WorldEntity* other, const Vec4& direction);

    // The first clip layer from `firstIndex` (-1: 0) that plays the clip; null when none.
    AnimLayerNode* FindLayer(uint64_t clip, int32_t firstIndex) const;
    AnimLayerNode* EnsureLayerB();
    void EnsureLayerD();
    // Sends the prop itself the play message for the clip.
    void PlayClip(uint64_t clip, uint32_t flags, float blendTime, float startPosition);
    // The clip B layer's weight for the current flags and values.
    float BlendWeight() const;

    static float Tent(float x);

    uint64_t clipA = 0;
    uint64_t clipB = 0;
    uint64_t clipC = 0;
    uint64_t clipD = 0;
    uint8_t triggered = 0;
    uint8_t following = 0;
    float triggerValue = 0.5f;
    float followValue = 0.0f;
    float reactionValue = 0.5f;
    float reactionDelta = 0.0f;
    float triggerVelocity = 0.0f;
    float followVelocity = 0.0f;
    float reactionVelocity = 0.0f;
    EntityHandle followed;
    float followLimit = 0.0f;
    uint16_t spareShort = 0;
    uint64_t spareWord = 0;
    // A bone axis or spring that went wrong is reported once per prop, not every frame.
    uint8_t reportedFault = 0;

protected:
    void ReadParameters(SpawnResult* out, const SpawnParameterSet* params) override;
    bool HandleOwnMessage(NamedMessage* message) override;
    void UpdateOwn() override;

private:
    // One spring step of the value toward the point's place along the bone axis; false (value
    // kept) when the axis is degenerate or the step is not finite.
    bool StepTowardAxisFraction(float* value, float* velocity, const Vec4& point);
    void ReportFault(const char* what);
};

struct AxisBlendCounts {
    int32_t spawned;
    int32_t triggeredFrames;
    int32_t followingFrames;
    int32_t clipPlays;
    int32_t faults;
};
AxisBlendCounts GetAxisBlendCounts();
void ResetAxisBlendCounts();
