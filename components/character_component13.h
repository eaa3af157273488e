#pragma once

// The component in slot 13 of every character's table: it makes its owner use interactive
// objects of kind 11. A use runs in two phases on the component's own runner: the owner plays
// an enter action aligned to the object and walks to a goal point (UseEntering), then plays a
// use clip chosen from the owner's use table for a bounded time (UseActive). Short reactions
// run in UseReacting; UseIdle waits. Each finished action is reported to the owner.

#include <cstddef>
#include <cstdint>

#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "engine/animation/anim_action_player.h"
#include "engine/animation/keyed_value_set.h"
#include "engine/animation/presentation_record.h"
#include "engine/animation/target_params.h"
#include "engine/core/game_time.h"
#include "engine/interaction/action_report.h"
#include "engine/navigation/path_object.h"
#include "engine/tick/state_runner.h"
#include "engine/world/location_ref.h"

class Character;

// The record component 13 links: a pointer and a further value.
struct LinkedRecordRef {
    void* record;
    uint64_t value;
};

// The owner's use table (filed in the use group under the definition's key): the keys of the
// use entries for mode 1 sides A and B, mode 2 sides A and B, and mode 3 side A.
struct UseTable {
    uint64_t keys[5];
};
// A use entry: the keys of its two clip lists and an offset from the object (null: none).
struct UseEntry {
    uint64_t firstListKey;
    uint64_t secondListKey;
    const Vec4* offset;
};
// A clip a use plays: its key, whether it plays the second action variant, and how long at
// most.
struct UseClipRecord {
    uint64_t clipKey;
    uint32_t variant;
    const ActionBlendRecord* blend = nullptr;  // the alignment it plays with; null: the default
    float useTime;
    const ActionSource* source = nullptr;  // merged into the record of the use's end; may be null
};
struct UseClipList {
    const UseClipRecord* records;
    int32_t count;
};

class CharacterComponent13 : public ActivityComponent {
public:
    static constexpr uint64_t kUseGroup = 0xf0754915b7fc389b;
    static constexpr uint64_t kEnteringId = 0x112e5f48b23f7920;
    static constexpr uint64_t kActiveId = 0x8ce083cc5cc36928;
    static constexpr uint64_t kIdleId = 0xa07f2d99af3f2a7e;
    static constexpr uint64_t kReactingId = 0xf44dfd36f20e1bdd;
    static constexpr uint64_t kNoEntryKey = 0x2f1cf4c3a47ea8c1;
    static constexpr uint64_t kEnterAction = 0x33d1994a2bfc3954;
    static constexpr uint64_t kUseAction = 0xb8f28acb0a95668b;
    static constexpr uint64_t kUseActionVariant = 0x58dc94f964a99c7f;
    static constexpr uint64_t kReactAction = 0xb8fc9853e8380198;
    static constexpr uint64_t kReactClipA = 0x1ea80041576b809;
    static constexpr uint64_t kReactClipB = 0x7abd877b16d5c7c0;
    static constexpr uint8_t kSideABit = 0x01;
    static constexpr uint8_t kNeedsSpecialBit = 0x02;
    static constexpr int32_t kUseFlagsByte = 6;  // the request's byte of the two bits above
    static constexpr float kUseEndLeadTime = 0.2f;
    static constexpr uint64_t kLookControllerType = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kMarkerType = 0xdcb2f278234d2a74;

    CharacterComponent13();
    ~CharacterComponent13() override;

    // A new component for the character from the current heap, attached, or null when memory
    // ran out.
    static CharacterComponent13* Create(Character* character);
    static CharacterComponent13* Of(const Character* character);
    // Registers the runner and enters UseIdle; false when the runner could not get memory.
    static bool OnAttach(CharacterComponent13* component, Character* owner);

    void FrameWork() override;
    // After the engine moved the component: its two sets and its runner follow (their
    // pointers into [oldBegin, oldEnd) move by delta).
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    // Puts the owner definition's two override values into the sets and applies them to the
    // owner's animation.
    static void BindOverrideSets(CharacterComponent13* component);
    static void Tick(CharacterComponent13* component);
    // Begins a use of the object with the request (its clip key and flag byte); see the
    // states. A request for the special use starts only while the special use holds.
    static void Start(CharacterComponent13* component, InteractiveEntity* object,
                      const TargetParamsPair& request);
    static void EnterUseLoop(CharacterComponent13* component);
    static void Finish(CharacterComponent13* component);
    static void PostCurrentAction(CharacterComponent13* component);
    // A start with no clip reports what the owner's graph plays, at its override priority.
    static void PostActiveNodeAction(CharacterComponent13* component);
    static void Cancel(CharacterComponent13* component);
    // The four transitions: the runner switches at its next sync.
    static void EnterEntering(CharacterComponent13* component);
    static void EnterActive(CharacterComponent13* component);
    static void EnterIdle(CharacterComponent13* component);
    static void EnterReacting(CharacterComponent13* component);
    static void Reset(CharacterComponent13* component);
    // Forwarded to the current state: whether its action plays, whether the enter action is
    // ending, and a post of its action with the player's id; false or nothing without a state.
    // The use query the link planning reads: the limits 3, 15 and 30 and the check byte; for a
    // kind-11 object of use mode 1 or 2 also its use point at the owner's navigation height,
    // in the object's frame. The priority form hands on the use's action priority.
    static void FillUseQuery(const CharacterComponent13* component, const InteractiveEntity* object,
                             PresentationRecord* out);
    static void FillUseQueryPriority(const CharacterComponent13* component, const InteractiveEntity* object,
                                     PresentationRecord* out);
    // The height the owner's agent walks at: its current height raised by kNavHeightOffset (the
    // agent keeps no preferred height); 0 without an agent.
    static float NavigationHeight(const CharacterComponent13* component);
    // out := the default request for using the kind-11 object: standing at its use point (at
    // the owner's navigation height) facing it, stamped now; false without an owner or for an
    // object of another kind.
    static bool BuildDefaultRequest(const CharacterComponent13* component, InteractiveEntity* object,
                                    TargetParamsPair* out);
    // Plans the use of the target through the link query: true when the query places the
    // owner for the request's blend and clip, with the request then holding where the enter
    // clip puts the owner, its alignment, blend-in time and end flag, where the owner stands,
    // the side and the target. An aligned blend whose stand lies beyond kDirectStartLimit of a
    // free owner takes the default request instead. False without a target or blend record,
    // or when the query places nothing; the request's object is empty then.
    static bool PlanUseRequest(const CharacterComponent13* component, InteractiveEntity* target,
                               TargetParamsPair* request);
    static constexpr Vec4 kDirectStartLimit{2.0f, 2.0f, 2.0f, 2.0f};
    static constexpr float kNavHeightOffset = 0.5f;
    static bool QueryA(const CharacterComponent13* component);
    static bool QueryB(const CharacterComponent13* component);
    static void Notify(CharacterComponent13* component);
    // The locomotion set a use loop selects for its clip's variant.
    static constexpr uint64_t kUseSetVariant = 0xc4f01cbac4ec666;
    static constexpr uint64_t kUseSet = 0x3d8512ea93d32ddd;
    // The three reactions: a fixed clip, a random clip of the owner's list, a second fixed
    // clip; true when started.
    static bool ReactWithClipA(CharacterComponent13* component);
    static bool ReactFromList(CharacterComponent13* component, const UseClipList* list);
    static bool ReactWithClipB(CharacterComponent13* component);
    // Of the owner's group members that may act, the one nearest the distinguished character
    // (a member the player tracks beats any it does not) reacts when it is the owner: the
    // current state's nearest reaction, which only UseIdle plays (the fixed clip A).
    static bool ReactIfNearestToPlayer(CharacterComponent13* component);
    // Whether a use may start now, and whether the one under way may go on: never while the
    // owner is busy or disabled; else the current state answers (a new use from UseIdle, the
    // running one from UseEntering and UseActive); false without a state.
    static bool CanActivate(const CharacterComponent13* component);
    static bool CanContinue(const CharacterComponent13* component);
    static constexpr float kReactSearchRadius = 10.0f;

    // The owner looks at the object in use, beside it on the request's side, through its
    // controller slot 4; near a mode-3 object the nearest marker entity is kept. Released by
    // resetting the slot.
    static void StartLookAt(CharacterComponent13* component);
    static void ReleaseLookAt(CharacterComponent13* component);

    static bool IsLinkedRecordSpecial(const CharacterComponent13* component);
    static bool IsLinkedRecordSpecialMode1(const CharacterComponent13* component);
    static uint32_t SpecialUseMask(const CharacterComponent13* component) {
        return IsLinkedRecordSpecial(component) ? 0x20000000u : 0u;
    }
    static const UseEntry* GetUseEntry(const CharacterComponent13* component, const InteractiveEntity* object,
                                       bool sideA);
    static const UseClipList* GetFirstClipList(const CharacterComponent13* component,
                                               const InteractiveEntity* object, bool sideA);
    static const UseClipList* GetSecondClipList(const CharacterComponent13* component,
                                                const InteractiveEntity* object, bool sideA);
    static int32_t CountFirstClips(const CharacterComponent13* component, const InteractiveEntity* object);
    static int32_t CountSecondClips(const CharacterComponent13* component, const InteractiveEntity* object);

    // The id of the current state (0 without one): what the owner's other parts compare.
    static uint64_t GetCurrentStateId(const CharacterComponent13* component) {
        return component->runner.GetCurrentNameHash();
    }
    static uint64_t GetCurrentItemKind(const CharacterComponent13* component) {
        return GetCurrentStateId(component);
    }
    // A use runs: the owner enters or uses an object.
    static bool IsBusy(const CharacterComponent13* component) {
        const uint64_t id = GetCurrentStateId(component);
        return id == kEnteringId || id == kActiveId;
    }
    // As the activity component: a use runs, and (the later test) the object is in use.
    bool IsActive() const override { return IsBusy(this); }
    bool IsActiveAlt(int32_t /*zero*/) const override { return GetCurrentStateId(this) == kActiveId; }
    static LinkedRecordRef* GetLinkedRecord(const CharacterComponent13* component, LinkedRecordRef* out) {
        *out = component->linkedRecord;
        return out;
    }
    // When the character last used a kind-11 object specially: the later of the mode-1 and
    // mode-3 stamps, never while it has not.
    static GameTime GetLastUseStamp(const CharacterComponent13* component) {
        return component->lastMode1UseTime > component->lastMode3UseTime ? component->lastMode1UseTime
                                                                         : component->lastMode3UseTime;
    }
    static ApproachBlock* GetApproachInfo(const CharacterComponent13* component, ApproachBlock* out) {
        *out = component->approachInfo;
        return out;
    }
    static LocationRef* GetTargetLocation(const CharacterComponent13* component, LocationRef* out) {
        *out = component->targetLocation;
        return out;
    }
    Character* Owner() const;

    StateRunner runner;
    AnimActionPlayer actionPlayer;
    // The owner definition's two override values, applied to its animation under these keys.
    static constexpr uint64_t kOverrideKeyA = 0xbdf582f9ba78bff0;
    static constexpr uint64_t kOverrideKeyB = 0x920d13acaa47c7c1;
    KeyedValueSet overrideSetA{};
    KeyedValueSet overrideSetB{};
    uint32_t usedObjectId = UINT32_MAX;
    uint32_t requestObjectId = UINT32_MAX;
    TargetParamsPair request{};
    Vec4 goalPoint;
    float useDuration = 0.0f;
    GameTime lastMode1UseTime = kNeverTime;
    GameTime lastMode3UseTime = kNeverTime;
    int32_t actionPriority = 3;
    // The chosen use clip's source, merged into the record posted at the use's end.
    uint8_t hasPendingSource = 0;
    ActionSource pendingSource;
    PathObject path;
    uint64_t useTableKey = 0;    // the owner definition's use table, read at attach
    uint32_t replans = 0;        // approach paths planned
    ApproachBlock approachInfo;  // the used object's, copied at Start
    LinkedRecordRef linkedRecord{};
    LocationRef targetLocation;
    // The marker entity found near a mode-3 object: its id (kNoEntryKey without one), the
    // entity and a handle to it.
    struct NearbyMarker {
        uint64_t id = 0;
        WorldEntity* entity = nullptr;
        EntityHandle handle;
    };
    NearbyMarker nearbyMarker;
};

// What the use components did in this run: the run's "object use" line.
namespace ObjectUseCounts {
uint64_t Attached();
uint64_t Updates();
uint64_t IdleUpdates();
uint64_t UsesStarted();
void Reset();
}  // namespace ObjectUseCounts
