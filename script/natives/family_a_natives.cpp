// The natives through which scripts drive family-A entities: most build a command record and
// queue it on the entity, the others change one setting of the entity, its motion controller
// or the family's registries, or answer a query. A native without its entity or key reads all
// its arguments, does nothing and answers 0.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/animation/animation.h"
#include "engine/data/value_override.h"
#include "engine/interaction/relative_target_provider.h"
#include "engine/interaction/world_object.h"
#include "engine/memory/memory.h"
#include "engine/players/player_roster.h"
#include "engine/script/script_machine.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/keyed_object_registry.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_gather_list.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/segment_tag.h"
#include "families/script/family_a_command.h"
#include "families/script/family_a_group_registry.h"
#include "options/team_index.h"
#include "script/natives/family_a_natives.h"
#include "script/natives/native_frame.h"

namespace {

// SetMotionProfile puts this in place of a zero profile hash, so a script that passes 0 gets this
// profile and SetProfile is not handed a zero key from there.
constexpr uint64_t kDefaultProfile = 0xea6b3b24f7ff80c4;
// The last argument QueueNodeCommand gives SetNodeTarget, in the place where QueueNodeValueCommand
// passes the script's own hash.
constexpr uint64_t kNodeCommandValue = 0x5b7c1d2e3f405162;
constexpr float kRelativeScalar = 1.0f;
constexpr float kKeyedObjectScalar = 0.5f;
// Both switch constants go unchanged into the override request that RaiseSwitch files, so the two
// switch natives share one duration and one priority.
constexpr float kSwitchSeconds = 1.0f;
constexpr int32_t kSwitchPriority = 160;
// A single bit that ModeOf merges into the script's mode number. It must stay a mask and not
// become an amount to add, because the script's mode may already contain it.
constexpr int32_t kExtraMode = 4;
// SetHoldFlag changes this bit alone and keeps the other seven bits of the byte.
constexpr uint8_t kHoldBit = 0x08;     // flagsB
// The sense is inverted: the bit set means off. SetAutoFlag therefore clears it to turn the
// setting on, and a flagsD byte of 0 counts as on.
constexpr uint8_t kAutoOffBit = 0x40;  // flagsD
constexpr char kUnknownKeyedObject[] = "no valid keyed object under the key";
constexpr char kNoPrimaryPlayer[] = "the command needs the primary player";

// Reads one argument as an entity and narrows it to the family's type. The reader is asked to
// advance whatever the cast then yields, so the arguments after it still line up. The result can
// be null, and callers have to test it before use.
FamilyAEntity* ReadFamilyA(ScriptArgReader* reader) {
    return FamilyAEntity::Cast(ScriptArgReader::ReadEntity(reader, ScriptArgQuiet, ScriptArgAdvance));
}

// A position argument; a value that names no vector reads as the zero vector, unreported.
Vec4 ReadVector(ScriptArgReader* reader) {
    // Nothing else writes this vector when the box test below fails, so the result is then
    // whatever Vec4's default construction leaves. The zero fallback depends on that constructor.
    Vec4 vector;
    const void* box = ScriptArgReader::ReadObjectValue(reader, ScriptArgAdvance);
    size_t size = 0;
    // Contains fills in size, which starts at 0, so the size comparison has to come after it in
    // the chain. It keeps the copy from reading past the end of a box that holds less than a whole
    // Vec4.
    if (box != nullptr && ScriptValues::Contains(box, ScriptValueKind::Box, &size) && size >= sizeof(Vec4))
        std::memcpy(&vector, box, sizeof(Vec4));
    return vector;
}

// Merges the extra flag with OR, so asking for it twice changes nothing: mode 1 with extra gives
// 5, mode 4 with extra stays 4, and without extra the mode passes through as it was.
int32_t ModeOf(int32_t mode, bool extra) {
    return extra ? (mode | kExtraMode) : mode;
}

// The common start of the natives here that queue a command. The record is zeroed before Init
// runs, so a field that neither Init nor a later setter writes is 0; swapping the two calls would
// wipe out what Init stored. The caller then fills in the target or kind and queues the record.
FamilyACommand NewCommand() {
    FamilyACommand command;
    std::memset(static_cast<void*>(&command), 0, sizeof(command));
    FamilyACommand::Init(&command);
    return command;
}

// Turns an optional entity into an answer for the script. Null gives 0, so a search or link that
// found nothing looks the same to the script as a native called without its entity.
uint64_t ScriptIdOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->scriptId : 0;
}

// Queues the command, bound to the primary player when asked; false (a script error filed,
// nothing queued) when there is no primary player.
bool QueueMaybePlayerBound(ScriptArgReader* reader, FamilyAEntity* entity, FamilyACommand* command,
                           bool playerBound) {
    // The unbound path does not touch the roster, so it queues even when there is no primary
    // player. It also skips the script notification and the argument block call made further down.
    if (!playerBound) {
        entity->QueueCommand(*command);
        return true;
    }
    const PlayerRosterEntry* player = PlayerRoster::Get(PlayerRoster::kPrimary);
    const auto* controller =
        player != nullptr ? static_cast<const WorldEntity*>(player->controller) : nullptr;
    // The null test on player comes first because the later tests read through it. The record, the
    // controller and the slot are all required before the command is touched, so a failure here
    // leaves both the command and the queue unchanged.
    if (player == nullptr || player->record == nullptr || controller == nullptr || player->hasSlot == 0) {
        ScriptArgReader::RaiseError(reader, kNoPrimaryPlayer, "FamilyA");
        return false;
    }
    // The player's controller and slot must be in the record before it is queued. The two calls
    // after the queueing run on this bound path alone, once nothing can make the function return
    // false any more.
    FamilyACommand::SetPlayer(command, controller, player->slot);
    entity->QueueCommand(*command);
    PlayerRoster::NotifyScript(ScriptArgReader::GetContext(reader));
    ScriptMachine::OnArgumentBlock(reader->values);
    return true;
}

void RaiseSwitch(uint8_t* flag, uint64_t key) {
    const uint8_t registered = 0;
    ValueOverride::Register(flag, &registered);
    *flag = 1;
    const uint8_t held = 1;
    const uint64_t word = 0;
    ValueOverride::Request(key, flag, &held, kSwitchPriority, kSwitchSeconds, &word, 0);
}

// Shows the shape shared by the natives that take arguments: open a reader, read, act if the
// needed values are there, then answer. The reads follow the script's argument order and each one
// advances the reader, so reordering two of these lines would give both the wrong argument.
uint64_t* QueueValueCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t value = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const bool extra = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const float scalar = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // The tests wait until all five arguments have been read. A zero hash is treated like a
    // missing entity, and since the answer is 0 in either case, the script cannot tell from it
    // whether a command was queued.
    if (entity != nullptr && value != 0) {
        FamilyACommand command = NewCommand();
        FamilyACommand::SetValue(&command, FamilyACommand::kValue, value, ModeOf(mode, extra), scalar);
        entity->QueueCommand(command);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* ClearCommandQueue(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    if (FamilyAEntity* entity = ReadFamilyA(&reader)) FamilyAEntity::ClearCommandQueue(entity);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* AlignMotion(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const bool keep = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (entity != nullptr) entity->AlignMotion(keep);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Takes nothing from the script, so no reader is opened and Answer receives null in its place. The
// switch belongs to the registry, not to one entity, and the native's own id serves as the
// override key.
uint64_t* RaiseSwitchA(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    RaiseSwitch(&GetFamilyARegistry()->interceptorSwitch, FamilyANatives::kRaiseSwitchA);
    return ScriptArgReader::Answer(nullptr, out, 0);
}

// Sets or clears one bit and writes the byte back: flagsB 0x11 becomes 0x19 with hold true, and
// 0x19 returns to 0x11 with hold false. The operators work on int, hence the cast back to a byte.
uint64_t* SetHoldFlag(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const bool hold = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (entity != nullptr)
        entity->flagsB = static_cast<uint8_t>(hold ? entity->flagsB | kHoldBit : entity->flagsB & ~kHoldBit);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// The entity is the one thing tested here: a zero key or any float goes on to PlayKeyedResource as
// the script gave it, with a fixed 0 as the first argument.
uint64_t* SetKeyedResource(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float value = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (entity != nullptr) entity->PlayKeyedResource(0, key, value);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// QueryTestA yields a pointer, and the script learns just whether it was null. A missing entity
// answers false without making the call.
uint64_t* QueryEntityTest(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    return ScriptArgReader::Answer(&reader, out,
                                   ScriptResult::Bool(entity != nullptr && entity->QueryTestA() != nullptr));
}

// The radius goes to the registry search unchecked, unlike in FindPeersNear, which refuses a
// radius that is not positive before it searches. No match and no entity both come back as 0
// through ScriptIdOf.
uint64_t* FindNearestPeer(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const float radius = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const FamilyAEntity* nearest = entity != nullptr ? FamilyARegistry::FindNearest(entity, radius) : nullptr;
    return ScriptArgReader::Answer(&reader, out, ScriptIdOf(nearest));
}

// Searches around a position instead of an entity, so there is no entity to test. The search fills
// a gather list, which BuildPeerArray turns into a script array ordered by distance from that same
// position.
uint64_t* FindPeersNear(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const Vec4 position = ReadVector(&reader);
    const float radius = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const int32_t teamIndex = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const float draw = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // The starting value is what the query uses if ValidateTeamIndex leaves the byte alone. Its
    // return value, if it has one, is not looked at here.
    uint8_t team = 255;
    ValidateTeamIndex(&team, teamIndex);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // radii. The script then gets 0, not an empty array.
    if (!(radius > 0.0f)) return ScriptArgReader::Answer(&reader, out, 0);
    FamilyAGatherList list;
    FamilyARegistry::QueryInRadius(&list, team, position, radius, draw);
    // BuildPeerArray needs the open reader because it hands the new array to it through SetResult.
    // It runs before Answer, being one of its arguments, and its 0 for no peers is passed on as
    // the answer.
    return ScriptArgReader::Answer(&reader, out, FamilyANatives::BuildPeerArray(&reader, &list, position));
}

// The entity may have no motion controller, so both pointers are tested. Without one the mode is
// dropped and not kept for later.
uint64_t* SetMotionMode(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t mode = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const float blend = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (entity != nullptr && entity->motionController != nullptr)
        FamilyAMotionController::SetMode(entity->motionController, mode, blend);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// The motion record is part of the entity itself, so its address needs no test of its own once the
// entity is known. The entity found there may be null, which ScriptIdOf answers as 0.
uint64_t* GetLinkedEntity(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const WorldEntity* linked =
        entity != nullptr ? FamilyAMotionRecord::TouchTargetEntity(&entity->motionRecord) : nullptr;
    return ScriptArgReader::Answer(&reader, out, ScriptIdOf(linked));
}

uint64_t* GetMotionModeId(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    // Stays 0 when the entity or its controller is missing, so that case answers 0. Otherwise
    // GetModeId writes the id through the pointer.
    uint64_t mode = 0;
    if (entity != nullptr && entity->motionController != nullptr)
        FamilyAMotionController::GetModeId(entity->motionController, &mode);
    return ScriptArgReader::Answer(&reader, out, mode);
}

// This command carries a kind and no target, so its remaining fields keep the state NewCommand
// left them in.
uint64_t* QueueHaltCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    if (FamilyAEntity* entity = ReadFamilyA(&reader)) {
        FamilyACommand command = NewCommand();
        FamilyACommand::SetKind(&command, FamilyACommand::kHalt);
        entity->QueueCommand(command);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Looks at the same byte that SetHoldFlag writes, but through the entity's own kEventsBlocked mask
// and not kHoldBit. The query reflects SetHoldFlag only while the two constants name the same bit.
uint64_t* GetHeldFlag(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    return ScriptArgReader::Answer(
        &reader, out,
        ScriptResult::Bool(entity != nullptr && (entity->flagsB & FamilyAEntity::kEventsBlocked) != 0));
}

// Finds an object by key in the keyed object registry and queues a command towards its position.
// The alternate argument picks between the two point kinds, and playerBound decides whether the
// primary player is required.
uint64_t* QueueKeyedObjectCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool objectFlag = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool playerBound = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // A zero key leaves quietly before the lookup. A key that is given but finds no valid object
    // is reported as a script error below, so the two failures differ for the script's author
    // although both answer 0.
    if (entity == nullptr || key == 0) return ScriptArgReader::Answer(&reader, out, 0);
    KeyedObject* keyed = KeyedObjectRegistry::Find(key);
    if (!KeyedObject::IsValid(keyed)) {
        ScriptArgReader::RaiseError(&reader, kUnknownKeyedObject, "FamilyA");
        return ScriptArgReader::Answer(&reader, out, 0);
    }
    FamilyACommand command = NewCommand();
    // The script supplies no mode or scalar for this command, so a fixed 2 and 0.5 go in where the
    // other point natives pass its values. The object's position is read at this moment, after the
    // validity test has passed.
    FamilyACommand::SetKeyedObjectTarget(
        &command, alternate ? FamilyACommand::kPointAlternate : FamilyACommand::kPoint,
        keyed->object.position, 2, kKeyedObjectScalar, keyed, objectFlag ? 1 : 0);
    // The result can be ignored: on failure QueueMaybePlayerBound has already filed the error and
    // queued nothing, and the native answers 0 either way.
    QueueMaybePlayerBound(&reader, entity, &command, playerBound);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Queues a command towards a target that another entity supplies. That entity must convert to a
// target provider, which is asked for a position worked out for this particular entity, identified
// by its handle.
uint64_t* QueueRelativeCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    WorldEntity* other = ScriptArgReader::ReadEntity(&reader, ScriptArgQuiet, ScriptArgAdvance);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const bool extra = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    RelativeTargetProvider* provider = other != nullptr ? RelativeTargetProvider::Cast(other) : nullptr;
    if (entity == nullptr || provider == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    Vec4 target;
    // The provider can refuse. The target is used only after it returns true, and a refusal ends
    // the native without an error and without a command.
    if (!provider->GetRelativeTarget(entity->GetHandle(), &target))
        return ScriptArgReader::Answer(&reader, out, 0);
    const WorldEntity* owner = provider->GetOwnerEntity();
    FamilyACommand command = NewCommand();
    // A provider without an owner entity does not stop the command; a default EntityHandle goes in
    // instead. The scalar is fixed at 1.0 because the script passes none.
    FamilyACommand::SetRelativeTarget(&command, FamilyACommand::kRelative, target,
                                      owner != nullptr ? owner->GetHandle() : EntityHandle{},
                                      ModeOf(mode, extra), kRelativeScalar);
    entity->QueueCommand(command);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* QueuePointCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const Vec4 position = ReadVector(&reader);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const bool extra = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const float scalar = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const bool playerBound = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // Only the entity is tested. A position argument that is not a vector still queues a command,
    // aimed at whatever ReadVector falls back to.
    if (entity == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    FamilyACommand command = NewCommand();
    FamilyACommand::SetPointTarget(&command,
                                   alternate ? FamilyACommand::kPointAlternate : FamilyACommand::kPoint,
                                   position, ModeOf(mode, extra), scalar);
    QueueMaybePlayerBound(&reader, entity, &command, playerBound);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* QueueWorldObjectCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    // The call has to stay although its result is dropped: it moves the reader past the second
    // argument. Without it, the object read below would start on the hash and the later reads
    // would all be one argument off.
    ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);  // read and not used
    WorldObject* object = ScriptArgReader::ReadWorldObject(&reader, ScriptArgOptional, ScriptArgAdvance);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const bool extra = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const float scalar = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const bool playerBound = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    const bool alternate = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    if (entity == nullptr || object == nullptr) return ScriptArgReader::Answer(&reader, out, 0);
    // The approach point is taken once, during this call, and goes into the command together with
    // the object's address held as an integer. The function does nothing to update the point if
    // the object moves afterwards.
    Vec4 position;
    WorldObject::GetApproachPoint(object, &position);
    FamilyACommand command = NewCommand();
    FamilyACommand::SetObjectTarget(
        &command, alternate ? FamilyACommand::kPointAlternate : FamilyACommand::kPoint, position,
        ModeOf(mode, extra), scalar, reinterpret_cast<uintptr_t>(object));
    QueueMaybePlayerBound(&reader, entity, &command, playerBound);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Takes the same path as RaiseSwitchA with a different registry flag. The native's own id is the
// key, so the two switches file their override requests under separate keys.
uint64_t* RaiseSwitchB(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    RaiseSwitch(&GetFamilyARegistry()->updateAllSwitch, FamilyANatives::kRaiseSwitchB);
    return ScriptArgReader::Answer(nullptr, out, 0);
}

uint64_t* QueryNoPendingMove(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    // A missing entity answers false, so false means either that move commands are pending or that
    // there was no such entity.
    return ScriptArgReader::Answer(&reader, out,
                                   ScriptResult::Bool(entity != nullptr && entity->IsFreeOfMoveCommands()));
}

uint64_t* SetPlayerWatch(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const float a = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float b = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const PlayerRosterEntry* player = PlayerRoster::Get(PlayerRoster::kPrimary);
    // Asks less of the roster than QueueMaybePlayerBound: the record and a valid entity handle are
    // enough, and neither the controller nor the slot is tested. Without them the call does
    // nothing and files no error, and the two floats are dropped.
    if (player != nullptr && player->record != nullptr && player->entity.IsValid())
        FamilyARegistry::SetWatch(player->entity, a, b);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetAnimationSwitch(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const auto* first = static_cast<const char*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const auto* second =
        static_cast<const char*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance));
    const int32_t a = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t b = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // Both texts must be present. They go to SetGraphVariable in the reverse of the order the
    // script passes them, the second argument first, so keep the swap when changing either read.
    if (entity != nullptr && first != nullptr && second != nullptr)
        entity->SetGraphVariable(second, first, a, b);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetMotionProfile(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    uint64_t profile = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool override = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // The replacement happens before the entity test and affects just the local copy. A script can
    // therefore pass 0 to return a controller to the default profile.
    if (profile == 0) profile = kDefaultProfile;
    if (entity != nullptr && entity->motionController != nullptr)
        FamilyAMotionController::SetProfile(entity->motionController, profile, override);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetAutoFlag(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const bool on = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // The logic is reversed because the bit means off: with flagsD at 0x41, on gives 0x01, and
    // with 0x01, off gives 0x41. The other bits are kept.
    if (entity != nullptr)
        entity->flagsD =
            static_cast<uint8_t>(on ? entity->flagsD & ~kAutoOffBit : entity->flagsD | kAutoOffBit);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetEntityScalar(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const float scalar = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // The scalar is stored exactly as the script gave it, with no range applied here.
    if (entity != nullptr) entity->speedScaleB = scalar;
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetPoseScalar(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const float scalar = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // Works on the entity's pose record at index 0. A missing entity is turned into a null record,
    // so the one test below covers both no entity and no record.
    PoseRecord* pose = entity != nullptr ? AnimationComponent::GetPoseRecord(entity->animation, 0) : nullptr;
    if (pose != nullptr) pose->scalarB = scalar;
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetEntityKey(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t kind = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    if (entity != nullptr && kind != 0) {
        // Translates the script's kind hash into the tag that SetTeamKind takes. A tag of 0 means
        // there is nothing to set, so the entity keeps the team kind it had.
        const uint32_t tag = SegmentTagOfKind(kind);
        if (tag != 0) entity->SetTeamKind(tag);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetMotionScalar(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const float factor = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    if (entity != nullptr && entity->motionController != nullptr)
        FamilyAMotionController::SetTurnRateFactorB(entity->motionController, factor);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* QueueNodeValueCommand(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t node = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t value = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    // Both hashes must be non-zero, where QueueNodeCommand needs just the node since it supplies
    // its own value.
    if (entity != nullptr && node != 0 && value != 0) {
        FamilyACommand command = NewCommand();
        // The script passes the value before the mode, while SetNodeTarget takes the mode first
        // and the value last. The fixed 0 fills the place where QueueNodeCommand passes its param.
        // Unlike the other setters used here, this one also receives the entity.
        FamilyACommand::SetNodeTarget(entity, &command, FamilyACommand::kNodeB, node, 0, mode, value);
        entity->QueueCommand(command);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// The shared body of the two node natives, which differ in the command kind and in the code given
// to Open. Its extra parameters mean it does not fit the native signature, so the thin wrappers
// below are registered in its place.
uint64_t* QueueNodeCommand(int32_t kind, uint64_t* out, uint64_t passed, const uint64_t* values,
                           uint64_t context, int32_t openCode) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, openCode);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t node = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const int32_t param = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    const int32_t mode = ScriptArgReader::ReadInt(&reader, ScriptArgAdvance);
    if (entity != nullptr && node != 0) {
        FamilyACommand command = NewCommand();
        FamilyACommand::SetNodeTarget(entity, &command, kind, node, param, mode, kNodeCommandValue);
        entity->QueueCommand(command);
    }
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Opens with code 1 where QueueNodeCommandA opens with 2. Apart from that and the kind, the two
// read the same four arguments and behave alike.
uint64_t* QueueNodeCommandB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return QueueNodeCommand(FamilyACommand::kNodeB, out, passed, values, context, 1);
}

uint64_t* QueueNodeCommandA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    return QueueNodeCommand(FamilyACommand::kNodeA, out, passed, values, context, 2);
}

uint64_t* TestMotionTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 3);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const Vec4 point = ReadVector(&reader);
    const float angle = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    // The chain stops at the first missing pointer, so without an entity or controller TurnToPoint
    // is not called and the answer is false. Otherwise the answer is TurnToPoint's own result.
    const bool turned = entity != nullptr && entity->motionController != nullptr &&
                        FamilyAMotionController::TurnToPoint(entity->motionController, point, angle);
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(turned));
}

uint64_t* QueryStateA(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    return ScriptArgReader::Answer(
        &reader, out, ScriptResult::Bool(entity != nullptr && FamilyAEntity::IsInStateA(entity)));
}

uint64_t* QueryStateB(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    return ScriptArgReader::Answer(
        &reader, out, ScriptResult::Bool(entity != nullptr && FamilyAEntity::IsInStateB(entity)));
}

// Reads a plain handle and does no cast to the family's type, so the registry is given any valid
// handle whatever kind of entity it names. An invalid one is ignored without an error from this
// function.
uint64_t* RemoveFromGroups(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    EntityHandle handle;
    ScriptArgReader::ReadEntityHandle(&reader, &handle, ScriptArgOptional, ScriptArgAdvance);
    if (handle.IsValid()) FamilyAGroupRegistry::RemoveHandle(handle);
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* SetFollowTarget(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    FamilyAEntity* entity = ReadFamilyA(&reader);
    const uint64_t a = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t b = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const uint64_t c = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    // Followers come with the follower controller; an entity without one takes no target.
    (void)a, (void)b, (void)c;
    (void)entity;
    return ScriptArgReader::Answer(&reader, out, 0);
}

uint64_t* AddToGroup(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    EntityHandle handle;
    ScriptArgReader::ReadEntityHandle(&reader, &handle, ScriptArgOptional, ScriptArgAdvance);
    const uint64_t key = ScriptArgReader::ReadHash(&reader, ScriptArgAdvance);
    const bool notify = ScriptArgReader::ReadBool(&reader, ScriptArgAdvance);
    // Needs a valid handle and a non-zero key. As in RemoveFromGroups, the handle is not narrowed
    // to the family's type first.
    if (handle.IsValid() && key != 0)
        FamilyAGroupRegistry::AddByKey(FamilyAGroupRegistry::Get(), handle, key, notify);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// Registration in table order.
const ScriptNativeRegistration kQueueValueCommand(0x70903618171d7342, &QueueValueCommand);
// Objects at namespace scope in one source file are initialised in the order they are defined, so
// moving one of these lines changes the order in which the registrations are constructed.
const ScriptNativeRegistration kClearCommandQueue(0x32da7092ccf9ea72, &ClearCommandQueue);
const ScriptNativeRegistration kAlignMotion(0xe4f826c267436d9a, &AlignMotion);
// The qualified name is the id constant, the unqualified one this registration object.
// RaiseSwitchA uses the same constant as its override key, so the id scripts call and the key of
// the request stay equal.
const ScriptNativeRegistration kRaiseSwitchA(FamilyANatives::kRaiseSwitchA, &RaiseSwitchA);
const ScriptNativeRegistration kSetHoldFlag(0xa9d67ce6310cf2e5, &SetHoldFlag);
const ScriptNativeRegistration kSetKeyedResource(0x7f1c648607cfba85, &SetKeyedResource);
const ScriptNativeRegistration kQueryEntityTest(0x936f86440d8b105f, &QueryEntityTest);
const ScriptNativeRegistration kFindNearestPeer(0x6b31ace5cc1154df, &FindNearestPeer);
const ScriptNativeRegistration kFindPeersNear(0x7104437b9abaae95, &FindPeersNear);
const ScriptNativeRegistration kSetMotionMode(0xff5843852b34a01d, &SetMotionMode);
const ScriptNativeRegistration kGetLinkedEntity(0x986275953b6975f3, &GetLinkedEntity);
const ScriptNativeRegistration kGetMotionModeId(0xfda96582675ae894, &GetMotionModeId);
const ScriptNativeRegistration kQueueHaltCommand(0xd80dc4c05d01069e, &QueueHaltCommand);
const ScriptNativeRegistration kGetHeldFlag(0x336d27c4133947be, &GetHeldFlag);
const ScriptNativeRegistration kQueueKeyedObjectCommand(0x112eb79e6c6401b0, &QueueKeyedObjectCommand);
const ScriptNativeRegistration kQueueRelativeCommand(0x8c4b782996966cd7, &QueueRelativeCommand);
const ScriptNativeRegistration kQueuePointCommand(0xa0aad27e59cb4173, &QueuePointCommand);
const ScriptNativeRegistration kQueueWorldObjectCommand(0x894b5a746adffe44, &QueueWorldObjectCommand);
// As with switch A, the id comes from the shared constant and not a literal, because the native's
// body uses it as the override key too.
const ScriptNativeRegistration kRaiseSwitchB(FamilyANatives::kRaiseSwitchB, &RaiseSwitchB);
const ScriptNativeRegistration kQueryNoPendingMove(0xcd0a5fc9f72986c7, &QueryNoPendingMove);
const ScriptNativeRegistration kSetPlayerWatch(0x3679bc2d53b3b4dd, &SetPlayerWatch);
const ScriptNativeRegistration kSetAnimationSwitch(0xadd1eb76f16239a3, &SetAnimationSwitch);
const ScriptNativeRegistration kSetMotionProfile(0xf9d10a08e573dcd3, &SetMotionProfile);
const ScriptNativeRegistration kSetAutoFlag(0x9f00649af7b1e3b0, &SetAutoFlag);
const ScriptNativeRegistration kSetEntityScalar(0x29c858640ff6881f, &SetEntityScalar);
const ScriptNativeRegistration kSetPoseScalar(0xa78486d2e14ab9c7, &SetPoseScalar);
const ScriptNativeRegistration kSetEntityKey(0x69d1d601f7eeed7a, &SetEntityKey);
const ScriptNativeRegistration kSetMotionScalar(0xfe02a2e481a26d3a, &SetMotionScalar);
const ScriptNativeRegistration kQueueNodeValueCommand(0x53d208a437de542c, &QueueNodeValueCommand);
const ScriptNativeRegistration kQueueNodeCommandB(0x7c990612487d8d1d, &QueueNodeCommandB);
const ScriptNativeRegistration kQueueNodeCommandA(0x53f0052cb592264d, &QueueNodeCommandA);
const ScriptNativeRegistration kTestMotionTarget(0x905959798d2c672b, &TestMotionTarget);
const ScriptNativeRegistration kQueryStateA(0xad442f4a21ac39ba, &QueryStateA);
const ScriptNativeRegistration kQueryStateB(0xa92c615e2da4ff2b, &QueryStateB);
const ScriptNativeRegistration kRemoveFromGroups(0xc404d23ccba36b9c, &RemoveFromGroups);
const ScriptNativeRegistration kSetFollowTarget(0xe32d9c4098e39695, &SetFollowTarget);
const ScriptNativeRegistration kAddToGroup(0xaf21f7e57dc2c888, &AddToGroup);

// Ascending squared distance.
int32_t CompareDistanceRecords(const FamilyANatives::PeerRecord* a, const FamilyANatives::PeerRecord* b) {
    // Comparing the first element is enough, since BuildPeerArray writes the same squared distance
    // into all four. The result is -1, 0 or 1, and the sort below uses just the negative case.
    if (a->distanceSquared[0] < b->distanceSquared[0]) return -1;
    return a->distanceSquared[0] > b->distanceSquared[0] ? 1 : 0;
}

}  // namespace

namespace FamilyANatives {

// Turns the second group of a gather list into a script array of keys, nearest to the position
// first. It measures each entry into a temporary buffer, sorts that, and appends the keys to a new
// array. A result of 0 covers an empty group, a failed allocation and an array that could not be
// made or handed over.
uint64_t BuildPeerArray(ScriptArgReader* reader, const FamilyAGatherList* list, const Vec4& position) {
    // Limits the second group to the room the first one leaves within the capacity, so the loop
    // cannot run past it. If the capacity were 100, with countA at 90 and countB at 20, just 10
    // entries would be used.
    const int32_t count = std::min(list->countB, FamilyAGatherList::kCapacity - list->countA);
    if (count <= 0) return 0;
    auto* records = static_cast<PeerRecord*>(MemAlloc(sizeof(PeerRecord) * static_cast<size_t>(count)));
    if (records == nullptr) return 0;
    const FamilyAGatherEntry* entries = FamilyAGatherList::SecondGroup(list);
    for (int32_t i = 0; i < count; ++i) {
        const Vec4 d = entries[i].position - position;
        // Squared distance sorts the same way as distance, so no square root is taken. An offset
        // of (3, 4, 0) gives 25; the w component plays no part.
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        records[i] = PeerRecord{{squared, squared, squared, squared}, entries[i].key};
    }
    if (count > 1)
        std::stable_sort(records, records + count, [](const PeerRecord& a, const PeerRecord& b) {
            // Because the sort is stable, entries at equal distance keep the order in which they
            // were gathered, and the same list gives the same array each time.
            return CompareDistanceRecords(&a, &b) < 0;
        });
    uint64_t result = 0;
    ScriptArray* array = ScriptArray::Create(count, 1, 0, 0);
    // The array is filled only once the reader has accepted it as the result. If creation or
    // SetResult fails, result stays 0 and control still reaches the release below.
    if (array != nullptr && ScriptArgReader::SetResult(reader, array)) {
        for (int32_t i = 0; i < count; ++i) ScriptArray::Append(array, records[i].key);
        result = ScriptArray::Handle(array);
    }
    // Each path after the successful allocation passes through here, so a new early return above
    // would leak the buffer. The size must match the one given to MemAlloc, which is why count is
    // not changed in between.
    MemFree(records, sizeof(PeerRecord) * static_cast<size_t>(count));
    return result;
}

}  // namespace FamilyANatives
