#pragma once

// The component in slot 16 of a carrier: the interaction points it engages while a type-X rider
// sits in front, and the object it is to hand over with the point and direction it hands it
// over at.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/carrier_interaction_points.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterVariantB;

class CharacterComponent16 : public TableComponent {
public:
    static constexpr int32_t kSlot = 16;
    // Zero-filled from the engine heap; null when allocation fails.
    static CharacterComponent16* Create();
    // The carrier leaves the world: the pending object is dropped.
    static void Shutdown(CharacterComponent16* component) {
        component->pending.Clear();
        component->shutDown = 1;
    }
    static bool HasPendingObject(const CharacterComponent16* component) {
        return component->pending.IsLive();
    }
    static Vec4* GetTargetPoint(const CharacterComponent16* component, Vec4* out) {
        *out = component->targetPoint;
        return out;
    }
    static Vec4* GetTargetDirection(const CharacterComponent16* component, Vec4* out) {
        *out = component->targetDirection;
        return out;
    }
    // Hands the pending object over through the component's operation, records it as handed
    // and clears the pending slot; nothing without one.
    static void HandOverObject(CharacterComponent16* component, int32_t a, int32_t b, uint64_t value);
    static void ClearPendingObject(CharacterComponent16* component) { component->pending.Clear(); }

    // The hand-over itself: the base only records it.
    virtual void OnHandOver(const EntityHandle& object, uint64_t value) {
        (void)object;
        lastValue = value;
    }

    // ---- the carrier's interaction points ----
    // Bound to its carrier at attach: nothing engaged, the stamps never set.
    static void Bind(CharacterComponent16* component, CharacterVariantB* owner);
    // Once a frame from the carrier: only while a type-X rider sits in slot 0 and the player
    // does not steer. Holds, ends or begins a point of the carrier's point set.
    static void Update(CharacterComponent16* component);
    // The earliest phase of the engaged point's clip against its marks: false without one or
    // once the phase reached its end mark.
    static bool EvaluatePhase(CharacterComponent16* component);
    // How far the engaged point's clip is from its marks, in [0, 1]; 1 without one.
    static float ApproachWeight(CharacterComponent16* component);
    // The best point of kinds 0 to 5 for the carrier's position and travel; false when none, or
    // when the best only waits.
    static bool SearchCandidates(CharacterComponent16* component);
    static bool EvaluatePointsOfKind(CharacterComponent16* component, const Vec4& direction, int32_t kind,
                                     float* bestDistance, bool allowed);
    static bool IsKindAllowed(const CharacterComponent16* component, int32_t kind, bool bypass);
    static bool IsWithinInterruptWindow(const CharacterComponent16* component);
    static void BeginPoint(CharacterComponent16* component, CarrierInteractionPoint* point);
    static void EndActivePoint(CharacterComponent16* component);
    static void ResetActive(CharacterComponent16* component);
    static void ResetAllKinds(CharacterComponent16* component);
    // Stamped values count in their frame and the next.
    static void MarkRequest(CharacterComponent16* component);
    static void SetSpeedFloor(CharacterComponent16* component, float value);
    static float GetSpeedFloor(const CharacterComponent16* component);
    static void SetDirectionOverride(CharacterComponent16* component, const Vec4& direction);
    struct DirectionOverride {
        Vec4 direction;
        uint8_t valid;
    };
    static DirectionOverride GetDirectionOverride(const CharacterComponent16* component);
    static constexpr float kTolerance = 0.5f;
    static constexpr float kInitialBestDistance = 1.0e30f;
    static constexpr float kPhaseTuning = 0.5f;
    static constexpr float kSpeedFloor = 0.1f;
    static constexpr uint64_t kNoCandidateTag = 0xda3f8cadc25024f4;
    // A process-wide gate nothing in the program writes: 1 lets kinds 0 to 2 through outside the
    // interrupt window.
    static uint8_t kindGate;

    CharacterVariantB* owner = nullptr;
    CarrierInteractionPointSet pointSet;
    CarrierInteractionPoint* activePoint = nullptr;
    CarrierInteractionPoint* candidatePoint = nullptr;
    int64_t interruptFrame = -1000;
    float nearestQueryDistance = 3.4e38f;
    uint8_t startedThisFrame = 0;
    uint8_t pointHeld = 0;
    uint8_t beforeMidMark = 0;
    uint8_t beforeEarlyMark = 0;
    uint8_t areaFlags[7] = {};
    uint8_t candidateWaiting = 0;
    uint8_t candidateFound = 0;
    uint8_t anyKindMatched = 0;
    uint64_t activeNodeKey = 0;
    int64_t requestFrame = -1000;
    int64_t speedFloorFrame = -1000;
    float speedFloor = 0.0f;
    int64_t directionOverrideFrame = -1000;
    Vec4 directionOverride{};
    uint32_t updates = 0;

    EntityHandle pending;
    EntityHandle lastHanded;
    Vec4 targetPoint{};
    Vec4 targetDirection{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t handedCount = 0;
    uint64_t lastValue = 0;
    uint8_t shutDown = 0;
};
