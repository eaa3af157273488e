/*
 * Declares a task node that splits its work into one snapshot of the tick and a set of helpers
 * that read it. A View holds what was read of the character and its target, and the helpers take
 * it by const reference, so they share one picture of the tick and cannot change it. What must
 * outlast a tick, such as deadlines, stamps, the glance list and the flag byte, lives in the
 * task's own fields. Helpers marked const only choose or look up, while the others may change that
 * lasting state.
 */
#pragma once

// The combat positioning task: keeps a character engaged with the target its event memory
// tracks. It walks, holds or strafes to the ordered combat position, faces and glances at the
// target and its group, keeps the item action running while the equipped item asks for it,
// and without a usable item times close actions, dodges and evasions through the slot-5
// component. It never completes by itself.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "engine/world/turn_smoother.h"
#include "tasks/task3be0.h"

struct ActorCoordinator;
struct CombatRange;
struct HeldItem;
struct PlacementRecord;
struct PositioningOrder;

// The record carries nothing beyond its type id, so whoever pushes this task has no settings to
// pass; its tuning is in the constants below.
struct TaskFBC9Params {
    static constexpr uint64_t kTypeId = 0xfbc904dce932950a;
    uint64_t type = kTypeId;
    static TaskFBC9Params* Init(TaskFBC9Params* params, uint64_t type = 0);
};

class TaskFBC9 : public Task3BE0 {
public:
    static constexpr uint64_t kTypeId = TaskFBC9Params::kTypeId;
    static constexpr uint64_t kNoSubjectEntity = 0x5790987da4bb7362;
    // Controller types of slot 2.
    static constexpr uint64_t kPlainLook = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kGlanceLook = 0x9fc27288b32d54b6;
    static constexpr uint64_t kGlanceKey = 0xe5986422566daccf;
    static constexpr uint64_t kActorLook = 0x176112caa3b9e8c;
    static constexpr uint64_t kDefaultGroupState = 0xf7ce14c7deef337b;
    static constexpr uint64_t kWatchRole = 0x3452d12a5fdb629e;
    static constexpr uint64_t kStyleKey = 0xc4553ab0942cdf84;
    static constexpr uint64_t kNearObjectKind = 0x26f1010112dc88ea;
    static constexpr uint64_t kContainerKindA = 0x7484e44a2ba0c9dc;
    static constexpr uint64_t kContainerKindB = 0x74eaf84a2bf79f0a;
    static constexpr uint64_t kNoContainerRecord = 0x947901d991474a60;
    static constexpr uint64_t kFixedFaceRecordA = 0xd11937a57a005b15;
    static constexpr uint64_t kFixedFaceRecordB = 0xfcc04dcaa1b49bff;
    static constexpr int32_t kGlanceCapacity = 33;
    // This mask and kMoveWanted are tested on an 8-bit flag byte, whereas the two masks after them
    // are 64 bits wide and belong to other words.
    static constexpr uint8_t kHasUsableItem = 0x01;
    static constexpr uint8_t kMoveWanted = 0x04;
    // The cast comes before the shift because shifting a plain 32-bit int by 56 is undefined.
    static constexpr uint64_t kItemActionBit = uint64_t{1} << 56;
    static constexpr uint64_t kTargetItemBit = uint64_t{1} << 1;
    // Times written into the operations.
    static constexpr GameTime kReactionWindow = 0x9600000000;  // 150 units
    // GameTime keeps whole units above bit 32: 0x3c is 60, so 60 units are 60 << 32. A bare 60
    // would be a tiny fraction of one unit.
    static constexpr GameTime kRecentStamp = 0x3c00000000;     // 60 units
    static constexpr GameTime kShortWait = 0x12c00000000;      // 300 units
    static constexpr GameTime kLongWait = 0x25800000000;       // 600 units
    // Tuning values; some share one value, as their roles allow.
    static constexpr float GlanceBase = 1.0f;
    // This is an alias, not a copy of the number: changing GlanceBase changes CloseCap and
    // DodgeDeadZone too. Give a constant its own literal before tuning it alone.
    static constexpr float CloseCap = GlanceBase;
    static constexpr float DodgeDeadZone = GlanceBase;
    static constexpr float DefaultDelay = 2.0f;
    static constexpr float Base = DefaultDelay;
    static constexpr float CloseMargin = 0.5f;
    // Tied to CloseMargin although one is a cosine and the other a margin. As a cosine 0.5 is 60
    // degrees, so raising CloseMargin to 0.6 would also narrow this angle to about 53 degrees.
    static constexpr float AlignCos = CloseMargin;
    static constexpr float EvadeMinSpeed = 0.8f;
    static constexpr float AlignFreshTime = EvadeMinSpeed;
    static constexpr float EvadeMinDistance = 1.5f;
    static constexpr float AllyLateral = EvadeMinDistance;
    static constexpr float StopBlend = 0.2f;
    // A squared distance: 4 means 2 units. Compare it with a squared length and square the new
    // radius when changing it.
    static constexpr float NearObjectDistanceSq = 4.0f;
    static constexpr float HoldRadiusSq = 1.0f;
    // As a cosine this is about 26 degrees, and a larger value makes the cone narrower.
    static constexpr float HoldFacingCos = 0.9f;
    static constexpr float RetargetAngle = 0.35f;
    static constexpr float DegToRad = 0.017453292f;
    static constexpr float CloseActionTime = 0.75f;
    static constexpr float DodgeMargin = 0.5f;
    static constexpr float DodgeFar = 6.0f;
    static constexpr float WatchMargin = 1.0f;
    static constexpr float StrafeMinRate = 1.0f;
    static constexpr float AimOriginRadius = 2.0f;
    static constexpr float FacePointDistance = 10.0f;
    static constexpr float AnchorDistanceLimit = 50.0f;
    static constexpr float FaceRetargetDistance = 0.25f;
    // About 46 degrees as a cosine, which is stricter than the 60 degrees of AlignCos.
    static constexpr float AlignCosFresh = 0.7f;
    static constexpr float AlignRadius = 2.0f;
    static constexpr float DodgeBias = 1.5f;
    static constexpr float DodgeProbeLength = 2.0f;
    // Given in degrees, so it needs DegToRad before trigonometry: 30 becomes about 0.524 radians.
    static constexpr float AllyConeDegrees = 30.0f;
    static constexpr float AllyAheadMin = 0.5f;
    static constexpr Vec4 EvadeReference{0.0f, 0.0f, 0.0f, 0.0f};

    // The global switches.
    static uint8_t UseApproachPoint;
    // Like UseApproachPoint, this is mutable and static, so a change reaches every instance of the
    // task at once.
    static uint8_t HoldByMoveTo;

    explicit TaskFBC9(const TaskFBC9Params* record);
    ~TaskFBC9() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;

    bool RequestAction(int32_t index);
    bool ForceAction(int32_t index, int32_t value);
    bool TryDodge();
    void NoOperation() {}

    // What one tick reads of the character and its target.
    struct View {
        // The pointers start out null and are plain, so the struct frees nothing it points to.
        Character* character = nullptr;
        ActorCoordinator* coordinator = nullptr;
        const PlacementRecord* indexed = nullptr;
        KnowledgeEntryBase* record = nullptr;
        WorldEntity* subject = nullptr;
        HeldItem* item = nullptr;
        GameTime now = 0;
        bool busy = false;
        bool targetIsActor = false;
        bool nearObject = false;
        LocationRef destination;
        Vec4 combatPosition{};
        Vec4 position{};
        Vec4 forward{};
        Vec4 targetPos{};
        Vec4 direction{};
        Vec4 aimPoint{};
        Vec4 localTarget{};
        Vec4 leadPoint{};
        float distance = 0.0f;
        float selectedLow = 0.0f, selectedHigh = 0.0f;
        float aLow = 0.0f, aHigh = 0.0f;
        float bHigh = 0.0f;
    };

    void UpdateGlance(const View& view);
    void UpdateWatchGroup(const View& view);
    void UpdateStrafe(const View& view);
    void UpdateFacing(const View& view);
    uint64_t ChooseGroupStateHash(const View& view) const;
    bool TryStepAsideFromAlly(const View& view);
    int32_t ChooseDodgeDirection(const View& view) const;
    int32_t ChooseEvadeDirection(const View& view) const;
    bool IsCharacterBusy() const;
    // One free tick's movement decision and the upkeep of a running movement.
    void DecideMovement(const View& view, bool inContainer);
    void KeepMovement(const View& view);
    void ActionStep(const View& view);
    TaskNode* GetSubTaskOf(const TaskTypeDescriptor* type) const;
    // The running movement sub-task that counts under the order, or null.
    MovementTask* RunningMovement(const PositioningOrder& order) const;
    void FillSettings(MoveSettings* settings, const View& view, float floatC) const;
    void PushSteer(const View& view, const Vec4& localDirection, float floatC);
    void PushWalk(const View& view, float floatC, bool arrival);

    TaskFBC9Params params;
    TurnSmoother turnState;
    uint8_t watchGroup = 0;
    GameTime watchStampA = 0;
    GameTime watchStampB = 0;
    GameTime nextActionTime = 0;
    GameTime nextEvadeTime = 0;
    GameTime nextGlanceTime = 0;
    // The array does not grow and checks no index, so glanceCount has to stay between 0 and
    // kGlanceCapacity.
    EntityHandle glanceList[kGlanceCapacity];
    uint32_t glanceCount = 0;
    // A float, unlike the GameTime fields above it, whose whole units start at bit 32; the two
    // kinds cannot be mixed without converting.
    float closeTime = 0.0f;
    // A new task starts with movement wanted and with the usable-item bit clear.
    uint8_t flags = kMoveWanted;
    int32_t moveMode = 0;
    uint64_t groupStateHash = 0;
    int32_t inRange = 0;
    int32_t settingA = 0;
    GameTime lastHoldActionTime = 0;
    Vec4 holdActionPosition{};
    // The initialiser may name kNoDirection before its declaration because default member
    // initialisers see the complete class. The value has zero x, y and z and a w of 1, which sets
    // it apart from a direction written with w 0.
    Vec4 referenceDirection{kNoDirection};

    static constexpr Vec4 kNoDirection{0.0f, 0.0f, 0.0f, 1.0f};
};
