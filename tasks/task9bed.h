#pragma once

// The surface-spot action task: sends a character toward a location, probes between the
// character and that location for a surface, picks a spot in front of it where a suitable
// marker lies, walks there and acts facing the surface. When the probe finds nothing usable
// it wanders to a nearby point and back instead; a character that acted a short while ago
// lingers and looks at its primary record.

#include <cstdint>

#include "engine/spatial/shape_query.h"
#include "engine/world/location_ref.h"
#include "tasks/state_task.h"

class Character;

struct Task9BEDParams {
    static constexpr uint64_t kTypeId = 0x9bede3446acba540;
    uint64_t type = kTypeId;
    LocationRef location;
    uint8_t updateLinkedTarget = 1;
    static Task9BEDParams* Init(Task9BEDParams* params);
};

class Task9BED : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task9BEDParams::kTypeId;
    static constexpr GameTime kProbeGiveUp = 0x5a00000000;   // 90 units
    static constexpr GameTime kLingerLimit = 0x5dc00000000;  // 1500 units
    static constexpr GameTime kCooldown = 0x38400000000;     // 900 units
    static constexpr int32_t kWanderAttempts = 3;
    static constexpr int32_t kMarkerCandidates = 16;
    static constexpr int32_t kMarkerCategory = 2;
    static constexpr uint64_t kFilterWords[2][2] = {{0x211000000a, 1024}, {0x110000002, 256}};
    // Tuning values.
    static constexpr float ProbeLift = 0.5f;
    static constexpr float SecondLift = 1.0f;
    static constexpr float SteepLimit = 0.7f;
    static constexpr Vec4 SpotStandoff{0.6f, 0.6f, 0.6f, 0.0f};
    static constexpr float MarkerAngle = 1.0f;  // radians
    static constexpr float MarkerRadius = 1.5f;
    static constexpr float WanderAngleRange = 3.1415927f;
    static constexpr Vec4 WanderDistance{4.0f, 0.0f, 4.0f, 0.0f};
    static constexpr float SearchRadius = 1.0f;
    static constexpr float SearchHeight = 2.0f;
    static constexpr float ProbeRadius = 0.1f;
    static constexpr float kDebugSpotRadius = 0.2f;

    explicit Task9BED(const Task9BEDParams* record);
    ~Task9BED() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void EnterInitialState() override;
    void Update() override;
    void OnEnd() override;
    size_t GetStateBlockSize() const override;
    // The chosen spot as a marker and its surface normal as a line, in two colours.
    void DebugDraw() const;
    static bool FindWanderDestination(const Character* character, LocationRef* out);

    void EnterLingerState();
    void EnterApproachState();
    void EnterActState();
    void EnterWanderState();
    void EnterProbeState();

    static const StateDescriptor kLingerState;
    static const StateDescriptor kApproachState;
    static const StateDescriptor kActState;
    static const StateDescriptor kWanderState;
    static const StateDescriptor kProbeState;
    bool IsInState(const StateDescriptor* state) const {
        const RunnerState* current = runner.GetCurrent();
        return current != nullptr && current->descriptor == state;
    }
    Character* OwnerCharacter() const;

    Task9BEDParams params;
    Vec4 spot{};
    Vec4 surfaceNormal{};
    LocationRef spotLocation;
};
