#pragma once

// The item-use task: a character uses its held item on its current target in a cycle. It
// equips a pending item first, decides when to act, runs each action as an item-action
// sub-task, pauses while no watcher is about and closes in on a near target. It ends on a
// requested stop, when the character loses what it needs, or when an action ends with
// anything but the repeat result while the task may not start again.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/core/value_source.h"
#include "tasks/state_task.h"
#include "tasks/task8888.h"

class Character;
class CharacterComponent2;
class KnowledgeEntryBase;
struct EngineObject;

struct Task12C1Params {
    static constexpr uint64_t kTypeId = 0x12c19d1431bd8ece;
    static constexpr uint8_t kUseAtOnce = 0x01;  // bit of flags
    uint64_t type = kTypeId;
    Task8888Params actionParams;
    uint64_t pendingItem = 0;
    uint8_t enabled = 1;
    uint8_t allowPause = 1;
    uint8_t useFirst = 0;
    uint8_t flags = 0;
    static Task12C1Params* Init(Task12C1Params* params);
};

// What the item-use task reads of the character's definition (durations in seconds, sampled
// on each use) and of the shared switches; one record serves every character, tests set it.
struct ItemUseSettings {
    ValueSource useGap{1.0f, 2.0f};
    ValueSource pauseDuration{2.0f, 4.0f};
    ValueSource firstUseDelay{0.5f, 1.5f};
    ValueSource afterUseDelay{1.0f, 2.0f};
    ValueSource actionWait{0.5f, 1.0f};
    ValueSource actionWaitD{0.2f, 0.4f};
    ValueSource alertWait{1.0f, 2.0f};
    ValueSource watcherWait{2.0f, 3.0f};
    ValueSource idleWait{1.0f, 2.0f};
    ValueSource calmIdleWait{2.0f, 4.0f};
    ValueSource eventWait{0.5f, 1.0f};
    // The two ranges DecideState's entry draws from when the runner's extra word asks for it.
    ValueSource decideRangeA{0.5f, 1.0f};
    ValueSource decideRangeB{1.0f, 2.0f};
    uint8_t closeSwitch = 1;
    float closeRange = 2.5f;
    float minTargetDistance = 1.5f;
    float unseenWindow = 4.0f;    // seconds
    float notSeenWindow = 2.0f;   // seconds
    float coneAngleNear = 60.0f;  // degrees: targets of kind 0 or 2
    float coneAngleOther = 45.0f;
    uint8_t watchSwitch = 1;      // off: MayStart holds at once
    uint8_t nearSwitch = 1;       // the shared settings' near switch
    uint8_t globalNearCheck = 1;  // the global near-check switch
    static ItemUseSettings* Get();
    static void Reset();
};

class Task12C1 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task12C1Params::kTypeId;
    // Results.
    static constexpr uint64_t kNoLinkComponent = 0x89a91b79d67dbdcb;
    static constexpr uint64_t kUseForbidden = 0x664c152bd61c4622;
    static constexpr uint64_t kTargetGone = 0x99e306f8bc4ab549;
    static constexpr uint64_t kEventReaction = 0xf582542590b10753;
    // Messages.
    static constexpr uint64_t kStopMessage = 0x5f8dcdf58fde240d;
    static constexpr uint64_t kElapsedMessage = 0x58311b4f0de58a8f;
    static constexpr uint64_t kEventMessage = 0x41431f2bbdc5fd3d;
    static constexpr uint64_t kTargetMessage = 0x4d5a0e64d6c16efd;
    // The coordinator notices of the end and of leaving the close state.
    static constexpr uint64_t kEndNotice = 0x642f32b34d3effb6;
    static constexpr uint64_t kCloseNotice = 0x2878ee1267a44558;
    // The id of the state that turns a lost target into a stop request (the use state).
    static constexpr uint64_t kStopOnLostTargetId = 0x16b8cad87bc5fb2f;
    static constexpr uint64_t kDefaultModuleId = 0x613fb837405307b;
    static constexpr uint64_t kTimerModuleId = 0x5ffc4a08b523768f;
    static constexpr uint64_t kPausingKind = 0x9ac5fba6ad7337b9;
    static constexpr uint64_t kVariantCTag = 0xb78dfc2e510485db;
    static constexpr uint64_t kLinkedPoseValue = 0xd53b0c9f595d06eb;
    // Tuning values.
    static constexpr float StopBlend = 0.2f;
    static constexpr float EquipBlendA = 3.40282347e38f;
    static constexpr float WatcherRange = 15.0f;
    static constexpr float ReactionValue = 1.0f;
    static constexpr float UseChance = 0.5f;
    static constexpr float ShortWait = 0.5f;     // seconds
    static constexpr float StaggerStep = 0.25f;  // seconds
    static constexpr float TimerRamp = 3.0f;
    static constexpr float TimerEnd = StaggerStep;
    static constexpr float NeutralFactor = 1.0f;
    static constexpr float WatchValueLimit = 0.5f;
    static constexpr float NearFactor = 1.0f;
    static constexpr GameTime kRecentAction = GameTime{1500} << 32;
    static constexpr GameTime kReactionDuration = 0xbb800000000;

    explicit Task12C1(const Task12C1Params* record);
    ~Task12C1() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override;
    // Enters the close state; OnStart chooses the first state itself.
    void EnterInitialState() override;

    void SetUseAtOnce() { flags |= kUseAtOnceFlag; }
    void ClearUseAtOnce() { flags &= static_cast<uint8_t>(~kUseAtOnceFlag); }
    void SetEnabled(uint8_t value) { params.enabled = value; }
    bool GetCharacterActionFlag0() const;
    bool GetCharacterActionFlag1() const;
    bool IsUsing() const { return IsInState(&kUseState); }

    // ---- the deciding rules ----
    bool CanEngage() const;
    bool ShouldClose() const;
    bool MayStart() const;
    bool ShouldPause() const;
    bool MayActOnPrimary() const;
    bool CanUseItemNow() const;
    bool IsNearTrackedCharacter() const;
    // 0: no placed target with a resolving link; 1: the link flag is clear; 2: the linked
    // object accepts the distinguished character's position; 3: otherwise.
    int32_t ClassifyTargetLink() const;
    static bool IsPointInTargetCone(const Character* character, const EngineObject* target, bool ownAim,
                                    const Vec4& point, Vec4* out);
    void ScheduleUse(bool fromUse);
    bool AdjustComponent2(int32_t wanted, bool keep);
    void SendTargetMessage();
    void RunItemTimer(const TaskState* state);
    // The stagger of ScheduleUse for a world index: the low three bits of index x -3.
    static int32_t StaggerOf(int32_t index) {
        return static_cast<int32_t>(static_cast<uint32_t>(index) * 0xfffffffdu) & 7;
    }

    void EnterDecideState() { StateRunner::SwitchTo(&runner, &kDecideState); }
    void EnterUseState() { StateRunner::SwitchTo(&runner, &kUseState); }
    void EnterPauseState() { StateRunner::SwitchTo(&runner, &kPauseState); }
    void EnterCloseState() { StateRunner::SwitchTo(&runner, &kCloseState); }
    void EnterEquipState() { StateRunner::SwitchTo(&runner, &kEquipState); }

    // The states, in their descriptor order.
    static const StateDescriptor kDecideState;
    static const StateDescriptor kUseState;
    static const StateDescriptor kPauseState;
    static const StateDescriptor kCloseState;
    static const StateDescriptor kEquipState;

    const RunnerState* CurrentState() const { return runner.GetCurrent(); }
    bool IsInState(const StateDescriptor* state) const {
        const RunnerState* current = CurrentState();
        return current != nullptr && current->descriptor == state;
    }
    // The use state is the one in which the item must not change.
    bool IsInProtectedState() const { return IsInState(&kUseState); }

    // What behaviour modules ask of a running task: to hold it while they keep its item still,
    // the item to equip first, and the module's named state change.
    void SetHold(bool on) { held = on ? 1 : 0; }
    uint64_t GetItemId() const { return heldItem; }
    void SetItemId(uint64_t id) { params.pendingItem = heldItem = id; }
    static void PostNamedState(Task12C1* task) { ++task->namedStatePosts; }

    Character* OwnerCharacter() const;
    CharacterComponent2* LinkComponent() const;

    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kUseAtOnceFlag = 0x02;
    static constexpr uint8_t kUseScheduled = 0x04;

    Task12C1Params params;
    GameTime nextUseTime = 0;
    GameTime pauseTime = 0;
    GameTime lastSeenTime = NeverStamp;
    GameTime lastUnseenTime = NeverStamp;
    uint64_t heldItem = 0;
    uint8_t flags = 0;
    int32_t repeatCount = 0;
    // What DecideState's entry tests besides the runner's state: non-zero asks it to draw a
    // fresh schedule. Nothing in the engine sets it, so OnStart's schedule stands.
    uint32_t runnerExtraWord = 0;
    uint8_t held = 0;
    uint32_t namedStatePosts = 0;
    // Set by a waiting follower once it has stood long enough without news of its leader.
    uint8_t standByte = 0;
};
