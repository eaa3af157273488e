// Natives that steer a character's behaviour from outside its own decisions: switch its
// behaviour modules on and off, set the target and switches of its behaviour state, read the
// state back, order it to move, follow, aim and act on entities, reset its request holder and
// controller slots, raise target requests and set the focus of its scoring record.

#include <cstddef>
#include <cstdint>
#include <new>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "components/entity_action_component.h"
#include "engine/core/name_hash.h"
#include "engine/navigation/move_speed.h"
#include "engine/navigation/point_projection.h"
#include "engine/script/script_native.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/slot_enumeration.h"
#include "navigation/timed_status.h"
#include "script/natives/behaviour_natives.h"
#include "script/natives/bound_function.h"
#include "script/natives/native_frame.h"
#include "script/natives/team_natives.h"
#include "script/script_arg_readers.h"
#include "targeting/scoring_record.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"
#include "tasks/taskecc2.h"

namespace {

// The highest slot index, itself included: slots 0 to 62 pass the test in SwitchModule, 63 does
// not.
constexpr int32_t kLastModuleSlot = 62;
// Filled with the slot and kModuleContext: slot 70 reads "behaviour module slot 70 is out of range
// (module switch)".
constexpr char kSlotOutOfRange[] = "behaviour module slot %d is out of range (%s)";
constexpr char kModuleContext[] = "module switch";
// The module whose timed status natives read its remaining time.
constexpr uint64_t kTimedStatusModuleId = 0x917da9ed8f4c1811;
// Bits of the behaviour state: control byte bit 7 (the flag word's second byte), option bit 1.
constexpr uint32_t kControlBit = 0x80u << 8;
constexpr uint8_t kOptionBit = 0x02;
// The controller slot scripts reset.
constexpr int32_t kScriptControllerSlot = 6;

// Moves the cursor past the argument, so natives must read their arguments in the order the script
// passes them, the character first. The result can be null: StateOf takes that case, other code
// has to test before it reads a field.
Character* ReadCharacter(ScriptArgReader* reader) {
    return Character::Cast(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
}

// Folds two cases into null, no character and a character without a state record, so a native
// needs one test before it touches the record.
BehaviourStateRecord* StateOf(Character* character) {
    return character != nullptr ? character->behaviourState : nullptr;
}

// The switch to run is a template argument, so disabling and enabling share the reading and the
// range check. Without a character the answer is given before the slot is read, and a bad slot
// then goes unreported.
template <void (*Switch)(Character*, int32_t)>
uint64_t* SwitchModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context,
                       int32_t declared) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, declared);
    Character* character = ReadCharacter(&reader);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    const int32_t slot = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // The casts let one comparison cover both ends of the range: slot -1 becomes 4294967295, which
    // is above 62, and is reported just as 63 is. Without them a negative slot would reach Switch.
    if (static_cast<uint32_t>(slot) > static_cast<uint32_t>(kLastModuleSlot)) {
        ScriptArgReader::ReportError(&reader, kSlotOutOfRange, slot, kModuleContext);
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    Switch(character, slot);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* DisableModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return SwitchModule<&Character::DisableModule>(out, passed, values, context, 2);
}

uint64_t* EnableModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return SwitchModule<&Character::EnableModule>(out, passed, values, context, 1);
}

uint64_t* ClearBehaviourTargetObject(uint64_t* out, uint64_t passed, const uint64_t* values,
                                     uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // Drops the object pointer alone; the other fields of the state record, its flags among them,
    // keep their values.
    if (BehaviourStateRecord* state = StateOf(ReadCharacter(&reader))) state->targetObject = nullptr;
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Reads the character, the object and three floats before it tests anything. If the character or
// the object is null, the old target stays as it was.
uint64_t* SetBehaviourTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    Character* character = ReadCharacter(&reader);
    const auto* object =
        static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const float w = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float a = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float b = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (character == nullptr || object == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    Transform world;
    // The position is taken once, at this call; what goes on is a point and not the object. The
    // script's w takes the place of the position's own: (4, 5, 6) with w 2 sets the target (4, 5,
    // 6, 2).
    Transform::GetWorld(object, &world);
    Character::SetBehaviourTarget(character, Vec4{world.position.x, world.position.y, world.position.z, w}, a,
                                  b);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Names the target by entity id, where SetBehaviourTarget takes an object and keeps its position.
// The id is looked up only when a character was read.
uint64_t* SetBehaviourTargetObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    const uint64_t id = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float rate = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (character != nullptr) Character::SetBehaviourTargetObject(character, World::FindEntityById(id), rate);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetControlBit(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    BehaviourStateRecord* state = StateOf(ReadCharacter(&reader));
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // kControlBit is 0x80 shifted up by 8, so 0x8000. Flags of 0x0001 become 0x8001 for true and
    // 0x0001 again for false; the other bits of the word are kept.
    if (state != nullptr) state->flags = flag ? state->flags | kControlBit : state->flags & ~kControlBit;
    return ScriptArgReader::Answer(&reader, out, 0);
}

// The option bit is the inverse of the flag: set while the flag is false.
uint64_t* SetOptionBit(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // The character is kept apart from its state here because the trace below needs it too.
    BehaviourStateRecord* state = StateOf(character);
    if (state == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    NativeTrace(character, flag ? "option on" : "option off");
    // Mind the inversion when changing this: option flags of 0x03 become 0x01 when the script
    // passes true, and false turns 0x01 back into 0x03. The remaining bits are kept.
    state->optionFlags = flag ? state->optionFlags & ~kOptionBit : state->optionFlags | kOptionBit;
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* GetBehaviourStateValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const BehaviourStateRecord* state = StateOf(ReadCharacter(&reader));
    // The stored value goes out as it is, without a ScriptResult conversion. An answer of 0 can
    // mean a stored 0 or no state record, and the script cannot tell which.
    return ScriptArgReader::Answer(&reader, out, state != nullptr ? state->storedValue : 0);
}

// Seconds until the floor stamp of the timed status while its module runs, else -1.
uint64_t* TimedStatusSecondsLeft(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const Character* character = ReadCharacter(&reader);
    // The status pointer alone is not enough, since the remaining time counts only while the
    // status's own module is the active one. That an active module exists is settled here, before
    // its id is asked for below.
    if (character == nullptr || character->timedStatus == nullptr ||
        Character::GetActiveModuleConst(character) == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Float(-1.0f));
    uint64_t moduleId = 0;
    Character::GetActiveModuleId(character, &moduleId);
    // Another module being active gives the same -1 as a missing character, status or module, so a
    // script sees one value for "not running".
    if (moduleId != kTimedStatusModuleId)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Float(-1.0f));
    // Measured against the character's own clock from NowOf. With the floor stamp at 12 seconds
    // and the clock at 9, the script gets 3.0.
    const GameTime left = character->timedStatus->floorStamp - NowOf(character);
    return ScriptArgReader::Answer(&reader, out,
                                   ScriptResult::Float(static_cast<float>(TimeToSeconds(left))));
}

// Reset is a template argument, so the two banks share this body and still give two separate
// functions to register. The character comes from a required entity reference here, not through
// ReadCharacter as in the neighbouring natives.
template <void (*Reset)(ControllerSlots*, int32_t, std::source_location)>
uint64_t* ResetScriptSlot(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Character* character =
        Character::Cast(ScriptArgReader::ReadEntityRef(&reader, ScriptArgRequired, ScriptArgAdvance));
    // The source location is taken at this call, so it names this function as the place of the
    // reset and not the script that asked. Nothing happens for an entity without controller slots.
    if (character != nullptr && character->controllerSlots != nullptr)
        Reset(character->controllerSlots, kScriptControllerSlot, std::source_location::current());
    return ScriptArgReader::Answer(&reader, out, 0);
}

// ---- orders ----

constexpr char kNoTarget[] = "%s: the move has no target object";
// ProjectUsable fills this text and the next with the character's name and then x, y and z. A new
// text passed to it must keep the same four placeholders in the same order.
constexpr char kDestinationUnusable[] = "%s: the destination (%f, %f, %f) cannot be reached";
constexpr char kTargetUnusable[] = "%s: the target point (%f, %f, %f) cannot be reached";
// The %llx placeholder needs an unsigned long long, which is why PushTaskFromArgs casts the type
// id before it reports.
constexpr char kTaskRefused[] = "%s: the task 0x%llx was not taken";
constexpr char kTaskArguments[] = "the task order lacks its character or task type";
constexpr char kNoCharacter[] = "no character (%s)";
constexpr char kOverrideContext[] = "external override";
// Its address is handed to SuspendNativeCall. Being at namespace scope it outlives the native that
// suspends, which a local descriptor would not.
const ScriptWaitDescriptor kMoveWait{"move order"};
// What the entity-action order hands on: its kind and key.
constexpr int32_t kEntityActionKind = 3;
constexpr uint64_t kEntityActionKey = 0x9a46ff9baa276602;
// Sent to a character whose aim was reset by a script.
constexpr uint64_t kAimResetMessage = 0xf962013bf68eeed0;
// The follow default the natives pass: none, so the engine's follow setting stays.
constexpr uint64_t kFollowTargetDefault = 0;
// The duration bounds of target requests that give none (seconds).
constexpr float kDefaultRequestMinimum = 5.0f;
constexpr float kDefaultRequestMaximum = 10.0f;
// The task controller rank script orders push at.
constexpr int32_t kScriptTaskMode = 1;

// Null stays null through the cast. The callers give that their own meaning: a move may lack a
// destination, but a follow without an object orders nothing.
const Transform* ReadObjectTransform(ScriptArgReader* reader) {
    return static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(reader, ScriptArgAdvance));
}

// The object must not be null; the callers test it first. It goes through GetWorld because the
// object's own position may not be in world space.
Vec4 WorldPositionOf(const Transform* object) {
    Transform world;
    Transform::GetWorld(object, &world);
    return world.position;
}

// Projects the object's world position for the character; false (reported with `format`)
// when the point cannot be used.
bool ProjectUsable(ScriptArgReader* reader, Character* character, const Transform* object, const char* format,
                   ProjectedPoint* out) {
    // The position is kept apart from the projected point so that the report below can name where
    // the object really is, which is what a script writer can look up.
    const Vec4 position = WorldPositionOf(object);
    // The result is written to `out` before the test, so `out` has changed even when the answer is
    // false. The callers give up in that case and do not use it.
    Navigation::ProjectPointForCharacter(character, out, position, Navigation::kProjectOntoSurface);
    if (Navigation::IsPointUsable(character, out, DefaultTolerance)) return true;
    ScriptArgReader::ReportError(reader, format, character->GetDebugName(), static_cast<double>(position.x),
                                 static_cast<double>(position.y), static_cast<double>(position.z));
    return false;
}

uint64_t* IssueMove(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context, bool byIndex) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    // Passes wait as false and a value of 0; MayNativeWait still has the last word on waiting.
    // IssueMoveFromArgs writes 0 or 1 to `out` itself, and the answer on the next line comes after
    // that.
    const bool ordered = IssueMoveFromArgs(out, &reader, 0, false, byIndex);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(ordered));
}

uint64_t* IssueMoveToTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return IssueMove(out, passed, values, context, false);
}

uint64_t* IssueMoveByIndex(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return IssueMove(out, passed, values, context, true);
}

// Reads its arguments and the calling script as a move order would, and orders nothing.
uint64_t* ReadMoveArguments(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    const Transform* object = ReadObjectTransform(&reader);
    MoveSpeed::FromScript(ScriptArgReader::ReadInt(&reader, ScriptArgAdvance));
    // What the two lookups give is dropped, and the answer is true even without a character or an
    // object. A script therefore cannot use this native to find out whether a move would be taken.
    if (character != nullptr && object != nullptr) GetNativeScriptCaller();
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(true));
}

uint64_t* IssueFollow(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    // The null label means the call neither begins a wait nor suspends, so `values` goes unused as
    // the argument block. The result is not looked at because IssueFollowFromArgs returns true on
    // both of its paths.
    IssueFollowFromArgs(out, &reader, values, nullptr);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(true));
}

uint64_t* AimAtTransform(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 5);
    Character* character = ReadCharacter(&reader);
    const Transform* object = ReadObjectTransform(&reader);
    const int32_t a = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t b = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // Read as unsigned and then kept bit for bit in a signed integer: 0xffffffff arrives as -1.
    const int32_t c = static_cast<int32_t>(ScriptArgReader::ReadUInt(&reader, ScriptArgAdvance));
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    Transform target;
    // Without an object the aim order is still given, with the transform as its constructor left
    // it. Only a missing character stops the order.
    if (object != nullptr) Transform::GetWorld(object, &target);
    Character::SetAimOverridePlace(character, target, a, b, c);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* AimAtEntity(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 6);
    Character* character = ReadCharacter(&reader);
    const WorldEntity* entity = ScriptArgReader::ReadEntity(&reader, ScriptArgReport, ScriptArgAdvance);
    const int32_t a = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t b = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t c = static_cast<int32_t>(ScriptArgReader::ReadUInt(&reader, ScriptArgAdvance));
    const uint64_t data = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // The override gets a handle and not the pointer, so it does not hold on to the entity's
    // address. Without an entity the handle is a default one and the order still goes out;
    // ClearAim is the native that ends an override.
    const EntityHandle handle = entity != nullptr ? entity->GetHandle() : EntityHandle{};
    Character::SetAimOverrideEntity(character, handle, a, b, c, data);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ClearAim(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // Ends the aim override and leaves the rest alone; ResetAim goes further and resets the
    // controller slot and the override target as well.
    if (Character* character = ReadCharacter(&reader)) Character::ClearAimOverride(character);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ResetAim(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Character* character = ReadCharacter(&reader);
    if (character == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // The slot and the override target are reset before the message goes out, so whoever handles
    // kAimResetMessage finds the character already reset. Sending it first could let a handler act
    // on the old aim.
    Character::ResetControllerSlot(character, kScriptControllerSlot);
    Character::ClearOverrideTarget(character);
    // The call needs somewhere to put a reply; its content is not used.
    TypedValue reply;
    SendNamedMessage(&reply, character->GetHandle(), kAimResetMessage, EntityHandle{});
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Empties the action holder (its waiting script goes on) and makes the caller its requester.
uint64_t* ResetRequestHolder(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    Character* character = ReadCharacter(&reader);
    if (character == nullptr || character->requestSlot == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    // The requester is written after the clearing, so the caller's reference is what the holder
    // ends up with. In the other order Clear would run over a holder that already names its new
    // requester.
    RequestHolder::Clear(character->requestSlot);
    ScriptContext::GetCallerRef(&character->requestSlot->requester);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(true));
}

uint64_t* IssueEntityAction(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    const WorldEntity* entity = ScriptArgs::ReadTaggedEntity(&reader, ScriptArgAdvance);
    if (character == nullptr || entity == nullptr)
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(false));
    ActionRequestRecord record;
    // Init comes before the three assignments: they must land on a prepared record, and the fields
    // not named here keep what Init gave them.
    ActionRequestRecord::Init(&record);
    record.handle = entity->GetHandle();
    record.kind = kEntityActionKind;
    record.key = kEntityActionKey;
    // The thread id and program index travel with the request, so it stays tied to the script that
    // made it. The script's answer is whatever RequestAction6 returns, so false can also mean that
    // the request was turned down.
    const NativeScriptCaller caller = GetNativeScriptCaller();
    return ScriptArgReader::Answer(&reader, out,
                                   ScriptResult::Bool(Character::RequestAction6(
                                       character, caller.threadId, caller.programIndex, record)));
}

// The task parameters a script order gives a type without a record of its own here: the type
// and the target's world transform.
struct ScriptTaskParams {
    uint64_t typeId;
    Transform target;
};

// A type whose record is not the generic one: its declared record, filled for the character
// from the target's world transform (null: none).
struct ScriptTaskRecord {
    uint64_t typeId;
    // The number of bytes `fill` may write. BuildScriptTaskRecord compares it with the storage
    // before calling `fill`, and returns it as the size that goes to Push; it must match the
    // record type that `fill` casts to.
    size_t size;
    void (*fill)(void* record, const Character* character, const Transform* target);
};

// The keep-near record holds its goal point in the character's frame.
void FillKeepNearRecord(void* record, const Character* character, const Transform* target) {
    // Init runs before the test for a target, so that without one the record still holds its
    // defaults and can be pushed.
    TaskECC2Params* params = TaskECC2Params::Init(static_cast<TaskECC2Params*>(record));
    if (target == nullptr) return;
    // The offset is taken in world space first and then turned by the inverse of the character's
    // rotation. A character at (10, 0, 0) with a target at (13, 0, 0) has the offset (3, 0, 0),
    // and with no rotation that is the goal point. The character must not be null here.
    params->goalPoint = Transform::InverseRotate(&character->transform,
                                                 WorldPositionOf(target) - character->transform.position);
    // Written last so that w is 1 whatever the subtraction and the rotation left in it.
    params->goalPoint.w = 1.0f;
}

// A type with a record of its own needs a row here, and its size belongs in the static_assert of
// PushTaskFromArgs. A type without a row gets the generic ScriptTaskParams.
constexpr ScriptTaskRecord kScriptTaskRecords[] = {
    {TaskECC2Params::kTypeId, sizeof(TaskECC2Params), &FillKeepNearRecord},
};

// The record for `typeId` into `storage` (at least `capacity` bytes); its size.
size_t BuildScriptTaskRecord(uint64_t typeId, const Character* character, const Transform* object,
                             void* storage, size_t capacity) {
    for (const ScriptTaskRecord& entry : kScriptTaskRecords) {
        // A record too large for the storage is passed over and not cut short. If no later row
        // fits, the type ends up with the generic record below.
        if (entry.typeId != typeId || entry.size > capacity) continue;
        entry.fill(storage, character, object);
        return entry.size;
    }
    // Built in place in the caller's storage, so the caller has to supply enough aligned bytes for
    // it. The capacity is not tested on this path; the static_assert in PushTaskFromArgs covers
    // it.
    ScriptTaskParams* params = new (storage) ScriptTaskParams{typeId, {}};
    // A missing object leaves the target as the empty braces made it, and the task is still
    // pushed.
    if (object != nullptr) Transform::GetWorld(object, &params->target);
    return sizeof(ScriptTaskParams);
}

bool PushTaskFromArgs(ScriptArgReader* reader, bool wait) {
    (void)wait;  // the pushing natives here never wait
    // The character, the task type and the object are read before anything is tested. A missing
    // object is allowed, whereas a missing character, a type of 0 or no task controller is
    // reported and refused.
    Character* character = Character::Cast(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
    uint64_t typeId = 0;
    ScriptArgReader::ReadInto(reader, &typeId, ScriptArgAdvance);
    const Transform* object = ReadObjectTransform(reader);
    if (character == nullptr || typeId == 0 || character->taskController == nullptr) {
        ScriptArgReader::ReportError(reader, kTaskArguments);
        return false;
    }
    // Raw bytes for whichever record the type calls for. The assertion below keeps both known
    // record types within the 256 bytes, so a record that outgrows them stops the build and does
    // not write past the end.
    alignas(16) unsigned char storage[256];
    static_assert(sizeof(TaskECC2Params) <= sizeof(storage) && sizeof(ScriptTaskParams) <= sizeof(storage));
    // The size returned belongs to the record actually built, generic or declared, and it must go
    // to Push together with that record's type id.
    const size_t size = BuildScriptTaskRecord(typeId, character, object, storage, sizeof(storage));
    if (TaskControllerBase::Push(character->taskController, kScriptTaskMode, typeId, storage, size))
        return true;
    ScriptArgReader::ReportError(reader, kTaskRefused, character->GetDebugName(),
                                 static_cast<unsigned long long>(typeId));
    return false;
}

uint64_t* PushTask(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    // PushTaskFromArgs reads the character again from the same reader, so this read has to leave
    // the cursor on the first argument.
    ScriptArgs::ReadCharacter(&reader, ScriptArgPeek, 0);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(PushTaskFromArgs(&reader, false)));
}

uint64_t* TargetPlayerDefault(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    Character* character = ReadCharacter(&reader);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // The script gives no durations here, so the bounds are 5 and 10 seconds. The two booleans
    // mean the same as in TargetPlayer, where the script passes the bounds as well.
    RequestTargetOnPlayer(character, kDefaultRequestMinimum, kDefaultRequestMaximum, alternate, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* TargetPlayer(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 5);
    Character* character = ReadCharacter(&reader);
    // The bounds stand between the character and the two booleans, and the minimum comes first.
    // Reading them in another order would swap them without a report, since both are floats.
    const float minimum = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float maximum = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    RequestTargetOnPlayer(character, minimum, maximum, alternate, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* TargetPointDefault(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 4);
    Character* character = ReadCharacter(&reader);
    // Starts zeroed, so the request has a defined point whatever ReadVector writes into it.
    Vec4 point{};
    ScriptArgReader::ReadVector(&reader, &point, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    RequestTargetPoint(character, point, kDefaultRequestMinimum, kDefaultRequestMaximum, alternate, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* TargetPoint(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 6);
    Character* character = ReadCharacter(&reader);
    // The point comes directly from the script as a vector; unlike the targets of the move orders
    // it is not projected for the character here.
    Vec4 point{};
    ScriptArgReader::ReadVector(&reader, &point, ScriptArgAdvance);
    const float minimum = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float maximum = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool flag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    RequestTargetPoint(character, point, minimum, maximum, alternate, flag);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetScoringPoint(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    Character* character = ReadCharacter(&reader);
    // Despite the name of the native, what goes to the scoring record is an entity handle and not
    // a position. The argument is optional, and SetPoint is called either way, so leaving it out
    // still changes the call's effect on the focus.
    EntityHandle focus;
    ScriptArgReader::ReadEntityHandle(&reader, &focus, ScriptArgOptional, ScriptArgAdvance);
    if (character != nullptr && character->scoringRecord != nullptr)
        ScoringRecord::SetPoint(character->scoringRecord, &focus);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// 0 without the external override; else 2 while the knowledge's override bit is set, 1 while clear.
uint64_t* ExternalOverrideState(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const Character* character = ReadCharacter(&reader);
    if (character == nullptr) {
        // A missing character is reported and answers 0, the same number as a character without an
        // override, so the report is what tells the two apart.
        ScriptArgReader::ReportError(&reader, kNoCharacter, kOverrideContext);
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Int(0));
    }
    if (!Character::IsExternalOverrideActive(character))
        return ScriptArgReader::Answer(&reader, out, ScriptResult::Int(0));
    // A character without knowledge counts as having the bit clear: with the override active it
    // answers 1, not 2.
    const bool overrideBit = character->knowledge != nullptr &&
                             (character->knowledge->Flags & ActorKnowledge::kExternalOverride) != 0;
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Int(overrideBit ? 2 : 1));
}

// The identifier of the active module's current state, null without one.
uint64_t* ActiveModuleStateValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const Character* character = ReadCharacter(&reader);
    const BehaviourModule* module =
        character != nullptr ? Character::GetActiveModuleConst(character) : nullptr;
    // Both tests are needed: a module can be active while its runner has no current state, and
    // asking for the name hash makes sense only when there is one.
    if (module == nullptr || module->runner.GetCurrent() == nullptr)
        return ScriptArgReader::Answer(&reader, out, 0);
    return ScriptArgReader::Answer(&reader, out, module->runner.GetCurrentNameHash());
}

// These objects register their natives as they are constructed during static initialisation. The
// pairing is by hash, so a function can be renamed freely, but a changed hash would no longer
// match what callers look up.
const ScriptNativeRegistration kDisableModule(0xd52b50958317a921, &DisableModule);
const ScriptNativeRegistration kEnableModule(0x179020d35c1331ac, &EnableModule);
const ScriptNativeRegistration kClearBehaviourTargetObject(0x2e7657cc12a0404f, &ClearBehaviourTargetObject);
const ScriptNativeRegistration kSetBehaviourTarget(0x54523ebcb9a4a0cd, &SetBehaviourTarget);
const ScriptNativeRegistration kSetBehaviourTargetObject(0x4536a5baf0648a98, &SetBehaviourTargetObject);
const ScriptNativeRegistration kSetControlBit(0x3c284e6971fedb5e, &SetControlBit);
const ScriptNativeRegistration kSetOptionBit(0xd32b6d03974432ce, &SetOptionBit);
const ScriptNativeRegistration kGetBehaviourStateValue(0x8894b8e8f5355676, &GetBehaviourStateValue);
const ScriptNativeRegistration kTimedStatusSecondsLeft(0x94da4a587b240df8, &TimedStatusSecondsLeft);
// ResetScriptSlot is registered twice, here for bank A and below for bank B, with the bank's reset
// function as the difference.
const ScriptNativeRegistration kResetSlotBankA(0xe0405777f2c2fd16,
                                               &ResetScriptSlot<&ControllerSlots::ResetBankA>);
const ScriptNativeRegistration kResetSlotBankB(0xa68725afa529f1ce,
                                               &ResetScriptSlot<&ControllerSlots::ResetBankB>);
const ScriptNativeRegistration kExternalOverrideState(0x755ef9e2a0d3b40d, &ExternalOverrideState);
const ScriptNativeRegistration kActiveModuleStateValue(0x8cab58058464b141, &ActiveModuleStateValue);
const ScriptNativeRegistration kResetRequestHolder(0x8e18610cd9bfde5e, &ResetRequestHolder);
const ScriptNativeRegistration kClearAim(0xc5c781445cb2debc, &ClearAim);
const ScriptNativeRegistration kResetAim(0x8c383d32fc80ba1a, &ResetAim);
const ScriptNativeRegistration kIssueMoveToTarget(0xf0754915b7fc389b, &IssueMoveToTarget);
const ScriptNativeRegistration kIssueMoveByIndex(0x78c3f26fc7408084, &IssueMoveByIndex);
const ScriptNativeRegistration kReadMoveArguments(0x4c22b97318255e71, &ReadMoveArguments);
const ScriptNativeRegistration kIssueFollow(0xa4fbc646b8595a85, &IssueFollow);
const ScriptNativeRegistration kAimAtTransform(0xd8c9a9395079afb4, &AimAtTransform);
const ScriptNativeRegistration kAimAtEntity(0x3323a0bc67922d55, &AimAtEntity);
const ScriptNativeRegistration kIssueEntityAction(0x35e4c3edd73c964e, &IssueEntityAction);
const ScriptNativeRegistration kPushTask(0xae1c925d426af0af, &PushTask);
const ScriptNativeRegistration kTargetPlayerDefault(0x3009f9733b74c6b9, &TargetPlayerDefault);
const ScriptNativeRegistration kTargetPlayer(0xaaebd86f58de3a6f, &TargetPlayer);
const ScriptNativeRegistration kTargetPointDefault(0xbbab71fe8b91c2ba, &TargetPointDefault);
const ScriptNativeRegistration kTargetPoint(0x8a9958f1e0656750, &TargetPoint);
const ScriptNativeRegistration kSetScoringPoint(0x0db6abae73ddc870, &SetScoringPoint);

}  // namespace

bool IssueMoveFromArgs(uint64_t* out, ScriptArgReader* reader, int32_t value, bool wait, bool byIndex) {
    // The arguments come as character, then route index or target object, then destination, speed
    // and an enum value. `byIndex` decides how the second is read, so it has to match the native
    // the script called.
    Character* character = Character::Cast(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
    uint16_t routeIndex = 0xffff;
    const Transform* target = nullptr;
    if (byIndex) {
        // A call that ends after the character keeps the index 0xffff. A passed index is cut to 16
        // bits: 70000 becomes 4464, and 65535 looks the same as a missing one.
        if (reader->cursor < reader->count)
            routeIndex = static_cast<uint16_t>(ScriptArgReader::ReadUInt(reader, ScriptArgAdvance));
    } else {
        target = ReadObjectTransform(reader);
    }
    const Transform* destinationObject = ReadObjectTransform(reader);
    const int32_t speedClass = MoveSpeed::FromScript(ScriptArgReader::ReadInt(reader, ScriptArgAdvance));
    int32_t index = 0;
    EnumToIndexOrCount(&index, ScriptArgReader::ReadInt(reader, ScriptArgAdvance));
    *out = 0;
    // `out` is 0 by now, so each early return below leaves it at 0; it turns to 1 once the request
    // has been made.
    if (character == nullptr) return false;

    const NativeScriptCaller caller = GetNativeScriptCaller();
    // Decided before the request, because the request carries the answer along with the script's
    // ids. The script itself is suspended further down, when the order stands.
    const bool waits = MayNativeWait(reader, caller, wait);
    ProjectedPoint destination{Vec4{}, Vec4{}};
    // A destination is optional. Without one nothing is projected, and the zeroed position and
    // surface go into the request; a destination that is given but not usable ends the order
    // before anything is requested.
    if (destinationObject != nullptr &&
        !ProjectUsable(reader, character, destinationObject, kDestinationUnusable, &destination))
        return false;
    if (byIndex) {
        // `value` is handed through from the caller untouched; the natives above pass 0.
        Character::RequestAction10B(character, routeIndex, destination.position, destination.surface,
                                    speedClass, value, index, caller.threadId, caller.programIndex, waits);
    } else {
        if (target == nullptr) {
            // The target is tested after the destination, so an order with an unusable destination
            // and no target reports the destination.
            ScriptArgReader::ReportError(reader, kNoTarget, character->GetDebugName());
            return false;
        }
        ProjectedPoint projected;
        if (!ProjectUsable(reader, character, target, kTargetUnusable, &projected)) return false;
        Transform placement;
        // Starts from identity and takes over the projected position alone, so the target object's
        // own rotation does not reach the request.
        Transform::InitIdentity(&placement);
        placement.position = projected.position;
        Character::RequestAction10(character, placement, destination.position, destination.surface,
                                   speedClass, value, index, caller.threadId, caller.programIndex, waits);
    }
    // The request comes first and the suspension second, so a script is not left waiting for a
    // move that was refused above.
    if (waits) {
        NativeTrace(character, "%s waits for its move", character->GetDebugName());
        SuspendNativeCall(reader, &kMoveWait);
    }
    *out = 1;
    return true;
}

// `waitLabel` decides about waiting: null means the script runs on, and `argumentBlock` is used
// only when it is not null.
bool IssueFollowFromArgs(uint64_t* out, ScriptArgReader* reader, const uint64_t* argumentBlock,
                         const ScriptWaitDescriptor* waitLabel) {
    Character* character = Character::Cast(ScriptArgs::ReadCharacter(reader, ScriptArgAdvance, 0));
    const Transform* object = ReadObjectTransform(reader);
    const int32_t speedClass = MoveSpeed::FromScript(ScriptArgReader::ReadInt(reader, ScriptArgAdvance));
    const bool f1 = ScriptArgReader::ReadBool(reader, ScriptArgAdvance);
    uint64_t followKey = 0;
    ScriptArgReader::ReadInto(reader, &followKey, ScriptArgAdvance);
    const bool f2 = ScriptArgReader::ReadBool(reader, ScriptArgAdvance);
    *out = 1;
    // A missing character or object still answers 1 and true, and no follow is requested. The
    // result therefore does not tell whether anything follows.
    if (character == nullptr || object == nullptr) return true;

    const Vec4 position = WorldPositionOf(object);
    NativeTrace(character, "follow at %s", MoveSpeed::GetName(speedClass));
    const NativeScriptCaller caller = GetNativeScriptCaller();
    // The wait begins before the request and the call is suspended after it. Both steps and the
    // request's last argument test the same label, and they must stay in agreement.
    if (waitLabel != nullptr) ScriptContext::BeginWait(waitLabel);
    // Starts from zeroes, so the options not set below are 0. The index needs an explicit -1
    // because 0 would otherwise stand in it.
    ActionRequestOptions options = ActionRequestOptions::Zeroed();
    options.speedClass = speedClass;
    options.index = -1;
    options.tolerance = DefaultTolerance;
    options.keyA = followKey;
    ProjectedPoint projected;
    // Unlike a move, a follow is not turned down over its point: the projected position is taken
    // as it comes.
    Navigation::ProjectPointForCharacter(character, &projected, position, Navigation::kProjectOntoSurface);
    Transform placement;
    Transform::InitIdentity(&placement);
    placement.position = projected.position;
    // The two booleans become numbers here: f1 true with f2 false passes 4 and 0, while f1 false
    // with f2 true passes 0 and 1.
    Character::RequestAction8(character, placement, f1 ? 4 : 0, options, kFollowTargetDefault, f2 ? 1 : 0,
                              caller.threadId, caller.programIndex, waitLabel != nullptr);
    if (waitLabel != nullptr) ScriptNative::SuspendCall(argumentBlock);
    return true;
}

namespace BoundFunctions {

// An entity that does not resolve to a character gives kNoModule, so the caller gets an
// index-typed answer in both cases and should compare it with kNoModule before using it as a slot.
int32_t GetActiveModuleIndexOrNone(WorldEntity* character) {
    const Character* resolved = Character::Cast(character);
    return resolved != nullptr ? Character::GetActiveModuleIndex(resolved) : Character::kNoModule;
}

ScriptBoundFunctionBase* ActiveModuleIndexBinding() {
    // Built on the first call and kept until the program ends, so the pointer returned stays valid
    // and later calls get the same object. The hash comes from the string, so renaming the
    // function alone does not change it.
    static ScriptBoundFunction<int32_t, BoundArg::CharacterArg<BoundArg::kNullable>> binding(
        HashName64("GetActiveModuleIndexOrNone"), &GetActiveModuleIndexOrNone);
    return &binding;
}

}  // namespace BoundFunctions
