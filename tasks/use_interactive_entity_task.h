#pragma once

// The use-interactive-entity task: a character checks that it may use an interactive entity,
// walks to it, waits until it stands at the use spot and is admitted (for a two-user object,
// until its partner is there), starts the use through its use component, keeps using it for
// the object's use time and leaves. Each way the use can fail ends the task with its result.

#include <cstdint>

#include "engine/core/game_time.h"
#include "tasks/held_tasks.h"
#include "tasks/state_task.h"

struct InteractiveEntity;
class Character;
class CharacterComponent8;

// ---- results ----
constexpr uint64_t kUseTargetGone = 0xaa5be6627544a35d;
constexpr uint64_t kUseNotAllowed = 0x12d69bbd4312f5d1;
constexpr uint64_t kUseRefused = 0xae3194cdb160f46b;
constexpr uint64_t kUseBadEntryKind = 0xa4e8d88941f9e4fd;
constexpr uint64_t kUseNoEntry = 0x3657129bcd7ce8d4;
constexpr uint64_t kUseNotReady = 0x682f2d007effddd4;
constexpr uint64_t kUseRefusedTooLong = 0x571f0b7329df345e;
constexpr uint64_t kUseWrongMoveTarget = 0x110e7980fe2879cc;
constexpr uint64_t kUseTargetLost = 0x188c192709b43830;
constexpr uint64_t kUseNotAdmitted = 0x48645750cff317bd;
constexpr uint64_t kUseObjectEnded = 0x1b24cb58bb829ddf;
constexpr uint64_t kUseLeaveTimeout = 0x11c88bf3e37c4b3b;
// The message that makes the task stop where it is and complete.
constexpr uint64_t kUseDoneMessage = 0x5f8dcdf58fde240d;
// The controller the approach puts into slot 2 unless the record names its own.
constexpr uint64_t kUseFaceController = 0xa1b073aa819d8bc9;
constexpr uint64_t kUsePassThroughController = 0x669b18c6d2d9c95b;

class UseInteractiveEntityTask : public StateTask {
public:
    static constexpr uint64_t kTypeId = 0x46f9879bc6b6c976;
    static constexpr GameTime kRefusalLimit = GameTime{600} << 32;
    static constexpr GameTime kTargetPointDuration = GameTime{1200} << 32;
    static constexpr GameTime kApproachRestartAge = GameTime{1500} << 32;
    static constexpr int32_t kTargetPointPriority = 3;
    static constexpr size_t kStateBlockSize = 40;

    explicit UseInteractiveEntityTask(const UseInteractiveEntityTaskParams* record);
    ~UseInteractiveEntityTask() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override { return kStateBlockSize; }

    // The target when it resolves to an interactive entity (type byte 2), else null.
    static InteractiveEntity* GetTarget(const UseInteractiveEntityTask* node);
    static CharacterComponent8* GetUseComponent(const Character* character);
    static bool IsAtUseSpot(const UseInteractiveEntityTask* node);
    static void ApplyTargetController(UseInteractiveEntityTask* node, Character* character,
                                      const InteractiveEntity* target);
    static void StartUse(UseInteractiveEntityTask* node);
    static bool PartnerMissing(const UseInteractiveEntityTask* node, const Character* character,
                               const InteractiveEntity* target);

    void EnterMoveState();
    void EnterApproachState();
    void EnterBeginState();
    void EnterPartnerState();
    void EnterLeaveState();
    void EnterUseState();
    void EnterEndState();

    UseInteractiveEntityTaskParams params;
    GameTime useDuration = 0;
    uint8_t done = 0;
    uint8_t leaveStarted = 0;
    GameTime leaveTime = NeverExpires;
    GameTime acceptStamp = 0;  // when the target last accepted the character while approaching
};
