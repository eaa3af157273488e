#pragma once

// The component in slot 16 of a carrier: the interaction points it engages while a type-X rider
// sits in front, and the object it is to hand over with the point and direction it hands it
// over at.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/point_drive.h"
#include "engine/interaction/carrier_interaction_points.h"
#include "engine/players/controller_link.h"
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
    // Bound to its carrier at attach: nothing engaged, the stamps never set, the point set
    // bound to the carrier and the four processors made. Destruction releases them.
    static void Bind(CharacterComponent16* component, CharacterVariantB* owner);
    ~CharacterComponent16() override;
    // A carrier binds the component before the table attaches it; other owners only attach.
    void OnAttach(WorldEntity* owner, int32_t a, int32_t x);
    // The clips whose nodes in the carrier's second graph tell an engaged point's phase.
    static constexpr int32_t kListedClipCount = 28;
    static const uint64_t kListedClips[kListedClipCount];
    static bool IsListedClip(uint64_t key);
    // The listed clip with the smallest phase in the carrier's second graph (the first met on a
    // tie); null with none.
    static const AnimGraph::ClipNode* EarliestListedClip(const CharacterComponent16* component);
    // Update's drive alignment: the engaged point's transform for the drive's record, or the
    // drive reset and the point ended once nothing is engaged.
    static void AlignDrive(CharacterComponent16* component, const AnimGraph::ClipNode* earliest);
    static Transform AlignTransformFor(CharacterComponent16* component, const AnimGraph::ClipNode* earliest);
    static void RunKindSixAndSeven(CharacterComponent16* component);
    // What the run's components did: updates with a type-X rider in front, searches and what
    // they found, points begun, ended and held, and points deferred.
    struct PointCounts {
        int32_t riddenUpdates, searches, found, begun, ended, heldFrames, deferred;
    };
    static PointCounts GetPointCounts();
    static void ResetPointCounts();
    // Once a frame from the carrier: only while a type-X rider sits in slot 0 and the player
    // does not steer. Holds, ends or begins a point of the carrier's point set.
    static void Update(CharacterComponent16* component);
    // The earliest phase of the engaged point's clip against its marks: false without one or
    // once the phase reached its end mark.
    static bool EvaluatePhase(CharacterComponent16* component,
                              const AnimGraph::ClipNode** earliest = nullptr);
    // How far the engaged point's clip is from its marks, in [0, 1]; 1 without one.
    static float ApproachWeight(CharacterComponent16* component);
    // The best point of kinds 0 to 5 for the carrier's position and travel; false when none, or
    // when the best only waits.
    static bool SearchCandidates(CharacterComponent16* component);
    static bool EvaluatePointsOfKind(CharacterComponent16* component, const Vec4& direction, int32_t kind,
                                     float* bestDistance, bool allowed);
    static bool IsKindAllowed(const CharacterComponent16* component, int32_t kind, bool bypass);
    // Only the first gate of IsKindAllowed: the global kind gate for kinds 0 to 2.
    static bool IsKindGateOpen(const CharacterComponent16* component, int32_t kind);
    static bool IsWithinInterruptWindow(const CharacterComponent16* component);
    // The motion object interrupts, or the front rider's keyed values hold the interrupt key.
    static bool IsInterruptingNow(const CharacterComponent16* component);
    static constexpr uint64_t kInterruptKey = 0xca73c313f51595a9;
    static void BeginPoint(CharacterComponent16* component, CarrierInteractionPoint* point);
    // The drive starts on the node of the owner's animation component and an animation
    // request is posted for the owner; the owner's facing object is reset.
    static void StartPointAnimation(CharacterComponent16* component, uint64_t nodeKey, const void* data);
    static constexpr uint64_t kRequestTag = 0x4332680809ca9169;
    static constexpr uint64_t kAlignKey = 0x5fed8d7a1d8cf89;
    static constexpr float kDriveWeights[2] = {0.2f, 0.2f};
    static constexpr float kRequestDefault = 0.0f;
    // The kind-6 and kind-7 passes of the update, each behind its switch (both start off).
    static uint8_t kindSixSwitch;
    static uint8_t kindSevenSwitch;
    static constexpr float kSecondRadius = 10.0f;
    static void SetKindSixMode(CharacterComponent16* component, CarrierInteractionPoint* point);
    static bool QueryFirstKindSix(CharacterComponent16* component, int32_t a);
    // Fills up to count 48-byte records from the kind-7 points in order; answers how many.
    static int32_t FillKindSevenRecords(CharacterComponent16* component,
                                        CarrierInteractionPoint::FilledRecord* buffer, int32_t count);
    static void PostUpdateKind(CharacterComponent16* component, int32_t kind);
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
    // ---- the rest of the point work ----
    // The seven area probes around the carrier, in areaFlags order.
    static void ProbeAreas(CharacterComponent16* component);
    static constexpr uint64_t kAreaGroup = 0x4580fab03b7eb9c0;
    static constexpr uint64_t kAreaKinds[7] = {0xa61560d45eb2604a, 0x8b3fc2227924bb51, 0x7a917d067666e09e,
                                               0x9d7b01569abe43d3, 0x816d9d3ba0df80e9, 0x6f13909df2e013ab,
                                               0x5cc2bbb0fd6ca48f};
    static constexpr uint64_t kAreaThreeAlso = 0xd5c04d0b29c0caeb;
    // The rider's query records for the points of kinds 0 to 5, refreshed while nothing waits.
    static void RefreshPoints(CharacterComponent16* component);
    static void UpdatePointsOfKind(CharacterComponent16* component, int32_t kind, const Vec4& direction);
    // Turns the engaged point with the carrier's travel, a limited step a frame.
    static void OrientTowardTravel(CharacterComponent16* component, const Vec4& direction);
    // While a type-X rider holds a point and the carrier is free (and the player does not steer
    // it), the carrier's facing object keeps the carrier's flattened facing.
    static void ApplyHeldFacing(CharacterComponent16* component);
    // The speed blended toward the engaged point's value over its clip's phase.
    static float BlendSpeed(CharacterComponent16* component, float value);
    // Whether a query segment near the carrier stands between it and the target, facing as asked.
    static bool FindEdgeToward(CharacterComponent16* component, const Vec4& target, bool ignoreRadius,
                               float radius, bool requireReady, bool skipFront, bool skipBack);
    // A deferred point waits in the pending block, its ground probed below it.
    static void DeferPoint(CharacterComponent16* component, CarrierInteractionPoint* point);
    static bool CommitPending(CharacterComponent16* component);
    static void ResetPending(CharacterComponent16* component);
    static void FinishProbe(CharacterComponent16* component);
    // Stores the deferred point with its record copy, position and second vector, and starts
    // the downward probe below the position.
    static void SetPending(CharacterComponent16* component, CarrierInteractionPoint* point,
                           const Vec4& position, const Vec4& secondVector);
    static void StartProbe(CharacterComponent16* component);
    static constexpr int32_t kProbeLine = 117;
    static void SetTargetTransform(CharacterComponent16* component, Transform* transform);
    struct TargetTransform {
        Transform transform;
        uint8_t valid;
    };
    static TargetTransform GetTargetTransform(const CharacterComponent16* component);
    static void RefreshInterruptStamp(CharacterComponent16* component);
    static float AdjustedApproachWeight(CharacterComponent16* component);
    // 0 for a carrier whose point began this frame or is before its mid mark, else 1.
    static float EngagedWeightCallback(const WorldEntity* entity);
    // The engine moved a block: the owner, the engaged, candidate and pending points and the
    // point set's points that lay in it are re-based.
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // What behaviour modules and components ask of the point work.
    static bool IsStartingOrBeforeEarly(const CharacterComponent16* c) {
        return c->startedThisFrame != 0 || c->beforeEarlyMark != 0;
    }
    static bool IsEngaged(const CharacterComponent16* c) {
        return c->startedThisFrame != 0 || c->pointHeld != 0;
    }
    static bool IsStartingOrBeforeMid(const CharacterComponent16* c) {
        return c->startedThisFrame != 0 || c->beforeMidMark != 0;
    }
    static bool IsRequestRecent(const CharacterComponent16* c);
    static bool IsDriveRunning(const CharacterComponent16* c) {
        return PointDrive::IsRunning(&c->pointDrive);
    }
    // The request is recent, the carrier is fast, or the engaged point wants to continue.
    static bool IsContinuing(const CharacterComponent16* c);
    static bool IsOwnerStateListed(const CharacterComponent16* c);
    // While a point is engaged, its query and its wish to continue; false otherwise.
    static bool ForwardQuery(const CharacterComponent16* c, int32_t a);
    static bool ForwardWantsToContinue(const CharacterComponent16* c);
    // The component's fixed operations: ten do nothing, three answer false and one true.
    void TableNoEffectA() override {}
    void TableNoEffectB() override {}
    void TableNoEffectC() override {}
    void TableNoEffectD() override {}
    void TableNoEffectE() override {}
    void TableNoEffectF() override {}
    void TableNoEffectG() override {}
    void TableNoEffectH() override {}
    void TableNoEffectI() override {}
    void TableNoEffectJ() override {}
    bool TableAnswersFalseA() const override { return false; }
    bool TableAnswersFalseB() const override { return false; }
    bool TableAnswersFalseC() const override { return false; }
    bool TableAnswersTrue() const override { return true; }
    // Two forwards to a point's own operations, with the arguments as given.
    static void RefreshPoint(CarrierInteractionPoint* point) { point->Refresh(); }
    static void RotatePoint(CarrierInteractionPoint* point, const Vec4& rotation) {
        point->ApplyRotation(rotation);
    }
    // A clip node's phase, 0 for none.
    static float GetClipPhase(const AnimGraph::ClipNode* clip) {
        return clip != nullptr ? clip->phase : 0.0f;
    }
    static Vec4 GetPendingProbedPosition(const CharacterComponent16* c) {
        return c->pendingPoint.probedPosition;
    }
    static Vec4 GetPendingSecondVector(const CharacterComponent16* c) { return c->pendingPoint.secondVector; }
    // Area probe 4 found nothing and the front rider's link is in neither of its states.
    static bool IsAreaClearForRider(const CharacterComponent16* c);
    static bool IsApproachComplete(CharacterComponent16* c) { return ApproachWeight(c) <= 0.0f; }
    static bool HasPendingPoint(const CharacterComponent16* c) { return c->pendingPoint.point != nullptr; }
    static CarrierInteractionPoint* GetActivePoint(const CharacterComponent16* c) { return c->activePoint; }
    static constexpr float kSearchRadius = 20.0f;
    static constexpr float kTurnRate = 2.0f;
    static constexpr float kSlerpEpsilon = 1.0e-3f;
    static constexpr float kBlendPeak = 1.0f;
    static constexpr float kProbeDepth = 5.0f;
    static constexpr float kEdgeBest = 1.0e30f;
    static constexpr float kEdgeMeasureMin = 0.1f;
    static constexpr float kEdgeMeasureMax = 100.0f;
    // The deferred point, a copy of its record, the probed position, a second vector and the
    // probe below it.
    struct PendingPointBlock {
        CarrierInteractionPoint* point;
        struct Record {
            uint64_t nodeKey;
            Transform transform;
            uint8_t animByte;
            uint8_t enabled;
            float animFloat;
            float reach;
        } record;
        Vec4 recordedPosition;
        Vec4 probedPosition;
        Vec4 secondVector;
        CarrierPointProbe probe;
    };
    PendingPointBlock pendingPoint{};
    ControllerLink::QueryRecord queryRecords[ControllerLink::kQueryCapacity] = {};
    int32_t queryRecordCount = 0;
    int64_t targetTransformFrame = -1000;
    Transform targetTransform{};
    uint32_t refreshes = 0;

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
    // Processor 0 takes kinds 0 to 5, 1 kind 6, 2 and 3 kind 7.
    CarrierPointProcessor* pointProcessors[4] = {};
    PointDrive pointDrive{};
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
    uint32_t attaches = 0;

    EntityHandle pending;
    EntityHandle lastHanded;
    Vec4 targetPoint{};
    Vec4 targetDirection{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t handedCount = 0;
    uint64_t lastValue = 0;
    uint8_t shutDown = 0;
};
