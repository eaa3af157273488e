#pragma once

// The component in slot 11 of every character's table: the game side of the engine's support
// component. It classifies how its owner is supported (1 standing free, 4 supported, 8 moving
// or carried), keeps the weight other objects read, and runs its own runner with a default
// state that looks up the engine's record and a spawn state that keeps a support object
// through a pool handle.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/interaction/support_component.h"
#include "engine/interaction/support_object.h"
#include "engine/memory/pool_handle.h"
#include "engine/tick/state_runner.h"

class Character;

class CharacterComponent11 : public TableComponent {
public:
    static constexpr float kSupportMinValue = 0.5f;
    static constexpr float kSupportSpeedLimit = 2.0f;
    static constexpr uint32_t kCarriedContactFlag = 0x20;
    static constexpr uint32_t kSupportedContactFlags = 0xc;
    // The spawn state's tuning: how far ahead along its motion the owner looks for a segment,
    // how far from that point a segment may pass, and above which height the support object
    // holds the owner up (mode 2) rather than beside it (mode 3).
    static constexpr float kPredictScale = 0.5f;
    static constexpr float kSegmentSearchScale = 1.5f;
    static constexpr float kSupportHeightLimit = 0.5f;
    static constexpr float kDefaultBlendTime = 0.25f;
    static constexpr uint64_t kSupportObjectType = 0x1ecffd0ebc2ec12c;
    static constexpr uint64_t kExitState = 0x028874edbe610815;

    CharacterComponent11();
    ~CharacterComponent11() override;

    // A new component for the character from the current heap, attached, or null when memory
    // ran out.
    static CharacterComponent11* Create(Character* character);
    // The base attach, the runner's registration, the base's after-attach (which enters the
    // default state) and a sync; false when the runner could not get memory.
    static bool OnAttach(CharacterComponent11* component, Character* owner);
    // The same through the base's second attach form, which keeps the argument.
    static bool OnAttachAlt(CharacterComponent11* component, Character* owner, int32_t argument);
    // The weight goes back to 1 and the runner switches to the default state.
    static void EnterDefault(CharacterComponent11* component);
    static int32_t Classify(const CharacterComponent11* component);
    static bool IsMoving(const CharacterComponent11* component);
    // Whether the owner learnt something after a record stamped at `recordStamp`: the time
    // since its newest knowledge entry is shorter than the record's age on the player's clock.
    // False without a character owner, a player or any knowledge.
    static bool IsStale(const CharacterComponent11* component, GameTime recordStamp);
    static float GetWeight(const CharacterComponent11* component) { return component->weight; }
    static void SetWeight(CharacterComponent11* component, float value) { component->weight = value; }
    static size_t GetStateBlockSize();
    static bool IsInDefaultState(const CharacterComponent11* component);
    // out := the owner's requested posture mode (0 without owner), or the posture the
    // component's key names when the owner may take that posture by itself.
    static void GetPostureMode(const CharacterComponent11* component, int32_t* out);
    // The runner states' exit action: the owner's graph goes back to its idle state, the
    // owner hears of it through an action record, and the engine base releases the component.
    static void ExitAction(CharacterComponent11* component);

    SupportComponentBase support;
    StateRunner runner;
    float value = 0.0f;
    uint8_t flagsA = 0;  // bit 1: the speed may decide between 4 and 8
    uint8_t flagsB = 0;  // bit 0: a supported owner answers 4
    float weight = 0.0f;

private:
    // What both attach forms do after the base attach: the runner's registration, the default
    // state and a sync; false when the runner could not get memory.
    static bool AfterBaseAttach(CharacterComponent11* component);
};

// The runner's spawn state: on entry it looks ahead along the owner's motion for a segment
// entity, sets the component's weight by where the segment is met and spawns a support object
// against it; on exit it asks that object to go and finishes the engine base.
extern const StateDescriptor kSupportSpawnState;
// The spawn state's object (the runner builds it); null for no place to build in.
RunnerState* CreateSupportSpawnState(const StateDescriptor* descriptor, void* place);
// The support object the current spawn state keeps, or null (no spawn state, or the object
// is gone).
SupportObject* GetSpawnedSupportObject(const CharacterComponent11* component);

// Gives the weight of the entity's support component; nothing for an entity without one.
void SupportWeightCallback(const WorldEntity* entity, SupportWeightRecord* out);

// Whether the engine treats the empty state name as a special state.
bool IsSpecialAnimState();

// Raises the event about the entity with four keyed values taken from it and the source;
// nothing without a source.
void RaiseKeyedEvent(uint64_t event, const WorldEntity* entity, const WorldEntity* source);

// What the support components are doing now: the run's "support" line.
namespace SupportComponentCounts {
int32_t Live();
int32_t InDefaultState();
int32_t AtFullWeight();
}  // namespace SupportComponentCounts
