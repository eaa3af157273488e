#pragma once

// Option conditions: callbacks that each test one thing about a character's situation through
// an OptionContext, the evaluator that runs a list of them into a pass mask, and the fixed
// lists the option selection evaluates.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "tasks/option_list.h"

class Character;
struct HeldItem;

// Built on the stack by the option selection for each evaluation.
struct OptionContext {
    // Bits of flags.
    static constexpr uint8_t kItemNotKind18 = 0x01;
    static constexpr uint8_t kItemHasClip29 = 0x02;
    static constexpr uint8_t kTargetMode1 = 0x04;
    static constexpr uint8_t kVeto = 0x08;
    static constexpr uint8_t kListTest = 0x10;
    static constexpr uint8_t kKeepStamps = 0x20;

    float now = 0.0f;  // seconds
    const void* coordinatorEntry = nullptr;
    const void* sharedObject = nullptr;
    const HeldItem* heldItem = nullptr;
    const OptionEntry* selected = nullptr;
    const OptionEntry* indexedEntry = nullptr;
    Character* character = nullptr;
    OptionList* list = nullptr;
    uint64_t scriptId = 0;
    Vec4 position{};
    Vec4 subjectPosition{};
    Vec4 routePoint{};
    Vec4 routeOffset{};
    Vec4 scaledOffset{};
    WorldEntity* subject = nullptr;
    uint64_t subjectScriptId = 0;
    Character* subjectCharacter = nullptr;
    int32_t sharedCount = 0;
    int32_t freeCount = 0;
    uint8_t flags = 0;
    const OptionDefinition* definition = nullptr;
    OptionState* state = nullptr;
    OptionRelated* related = nullptr;
    // What the callbacks read of the character and its surroundings, gathered by the selection.
    float coordinatorStamps[3] = {};  // seconds; used only with a coordinator entry
    float characterStamps[2] = {};
    float componentStamp = 0.0f;
    float componentValue = 0.0f;
    float optionValue = 0.0f;       // the option data's value for the hysteresis test
    float subjectDistance = 0.0f;   // the engine's distance value for the subject
    float subjectOffset = 0.0f;     // the offset the option list keeps for the subject
    bool withinActionSpan = false;  // the character acted within kSharedSpan
    bool sharedTest = false;        // the option list's shared test answer
    bool hostLive = false;          // the subject's host entity lives
    bool subjectActorTest = false;  // the subject's actor form's test (false without one)
    bool subjectHasActor = false;
    bool subjectHasClassBit = false;
    const WorldEntity* sharedHandleEntity = nullptr;  // what the shared object's handle names
    int32_t linkTest = -1;  // the linked object's test: 1 or 0; -1 without a linked object
    int32_t modeCode = 0;   // the character's mode code 0..3
    uint8_t characterTest = 0;
    bool clipWindowHit = false;  // the engine's window test over the clip set's times
    bool clipSetHasTimes = false;
    float saved[3] = {};
    float snapshot[3] = {};
    uint64_t resultMask = 0;
    uint8_t failed = 0;
};

using OptionCallback = bool (*)(OptionContext* context);

struct ConditionEntry {
    uint32_t bitId;
    OptionCallback callback;
};

// Runs every entry (no early exit): a pass sets bit (id mod 64) of resultMask; the first failure
// sets failed. Mode 0 needs every entry, mode 1 one. The saved floats are copied to their
// snapshot first while nothing has failed.
bool EvaluateConditions(const ConditionEntry* entries, int32_t count, OptionContext* context, int32_t mode);

namespace OptionCondition {

// The dispatches of the two dispatch callbacks.
constexpr uint64_t kDispatchAKey = 0xcd501a23909cc11d;
constexpr uint64_t kDispatchBKey = 0x94bf48f8b62cc99a;
// The span of the timed shared test, in clock units.
constexpr int64_t kSharedSpan = int64_t{60} << 32;

bool Never(OptionContext* c);
bool ForcedOrFlag(OptionContext* c);
bool StatAllOf(OptionContext* c);
bool StatAnyOf(OptionContext* c);
bool StatNoneOf(OptionContext* c);
bool StateTimeReached(OptionContext* c);
bool OwnTimeReached(OptionContext* c);
bool SecondTimeReached(OptionContext* c);
bool OwnerMatches(OptionContext* c);
bool ComponentValueInRange(OptionContext* c);
bool ClipTimesInRange(OptionContext* c);
bool NotHosted(OptionContext* c);
bool ModeCodeMatches(OptionContext* c);
bool TimedSharedTest(OptionContext* c);
bool CountsInRange(OptionContext* c);
bool ValueWithHysteresis(OptionContext* c);
bool HeightDiffInRange(OptionContext* c);
bool DispatchA(OptionContext* c);
bool DispatchB(OptionContext* c);
bool CoordinatorHandleFree(OptionContext* c);
bool LinkModeMatches(OptionContext* c);
bool CharacterTestMatches(OptionContext* c);
bool CoordinatorStampAInRange(OptionContext* c);
bool CoordinatorStampBInRange(OptionContext* c);
bool CoordinatorStampCInRange(OptionContext* c);
bool CharacterStampAInRange(OptionContext* c);
bool CharacterStampBInRange(OptionContext* c);
bool ComponentStampInRange(OptionContext* c);
bool FlagMatches(OptionContext* c);

// The fixed lists, in the order the selection evaluates them.
extern const ConditionEntry kListA[6];
extern const ConditionEntry kListB[20];
extern const ConditionEntry kListC[2];
// The bit of the result mask the hysteresis test records.
constexpr uint32_t kHysteresisBit = 8;

}  // namespace OptionCondition
