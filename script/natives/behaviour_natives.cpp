// Natives that steer a character's behaviour from outside its own decisions: switch its
// behaviour modules on and off, set the target and switches of its behaviour state, read the
// state back and reset its controller slots.

#include <cstdint>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/script/script_native.h"
#include "engine/world/world.h"
#include "navigation/timed_status.h"
#include "script/natives/native_frame.h"
#include "script/script_arg_readers.h"
#include "tasks/controller_slots.h"

namespace {

constexpr int32_t kLastModuleSlot = 62;
constexpr char kSlotOutOfRange[] = "behaviour module slot %d is out of range (%s)";
constexpr char kModuleContext[] = "module switch";
// The module whose timed status natives read its remaining time.
constexpr uint64_t kTimedStatusModuleId = 0x917da9ed8f4c1811;
// Bits of the behaviour state: control byte bit 7 (the flag word's second byte), option bit 1.
constexpr uint32_t kControlBit = 0x80u << 8;
constexpr uint8_t kOptionBit = 0x02;
// The controller slot scripts reset.
constexpr int32_t kScriptControllerSlot = 6;

Character* ReadCharacter(NativeArgs& args) {
    return Character::Cast(ScriptArgs::ReadCharacter(args.get(), ScriptArgAdvance, 0));
}

BehaviourStateRecord* StateOf(Character* character) {
    return character != nullptr ? character->behaviourState : nullptr;
}

template <void (*Switch)(Character*, int32_t)>
uint64_t* SwitchModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context, int32_t declared) {
    NativeArgs args(passed, values, context, declared);
    Character* character = ReadCharacter(args);
    if (character == nullptr) return NativeAnswer::Nothing(out);
    const int32_t slot = args.Int();
    if (static_cast<uint32_t>(slot) > static_cast<uint32_t>(kLastModuleSlot)) {
        ScriptArgReader::ReportError(args.get(), kSlotOutOfRange, slot, kModuleContext);
        return NativeAnswer::Nothing(out);
    }
    Switch(character, slot);
    return NativeAnswer::Nothing(out);
}

uint64_t* DisableModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return SwitchModule<&Character::DisableModule>(out, passed, values, context, 2);
}

uint64_t* EnableModule(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return SwitchModule<&Character::EnableModule>(out, passed, values, context, 1);
}

uint64_t* ClearBehaviourTargetObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    if (BehaviourStateRecord* state = StateOf(ReadCharacter(args))) state->targetObject = nullptr;
    return NativeAnswer::Nothing(out);
}

uint64_t* SetBehaviourTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 3);
    Character* character = ReadCharacter(args);
    const auto* object = static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(args.get(), ScriptArgAdvance));
    const float w = args.Float();
    const float a = args.Float();
    const float b = args.Float();
    if (character == nullptr || object == nullptr) return NativeAnswer::Nothing(out);
    Transform world;
    Transform::GetWorld(object, &world);
    Character::SetBehaviourTarget(character, Vec4{world.position.x, world.position.y, world.position.z, w}, a, b);
    return NativeAnswer::Nothing(out);
}

uint64_t* SetBehaviourTargetObject(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 2);
    Character* character = ReadCharacter(args);
    const uint64_t id = args.Raw();
    const float rate = args.Float();
    if (character != nullptr) Character::SetBehaviourTargetObject(character, World::FindEntityById(id), rate);
    return NativeAnswer::Nothing(out);
}

uint64_t* SetControlBit(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    BehaviourStateRecord* state = StateOf(ReadCharacter(args));
    const bool flag = args.Bool();
    if (state != nullptr) state->flags = flag ? state->flags | kControlBit : state->flags & ~kControlBit;
    return NativeAnswer::Nothing(out);
}

// The option bit is the inverse of the flag: set while the flag is false.
uint64_t* SetOptionBit(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 2);
    Character* character = ReadCharacter(args);
    const bool flag = args.Bool();
    BehaviourStateRecord* state = StateOf(character);
    if (state == nullptr) return NativeAnswer::Nothing(out);
    NativeTrace(character, flag ? "option on" : "option off");
    state->optionFlags = flag ? state->optionFlags & ~kOptionBit : state->optionFlags | kOptionBit;
    return NativeAnswer::Nothing(out);
}

uint64_t* GetBehaviourStateValue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    const BehaviourStateRecord* state = StateOf(ReadCharacter(args));
    return NativeAnswer::Whole(out, state != nullptr ? state->storedValue : 0);
}

// Seconds until the floor stamp of the timed status while its module runs, else -1.
uint64_t* TimedStatusSecondsLeft(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    const Character* character = ReadCharacter(args);
    if (character == nullptr || character->timedStatus == nullptr || Character::GetActiveModuleConst(character) == nullptr)
        return NativeAnswer::Float(out, -1.0f);
    uint64_t moduleId = 0;
    Character::GetActiveModuleId(character, &moduleId);
    if (moduleId != kTimedStatusModuleId) return NativeAnswer::Float(out, -1.0f);
    const GameTime left = character->timedStatus->floorStamp - character->clock->now;
    return NativeAnswer::Float(out, static_cast<float>(TimeToSeconds(left)));
}

template <void (*Reset)(ControllerSlots*, int32_t, std::source_location)>
uint64_t* ResetScriptSlot(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    NativeArgs args(passed, values, context, 1);
    Character* character = Character::Cast(ScriptArgReader::ReadEntityRef(args.get(), ScriptArgRequired, ScriptArgAdvance));
    if (character != nullptr && character->controllerSlots != nullptr)
        Reset(character->controllerSlots, kScriptControllerSlot, std::source_location::current());
    return NativeAnswer::Nothing(out);
}

const ScriptNativeRegistration kDisableModule(0xd52b50958317a921, &DisableModule);
const ScriptNativeRegistration kEnableModule(0x179020d35c1331ac, &EnableModule);
const ScriptNativeRegistration kClearBehaviourTargetObject(0x2e7657cc12a0404f, &ClearBehaviourTargetObject);
const ScriptNativeRegistration kSetBehaviourTarget(0x54523ebcb9a4a0cd, &SetBehaviourTarget);
const ScriptNativeRegistration kSetBehaviourTargetObject(0x4536a5baf0648a98, &SetBehaviourTargetObject);
const ScriptNativeRegistration kSetControlBit(0x3c284e6971fedb5e, &SetControlBit);
const ScriptNativeRegistration kSetOptionBit(0xd32b6d03974432ce, &SetOptionBit);
const ScriptNativeRegistration kGetBehaviourStateValue(0x8894b8e8f5355676, &GetBehaviourStateValue);
const ScriptNativeRegistration kTimedStatusSecondsLeft(0x94da4a587b240df8, &TimedStatusSecondsLeft);
const ScriptNativeRegistration kResetSlotBankA(0xe0405777f2c2fd16, &ResetScriptSlot<&ControllerSlots::ResetBankA>);
const ScriptNativeRegistration kResetSlotBankB(0xa68725afa529f1ce, &ResetScriptSlot<&ControllerSlots::ResetBankB>);

}  // namespace
