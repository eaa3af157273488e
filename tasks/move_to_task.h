#pragma once

// The move-to task: walks a character to a world object (followed while it moves), along a
// route, or to a location, by one movement request to the locomotion that it issues again
// only when something the request carries changed, and finishes with the move-to results.

#include <cstdint>

#include "engine/navigation/route_ref.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "tasks/controller_request.h"
#include "tasks/movement_task.h"

class Character;
class KnowledgeEntryBase;
class PathObject;

struct MoveToTaskParams {
    static constexpr uint64_t kTypeId = 0x91aaf91fc7515743;

    uint64_t type = kTypeId;
    LocationRef destination;
    // The rotation a destination transform was given with; the identity for a bare location,
    // a destination object or a route, which face no way of their own.
    Quat destinationRotation;
    uint32_t destinationObject = ObjectId::kNone;
    RouteRef route;
    float routeStart = 0.0f;
    float routeEnd = 0.0f;
    float routeParamA = 2.0f;
    float routeParamB = -1.0f;
    uint8_t routeReversed = 0;
    uint8_t routeStartKeepsMax = 0;
    MoveSettings settings;
    Vec4 startPoint{};
    uint8_t hasStartPoint = 0;
    float limitA = -1.0f;
    float limitB = -1.0f;
    float verticalTolerance = -1.0f;
    float nearPlayerDistance = -1.0f;
    ControllerRequest controllerRequest;
    uint64_t characterSlotValue = 0;
    GameTime holdDuration = 0;
    Vec4 facingPoint{};
    uint8_t hasFacingPoint = 0;
    uint8_t notifyComponentOnStart = 0;
    uint8_t waitWhenBlocked = 0;
    uint8_t finishOnBlockTimeout = 0;
    uint8_t requireInsideContainer = 0;
    uint8_t setHint20 = 0;
    uint8_t useArrivalRadius = 0;
    float arrivalRadius = 0.0f;

    // The defaults, with the type given (0 keeps the move-to type).
    static MoveToTaskParams* Init(MoveToTaskParams* params, uint64_t type = 0);
    static void Assign(MoveToTaskParams* to, const MoveToTaskParams& from) { *to = from; }
};

// Results.
constexpr uint64_t kMoveToNotAdmitted = 0xc50cf8074f003b5b;
constexpr uint64_t kMoveToEndedShort = 0x8f0802ca1d75a56a;
constexpr uint64_t kMoveToFailed = 0xb100e233d7538b03;
constexpr uint64_t kMoveToBlockTimeout = 0x5a107359267c3693;
constexpr uint64_t kMoveToStuck = 0x824925ed44517b70;
// The message whose first argument sets intSettingB.
constexpr uint64_t kMoveToSetIntMessage = 0xa925d59d67883693;

// Tuning values bound to developer-menu items, in seconds.
extern float BlockedHoldTime;
extern float BlockedTimeout;
// What the set-int message gives when it carries no argument.
extern int32_t kDefaultMoveToIntSetting;

class MoveToTask : public MovementTask {
public:
    // The scan skips characters whose active module walks on regardless.
    static bool SkipsKnowledgeScan(const Character* character);
    // The scan's walk over the active entries. `previous` is the scan time before this tick;
    // *scanTime goes back to it while a subject stays ahead. Each valid entry is offered to
    // `first` (when given) before the rest: true from it means it reacted, and the entry is done.
    static void ScanEntriesAhead(Character* character, GameTime previous, GameTime now, GameTime* scanTime,
                                 bool (*first)(KnowledgeEntryBase* entry, Character* character));
    static constexpr uint64_t kTypeId = MoveToTaskParams::kTypeId;
    // Kept distances of the task's own measures.
    static constexpr float FarDistance = 1.0e6f;
    static constexpr float StopBlend = 0.2f;

    explicit MoveToTask(const MoveToTaskParams* params);
    ~MoveToTask() override = default;
    // The same without params, for a derived type.
    static void ConstructWithType(MoveToTask* task, uint64_t type);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;
    void OnMessage(NamedMessage* message) override;

    void SetMoveMode(int32_t mode) override;
    int32_t GetMoveMode() const override { return effectiveMoveMode; }
    void SetIntSettingA(int32_t value) override;
    int32_t GetIntSettingA() const override { return params.settings.intSettingA; }
    void SetIntSettingB(int32_t value) override;
    int32_t GetIntSettingB() const override { return params.settings.intSettingB; }
    void SetGroupStateHash(uint64_t hash) override;
    uint64_t* GetGroupStateHash(uint64_t* out) const override;
    void SetFacingPoint(const Vec4& point) override;
    bool GetFacingPoint(Vec4* out) const override;
    void ClearFacingPoint() override { params.hasFacingPoint = 0; }
    void ApplyControllerRequest(const ControllerRequest& request) override;
    void IssueMoveRequest() override;

    void SetDestination(const LocationRef& location, int32_t mode, const Quat& rotation = Quat{});
    void SetDestinationFromObject(EngineObject* object, int32_t mode);
    void SetRoute(const RouteRef& route, float start, float end, uint8_t reversed, int32_t mode);
    void SetDirection(const Vec4& direction);
    // The move set (the gait table) the request names; a new one is issued on the next tick.
    void SetMoveSet(uint64_t key);
    uint64_t GetMoveSet() const { return params.settings.engineKey; }
    // Whether the mover keeps facing its facing direction while it walks.
    void SetFacingFlag(bool on) {
        if (params.settings.flagB == (on ? 1 : 0)) return;
        params.settings.flagB = on ? 1 : 0;
        changed = 1;
    }
    void ClearDirection();
    float SetLimitA(float x);
    float SetLimitB(float x);
    void SetMoveModeResetLimits(int32_t mode);
    float SetFloatSetting(float x);
    float SetFloatSettingC(float x);
    float SetArrivalRadius(float x);
    void SetGroupValue(int32_t value) { params.settings.groupValue = value; }
    void SetModeValue(int32_t value) { params.settings.modeValue = value; }
    int32_t GetModeValue() const { return params.settings.modeValue; }
    void SetHoldDuration(const GameTime* duration);
    LocationRef* GetDestination(LocationRef* out) const;
    EngineObject* GetDestinationObject() const {
        return params.destinationObject != ObjectId::kNone ? ObjectId::Resolve(params.destinationObject)
                                                           : nullptr;
    }
    int32_t GetEffectiveMoveMode() const { return effectiveMoveMode; }
    // The destination follows an object the move was sent to: a new place would take the
    // move off it.
    bool IsDestinationLocked() const { return GetDestinationObject() != nullptr; }
    bool IsHolding();
    // The path the owner's movement walks for the task: null without an owner or before the
    // path service produced one.
    const PathObject* GetPathRecord() const;
    // How far the motion component still has to go, with whether the character's sequence is
    // at its end in outFlag; FarDistance without a motion component or while the move prepares.
    float QueryMovementValue(uint8_t* outFlag) const;
    float DistanceToDestination(const Character* character) const;
    int32_t EffectiveMoveMode() const;
    // Whether the walk ends by its arrival test (the arrival radius) rather than at the point.
    bool ReportsArrivalTest() const { return params.useArrivalRadius != 0; }
    // Ends the walk where the character stands: mode 0 as done, any other as failed.
    static void Stop(MoveToTask* task, int32_t mode);

    MoveToTaskParams params;
    int32_t effectiveMoveMode = 0;
    GameTime lastIssueTime = NeverStamp;
    GameTime lastScanTime = 0;
    Vec4 startPosition{};
    uint8_t controllerActive = 0;
    uint8_t slotValueSet = 0;
    GameTime holdStartTime = 0;
    GameTime blockedSince = NeverExpires;
    uint8_t holdActive = 0;
    uint8_t changed = 1;
    uint8_t waitForGroup = 0;
    uint8_t blocked = 0;
    uint8_t blockTimedOut = 0;

private:
    Character* OwnerCharacter() const;
    const RouteRecord* ResolveRoute() const;
    void UpdateRouteProgress(bool holding);
    // Step 5 of the tick: the hints the destination and the player call for.
    void SetDestinationHints(Character* character);
    // When the character owns a pair that came apart and its destination lies on the side that
    // waits: the group wait starts (the hold with it) and the movement stops; true then.
    bool StartGroupWait(Character* character);
    // The knowledge scan of the tick: a subject that stays ahead of the walking character long
    // enough makes it react.
    void ScanKnowledge(Character* character);
    // The locomotion's state handled; false when the tick ends there.
    bool HandleMoveState(Character* character, bool* watching, bool* done);
};
