/*
 * Supplies the game-side functions that script bindings call once their arguments are converted.
 * Functions about a character narrow the entity with CastToCharacter and give a neutral answer, or
 * do nothing, when it is none. From the character they reach its task controller, motion state,
 * held item or point record, looked up again on every call, so nothing is cached between calls.
 * The entity lookup and the point search go to shared managers instead.
 */
#include "script/natives/bound_function.h"

#include <new>
#include <source_location>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "engine/actors/carrier_object.h"
#include "engine/actors/held_item.h"
#include "engine/actors/motion_state.h"
#include "engine/memory/memory.h"
#include "engine/points/point_table.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"
#include "script/character_reads.h"
#include "tasks/task_controller.h"
#include "world/world_entity_manager.h"

namespace {

// Live, registered entities whatever their distance management.
constexpr uint32_t kKeyLookupFilter = 7;

constexpr uint64_t kDefinitionTask = 0x914825c9ce138ee2;
constexpr uint64_t kSecondaryDefinitionTask = 0x841ad8e1f044dd57;
constexpr uint64_t kDataKeyTask = 0x102e794c13240795;
constexpr int32_t kRequestMode = 1;
// The one is widened before the shift so that the mask has the same 64-bit width as the result of
// the test against flagWord.
constexpr uint64_t kOwnItemFlag = uint64_t{1} << 30;
constexpr float kPointSearchRadius = 2.0f;
constexpr Vec4 kPointSearchDirection = {0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr HeapTag kResultTag = {18, 0};
constexpr size_t kResultAlignment = 16;
// 0x0c is 4 + 8, and the test is for a non-zero result, so either bit is enough: flags 0x08 pass,
// flags 0x03 do not.
constexpr uint8_t kActiveModeFlags = 0x0c;

TaskController* ControllerOf(WorldEntity* entity) {
    const Character* character = CastToCharacter(entity);
    return TaskControllerOf(character);
}

const MotionState* MotionStateOf(const Character* character) {
    return CharacterComponentTable::GetMotionState(ComponentTableOf(character));
}

// The source location is a parameter because current() names the place where it is written:
// evaluated in the public wrappers, it tells the three requests apart, which it could not do if
// evaluated here.
void RequestWithValue(WorldEntity* entity, uint64_t type, uint64_t value, std::source_location loc) {
    TaskController* controller = ControllerOf(entity);
    if (controller == nullptr) return;
    const TypedValue record = TypedValue::MakeKey(value, ValueTag::Key);
    TaskController::RequestWithValue(controller, kRequestMode, type, &record, loc);
}

}  // namespace

namespace BoundFunctions {

// Both outcomes write the slot, so a caller never reads a stale value, but out itself must be
// valid.
void GetTaskControllerValue(uint64_t* out, WorldEntity* entity) {
    const TaskController* controller = ControllerOf(entity);
    *out = controller != nullptr ? controller->currentValue : 0;
}

void RequestTask9148(WorldEntity* entity) {
    TaskController* controller = ControllerOf(entity);
    if (controller != nullptr) TaskController::Request(controller, kRequestMode, kDefinitionTask);
}

void RequestTask9148WithValue(WorldEntity* entity, uint64_t value) {
    RequestWithValue(entity, kDefinitionTask, value, std::source_location::current());
}

void RequestTask841AWithValue(WorldEntity* entity, uint64_t value) {
    RequestWithValue(entity, kSecondaryDefinitionTask, value, std::source_location::current());
}

void RequestTask102EWithValue(WorldEntity* entity, uint64_t value) {
    RequestWithValue(entity, kDataKeyTask, value, std::source_location::current());
}

uint16_t FindNearestPointIndex(const Transform* transform, int32_t kind) {
    if (transform == nullptr) return kNoPoint;
    Transform world;
    Transform::GetWorld(transform, &world);
    const PointSearchOrigin origin{world.position, kPointSearchDirection};
    return PointTable::FindNearest(GetPointTable(), kind, origin, kPointSearchRadius, 0);
}

// The result is either b's own pointer or a newly allocated block, so a caller cannot assume that
// it received a fresh object. A missing a or target gives b back untouched, and a null b comes
// back as null.
const Transform* AimTransformAtUseTarget(WorldEntity* entity, const Transform* a, const Transform* b,
                                         float blend) {
    const Character* character = CastToCharacter(entity);
    const WorldEntity* target = character != nullptr ? UseTargetOf(character) : nullptr;
    if (target == nullptr || a == nullptr || b == nullptr) return b;
    void* block = MemAllocTaggedAligned(sizeof(Transform), &kResultTag, kResultAlignment);
    if (block == nullptr) return nullptr;
    Transform from;
    Transform::GetWorld(b, &from);
    // The block is raw memory, so a Transform is constructed in it before the copy from a.
    // Position and rotation are then replaced, and whatever else a carries stays.
    Transform* out = new (block) Transform;
    Transform::CopyConstruct(out, a);
    out->position = from.position;
    Quat facing;
    // The direction runs from b's world position to the target: from (1, 0, 0) to (1, 0, 4) it is
    // (0, 0, 4). The slerp below then leaves a's rotation at blend 0 and reaches the facing at
    // blend 1.
    Quat::FromDirection(&facing, target->transform.position - from.position, kUp, Quat::kLookAlong);
    out->rotation = Quat::Slerp(a->rotation, facing, blend);
    return out;
}

bool HoldsOwnFlaggedItem(WorldEntity* entity) {
    const Character* character = CastToCharacter(entity);
    if (character == nullptr) return false;
    const auto* item = static_cast<const HeldItem*>(EntityOf(character)->GetHeldItem());
    // The order matters: the item is checked before its owner is asked for, and the definition
    // before its flags are read below.
    if (item == nullptr || HeldItem::GetOwner(item) != EntityOf(character) || item->definition == nullptr)
        return false;
    return (item->definition->flagWord & kOwnItemFlag) != 0;
}

void ClearInt(int32_t* out) {
    *out = 0;
}

void GetPointUseRecord(const void** out, WorldEntity* entity) {
    const Character* character = CastToCharacter(entity);
    if (character == nullptr) {
        *out = nullptr;
        return;
    }
    PointUseRecordOf(character, out);
}

bool TestCharacterComponentA(WorldEntity* entity) {
    const Character* character = CastToCharacter(entity);
    if (character == nullptr) return false;
    const MotionState* state = MotionStateOf(character);
    return state != nullptr && MotionState::TestA(state);
}

bool TestCharacterComponentB(WorldEntity* entity) {
    // A character is decided here for good: without a motion state it answers false and does not
    // go on to the carrier test.
    if (const Character* character = CastToCharacter(entity)) {
        const MotionState* state = MotionStateOf(character);
        return state != nullptr && MotionState::TestB(state, 0);
    }
    const CarrierObject* carrier = Entity::GetCarrierObject(entity);
    // HasMode comes first because the mode record is dereferenced without a null check of its own.
    if (carrier == nullptr || !carrier->HasMode()) return false;
    return (CarrierObject::GetModeRecord(carrier)->flags & kActiveModeFlags) != 0;
}

uint64_t FindEntityByKey(uint64_t key) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    return reinterpret_cast<uintptr_t>(
        WorldEntityManager::FindEntityByNameHash(manager, key, kKeyLookupFilter));
}

}  // namespace BoundFunctions
