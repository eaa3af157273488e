#pragma once

// A segment that hangs from its top point (a rope, a chain): at spawn it measures the ground
// below and keeps its length, registers in a registry of at most 32 segments and answers which
// segment lies nearest a point and how far a point lies from one. Its component swings it
// while something touches it and lets the swing die away after.

#include <cstdint>
#include <mutex>

#include "engine/bodies/segment_entity_base.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"

// 32 weak handles: a slot is free when its handle does not resolve, so a destroyed entity's
// slot frees itself.
struct EntityHandleArray32 {
    static constexpr int32_t kCapacity = 32;
    EntityHandle slots[kCapacity];
    std::mutex lock;

    // Stores the entity's handle in the first free slot (the empty handle for null); false when
    // all 32 resolve. An entity already present is not looked for.
    static bool Add(EntityHandleArray32* array, const WorldEntity* entity);
    // Clears the first slot that resolves to the entity; false when none does.
    static bool Remove(EntityHandleArray32* array, const WorldEntity* entity);
    static void Clear(EntityHandleArray32* array);
};

class HangingSegmentEntity : public SegmentEntityBase {
public:
    // No hash is given for the class: it is filed under its name's hash.
    static constexpr uint64_t kTypeHash = HashTypeName("HangingSegmentEntity");
    static ClassDescriptor descriptor;

    // Spawn parameters.
    static constexpr uint64_t kLengthKey = 0x202fffd5a2e1c595;
    static constexpr uint64_t kTuningKey = 0xcec6f228159231b;
    static constexpr uint64_t kSwingKey = 0xaed171904c42cafb;
    // The key the definition store is told the class by.
    static constexpr uint64_t kDefinitionClassKey = 0x580ac28c0d2cf7f7;
    // Messages.
    static constexpr uint64_t kClearFlagA = 0x151608a8343742f4;
    static constexpr uint64_t kSetFlagA = 0xec4a353bcb0a2edf;
    static constexpr uint64_t kSetFlagB = 0x42b5c08f86d66557;
    static constexpr uint64_t kClearFlagB = 0x431d1e452de4ac92;
    static constexpr uint64_t kRegisterAgain = 0xd45a5de9b7b09bfa;
    static constexpr uint64_t kUnregister = 0xf604b6762c3ad44d;
    // The animation parameter the swing drives.
    static constexpr uint64_t kSwingParameter = 0x9a7ce19baa54c278;
    // Engine constants of the segment.
    static constexpr float kProbeRise = 0.05f;
    static constexpr float kProbeMargin = 1.0f;
    static constexpr float kProbeRadius = 0.05f;
    static constexpr uint32_t kProbeFilter = static_cast<uint32_t>(0x110000002);
    static constexpr float kNearGroundBelow = 0.1f;
    static constexpr float kNearGroundAbove = 0.5f;
    static constexpr float kSwingDecayRate = 1.0f;  // swing per second

    HangingSegmentEntity();
    ~HangingSegmentEntity() override;
    static HangingSegmentEntity* Cast(WorldEntity* entity);
    // How many hanging segments exist now.
    static int32_t LiveCount();

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    LogicComponent* CreateLogicComponent(void* argument) override;

    float GetLength() const { return configuredLength > 0.0f ? configuredLength : length; }
    Vec4 GetBottomPoint() const;
    bool IsNearGround() const;
    // The segment's own up axis, and the facing that looks back along its direction.
    Vec4 GetReferenceAxis() const;
    Quat GetFacing() const;

    // The spawn step of the owner, run by its component: registers and probes the ground.
    void RegisterAndProbe();

    int32_t state = 1;
    float length = 0.0f;
    float configuredLength = -1.0f;
    float groundDistance = 0.0f;
    float tuning = 0.0f;
    uint8_t flagA = 1;
    uint8_t flagB = 1;
    uint8_t swingEnabled = 0;
};

// Swings its owner: the first tick runs the owner's spawn step, every tick then resets the
// swing to 1 while the owner is touched and lets it decay toward 0 otherwise.
class HangingSegmentComponent : public LogicComponent {
public:
    void Tick() override;
    void Step();
};

namespace SegmentRegistry {

// The world's registry of hanging segments.
EntityHandleArray32* Get();
// A global engine switch: while set, GatherInRange finds nothing.
void SetGatherDisabled(bool disabled);

struct SegmentInRange {
    WorldEntity* entity;
    float distance;
};
// Registered segments whose reference point lies within the radius, in slot order.
int32_t GatherInRange(EntityHandleArray32* array, const Vec4& point, float radius, SegmentInRange* out,
                      int32_t capacity);
// Active segments (the excluded one aside) that pass within the radius of the point.
int32_t FindSegmentsNear(EntityHandleArray32* array, const Vec4& point, float radius, WorldEntity** out,
                         int32_t capacity, const WorldEntity* exclude);

struct PointRecord {
    Vec4 point;
    Quat rotation;
};
// The segment nearest the record's point by SegmentDistance, or null.
WorldEntity* FindNearest(EntityHandleArray32* array, const Vec4& direction, float radius,
                         const PointRecord& record, const WorldEntity* exclude, const Vec4* secondDirection);

// Segment counts of the run's summary.
struct Counts {
    int32_t registered;
    int32_t unregistered;  // a full registry left them out
    int32_t groundProbes;
    int32_t groundHits;
    int32_t swingSteps;
};
Counts GetCounts();
void ResetCounts();

}  // namespace SegmentRegistry

// The distance of the record's point from the segment, in every lane of out; UnsetPoint when
// the point lies behind the top or the directions do not fit.
Vec4* SegmentDistance(Vec4* out, const WorldEntity* entity, const SegmentRegistry::PointRecord& record,
                      const Vec4& direction, const Vec4* secondDirection);
