#pragma once

// The use component in slot 8 of every character's table: it lets its owner use an interactive
// entity. It walks the owner into the use, keeps it at the object through an eight-state
// runner, plays the object's actions and loops, tells the event service and the object's owner,
// places both hands on the object, and plays the exit when the use ends or is cut off.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "character/core/interactive_use.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/presentation_record.h"
#include "engine/animation/target_params.h"
#include "engine/core/game_time.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

class Character;
struct AnimationComponent;
struct InteractiveEntity;
struct InteractiveUserEntryB;

// The hash of a use state by the user entry's mode (mode 2 has loops and exits of its own).
struct UseStateHashes {
    static constexpr uint64_t kEntryWithMotion = 0x2d0967f175cfa093;
    static constexpr uint64_t kEntry = 0x392f776b8df6a7a3;
    static constexpr uint64_t kUseLoop = 0x65a44f4a62fee4be;
    static constexpr uint64_t kUseLoopMode2 = 0xcd6bb7ba31b75aee;
    static constexpr uint64_t kActionLoop = 0xad879320eeaee3ad;
    static constexpr uint64_t kActionLoopMode2 = 0x3f02fc9cbe1e29fd;
    static constexpr uint64_t kPathExit = 0x1688c7d3a74cf727;
    static constexpr uint64_t kPathExitMode2 = 0xc1735150175872d7;
    static constexpr uint64_t kInterruptExit = 0x37f0cd38dd9acf42;
    static constexpr uint64_t kInterruptExitMode2 = 0x54a48f081b21bb52;
    static constexpr uint64_t kDefaultExit = 0x28874edbe610815;
    static constexpr uint64_t kExitTarget = 0x9e9b04c54923ae13;
};

// The events a use raises and posts.
struct UseEvents {
    static constexpr uint64_t kUseBegan = 0x22542302a05c4ea5;
    static constexpr uint64_t kUseEnded = 0xb58a3da844ede06b;
    static constexpr uint64_t kActionStarted = 0x1523207a46e188a4;
    static constexpr uint64_t kActionLimitReached = 0x7e50d5849f6297b9;
    static constexpr uint64_t kUserRole = 0xfbf1ac4d96ebd022;
    static constexpr uint64_t kObjectRole = 0x9197d7324388538f;
};

class CharacterComponent8 : public TableComponent {
public:
    // Flag bits.
    static constexpr uint8_t kEntryFlag0 = 0x01;
    static constexpr uint8_t kEntryFlag1 = 0x02;
    static constexpr uint8_t kNoMotionTarget = 0x04;
    static constexpr uint8_t kInterrupted = 0x08;
    static constexpr uint8_t kUseBegan = 0x10;
    static constexpr uint8_t kEndAfterClip = 0x20;
    static constexpr uint8_t kObjectDataFlag = 0x40;
    static constexpr uint8_t kKeptFlags = 0xa0;  // bits 5 and 7 outlast a reset
    static constexpr int32_t kStateCount = 8;

    CharacterComponent8();
    ~CharacterComponent8() override;
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent8* Create(Character* character);

    // ---- engine entry points ----
    void Start(WorldEntity* owner, int32_t b) override;
    // The start for an owner that is not a character: the same runner set-up.
    void StartForEntity(WorldEntity* owner, int32_t a);
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void FrameWork() override;
    void LateFrameWork() override;
    static void Update(CharacterComponent8* component);
    static void UpdateHandIk(CharacterComponent8* component);
    // The current state's animate operation, then the runner's pending switch applied.
    static void AnimateState(CharacterComponent8* component, float a, float b, float c);
    // The current state's forwarded answer; the zero vector without a state.
    static Vec4 ForwardToState(const CharacterComponent8* component, float a, float b, float c);
    // The owner's clock record; null without an owner.
    static const EntityClock* GetOwnerClock(const CharacterComponent8* component);
    // The run's counts of what the use components did back to 0, for a test that starts clean.
    static void ResetRunCounts();
    // The largest state object, which the runner's block holds.
    static size_t GetRunnerBlockSize();
    // Busy while one of its clips plays: the owner's use or the object owner's.
    static bool IsBusy(const CharacterComponent8* component);
    static bool IsIdle(const CharacterComponent8* component) { return !IsBusy(component); }
    static bool TryInterrupt(CharacterComponent8* component);
    static void FillPresentationQuery(const CharacterComponent8* component, const void* message,
                                      const InteractiveEntity* object, PresentationRecord* record);

    // ---- use operations ----
    static bool RequestUse(CharacterComponent8* component, InteractiveEntity* object, bool withMotion,
                           float value, Transform* outTransform);
    static bool PrepareUseRequest(CharacterComponent8* component, InteractiveEntity* object,
                                  TargetParamsPair* out);
    // As PrepareUseRequest over the wider collection (up to 32 results, each with a second
    // transform); refused for an object whose settings forbid it. RequestUse falls back to it.
    static bool PrepareUseRequestWide(CharacterComponent8* component, InteractiveEntity* object,
                                      TargetParamsPair* out);
    // The one result the query evaluates for the definition out already names, fitted to the
    // object's anchor; false without a definition.
    static bool PrepareUseRequestAlt(CharacterComponent8* component, InteractiveEntity* object,
                                     TargetParamsPair* out);
    // The exit query: the object's data flag, and where the exit clip ends when the object
    // names exits and an action.
    static void FillExitQuery(const CharacterComponent8* component, const InteractiveEntity* object,
                              const void* message, PresentationRecord* query);
    static void BeginUse(CharacterComponent8* component, InteractiveEntity* object,
                         const TargetParamsPair& request);
    static void EndUse(CharacterComponent8* component, const void* message);
    static void Interrupt(CharacterComponent8* component);
    static void Reset(CharacterComponent8* component);
    static bool StartUseAction(CharacterComponent8* component, bool play);
    static void PlayUseAction(CharacterComponent8* component, const InteractiveActionEntry& entry, bool play);
    static void PlayUseLoop(CharacterComponent8* component, uint64_t resource, uint64_t ownerClip);
    static void ReleaseObject(CharacterComponent8* component, InteractiveEntity* object);
    static void SetEndAfterClip(CharacterComponent8* component) { component->flags |= kEndAfterClip; }
    static void SetSecondHandle(CharacterComponent8* component, const EntityHandle& handle) {
        component->secondHandle = handle;
    }

    // What a use task asks: whether the component is free to start a use or stands ready at
    // the object, whether the owner reached the object, whether the current action is done,
    // the use of an object's single entry, a loop started from an entry pair, and the release
    // of an abandoned use.
    static bool IsReadyToUse(const CharacterComponent8* component);
    static bool HasArrived(const CharacterComponent8* component, const InteractiveEntity* object);
    static bool IsActionDone(const CharacterComponent8* component) { return IsNearClipEnd(component); }
    static void UseEntryDirect(CharacterComponent8* component, InteractiveEntity* object,
                               const InteractiveUserEntryB& entry);
    static void StartLoopWithPair(CharacterComponent8* component, uint64_t resource, uint64_t ownerClip);
    static void ReleaseOnAbort(CharacterComponent8* component, InteractiveEntity* object);

    // ---- queries ----
    // The owner's current target when it is an interactive entity (type byte 2), else null.
    static InteractiveEntity* GetUsedObject(const CharacterComponent8* component);
    static bool IsUseChannelActive(const CharacterComponent8* component) {
        return component->useChannel.status == AnimRequest::kPlaying;
    }
    static bool IsInterrupted(const CharacterComponent8* component) {
        return (component->flags & kInterrupted) != 0;
    }
    static bool GetEntryFlag0(const CharacterComponent8* component) {
        return (component->flags & kEntryFlag0) != 0;
    }
    static bool GetEntryFlag1(const CharacterComponent8* component) {
        return (component->flags & kEntryFlag1) != 0;
    }
    static bool IsEngaged(const CharacterComponent8* component);
    static bool IsInUseLoop(const CharacterComponent8* component);
    static bool IsNearClipEnd(const CharacterComponent8* component);
    static bool IsUseState(uint64_t hash);
    static uint64_t* GetUseLoopHash(const CharacterComponent8* component, uint64_t* out);
    static uint64_t* GetActionLoopHash(const CharacterComponent8* component, uint64_t* out);
    static uint64_t* GetPathExitHash(const CharacterComponent8* component, uint64_t* out);
    static uint64_t* GetInterruptExitHash(const CharacterComponent8* component, uint64_t* out);
    static const InteractiveUserKindEntry* GetUserKindEntry(const CharacterComponent8* component,
                                                            const InteractiveEntity* object);
    static int32_t CountPrimaryEntries(const CharacterComponent8* component, const InteractiveEntity* object);
    static int32_t CountExitEntries(const CharacterComponent8* component, const InteractiveEntity* object);
    // Up to n keys of the first (entry) and the second (exit) list; answers how many.
    static int32_t CopyPrimaryEntries(const CharacterComponent8* component, const InteractiveEntity* object,
                                      uint64_t* out, int32_t n);
    static int32_t CopyExitEntries(const CharacterComponent8* component, const InteractiveEntity* object,
                                   uint64_t* out, int32_t n);
    // The index of the runner's current state, 0 to 7 (0 without one).
    static int32_t GetStateIndex(const CharacterComponent8* component);
    // The object the component works on: its id's object when it is an interactive entity.
    static InteractiveEntity* GetObject(const CharacterComponent8* component);
    // Switches the runner to state index 0 to 7.
    static void SwitchToState(CharacterComponent8* component, int32_t index);

private:
    static bool PrepareFromCollection(CharacterComponent8* component, InteractiveEntity* object,
                                      TargetParamsPair* out, bool wide);

public:
    // Members in their record order, from the object id on.
    uint32_t objectId = ObjectId::kNone;
    StateRunner runner;
    Transform objectTransform;
    AnimRequest useChannel;
    AnimRequest objectChannel;
    TargetParamsPair useRequest;
    AnimStartNotice notice;
    int32_t startStateCode = 0;
    EntityHandle engagedEntity;
    EntityHandle secondHandle;
    uint32_t usedObjectId = ObjectId::kNone;
    float exitThreshold = -1.0f;
    float releaseThreshold = -1.0f;
    uint8_t flags = 0;
    InteractiveActionEntry currentAction;
    GameTime timeLimit = NeverStamp;

    // Beside the record: whether the ready check has passed once, and the user entry mode the
    // use began in.
    uint8_t readyChecked = 0;
    int32_t useMode = 0;
    uint8_t ticking = 0;  // the runner's current state is running its update
};
