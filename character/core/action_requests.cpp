// The character's request setters: each starts a new command in the control record, which
// the character's own update carries out, and registers a script that waits on it.

#include <atomic>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "components/character_component0.h"
#include "components/entity_action_component.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/entity_now.h"

namespace {

// Bits of the command's flag byte.
constexpr uint8_t kScriptWaits = 0x01;
constexpr uint8_t kWaitRecorded = 0x02;
// Kinds of the commands.
constexpr int32_t kMoveTo = 2;
constexpr int32_t kMoveWithData = 3;
constexpr int32_t kRoute = 5;
constexpr int32_t kEntityAction = 6;
constexpr int32_t kMoveToObject = 7;
constexpr int32_t kFollow = 8;
constexpr int32_t kSlotMove = 9;
constexpr int32_t kMove = 10;
constexpr int32_t kPath = 11;
constexpr int32_t kTurn = 12;
constexpr int32_t kHalt = 14;
// The aim controller's slot.
constexpr int32_t kAimControllerSlot = 6;
constexpr Vec4 kDefaultFacing{0.0f, 1.0f, 0.0f, 0.0f};

std::atomic<uint64_t> g_nextRequestKey{1};

ActionRequestCommand& CommandOf(Character* character) {
    return character->control.command;
}

void StoreTarget(Character* character, const ProjectedPoint& target) {
    character->control.point = target.position;
    character->control.secondPoint = target.surface;
}

// Set when the animation alignment is on and the character's spawn part asks for it.
uint8_t AlignmentOf(const Character* character) {
    return g_animationAlignment != 0 && (character->spawnBytes[0] & 0x02) != 0 ? 1 : 0;
}

float SignOf(float value) {
    if (value > 0.0f) return 1.0f;
    if (value < 0.0f) return -1.0f;
    return 0.0f;
}

// The path's unit direction at a distance along it (the default facing when it has none).
Vec4 PathDirectionAt(const NavPath* path, float distance, Vec4* outPosition) {
    const uint32_t count = path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
    *outPosition = count > 0 ? path->points[0] : Vec4{};
    float along = 0.0f;
    const uint32_t segments = count < 2 ? 0 : (NavPath::IsClosed(path) ? count : count - 1);
    for (uint32_t i = 0; i < segments; ++i) {
        const Vec4& a = path->points[i];
        const Vec4 ab = path->points[(i + 1) % count] - a;
        const float length = Distance3(a, path->points[(i + 1) % count]);
        if (length <= 0.0f) continue;
        if (along + length >= distance || i + 1 == segments) {
            float t = (distance - along) / length;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            *outPosition = a + ab * t;
            return Vec4{ab.x / length, ab.y / length, ab.z / length, 0.0f};
        }
        along += length;
    }
    return kDefaultFacing;
}

}  // namespace

uint8_t g_animationAlignment = 0;

void Character::BeginActionRequest(Character* character, int32_t kind, uint64_t threadId,
                                   int32_t programIndex, bool wait) {
    CharacterControlRecord& control = character->control;
    ActionRequestCommand& command = control.command;
    if ((control.flagBits & (kScriptWaits | kWaitRecorded)) != 0)
        ScriptWaitLink::Release(&character->requestWait);
    control.flagBits &= static_cast<uint8_t>(~(kScriptWaits | kWaitRecorded));
    // The default module carries the new command out as a posted request of its kind.
    PostActionRequest(character, kind, nullptr, false);
    command.counters[0] = 0;
    command.counters[1] = 0;
    command.start = NowOf(character);
    control.mode = kind;
    control.pending = 1;
    command.key = g_nextRequestKey.fetch_add(1, std::memory_order_relaxed);
    command.requestFloats[0] = -1.0f;
    command.requestFloats[1] = -1.0f;
    if (!wait || threadId == 0) return;
    ScriptWaitLink::Register(&character->requestWait, character->GetHandle(), threadId,
                             static_cast<uint16_t>(programIndex));
    control.flagBits |= kScriptWaits;
}

void Character::ReportActionRequestDone(Character* character) {
    character->control.pending = 0;
    character->control.flagBits &= static_cast<uint8_t>(~(kScriptWaits | kWaitRecorded));
    ScriptWaitLink::Release(&character->requestWait);
}

void Character::IssueMoveRequest(Character* character, const ProjectedPoint& target,
                                 const ProjectedPoint& destination, int32_t speedClass, int32_t value,
                                 int32_t index, uint64_t threadId, int32_t programIndex, bool wait) {
    BeginActionRequest(character, kMove, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    StoreTarget(character, target);
    command.destination[0] = destination.position;
    command.destination[1] = destination.surface;
    command.startDistance = 0.0f;
    command.endDistance = 0.0f;
    command.speedClass = speedClass;
    command.countWord = 1;
    command.nodeWord = -1;
    command.speedFactor = 3.0f;
    command.limit = -1.0f;
    command.value = value;
    command.enumIndex = index;
    command.byIndex = 0;
}

void Character::IssueMoveRequestByIndex(Character* character, uint16_t routeIndex,
                                        const ProjectedPoint& destination, int32_t speedClass, int32_t value,
                                        int32_t index, uint64_t threadId, int32_t programIndex, bool wait) {
    IssueMoveRequest(character, ProjectedPoint{}, destination, speedClass, value, index, threadId,
                     programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    command.routeIndex = routeIndex;
    command.byIndex = 1;
}

void Character::IssueFollowRequest(Character* character, const ProjectedPoint& position, int32_t value,
                                   const ActionRequestOptions& options, uint64_t followDefault, bool flag,
                                   uint64_t threadId, int32_t programIndex, bool wait) {
    BeginActionRequest(character, kFollow, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    StoreTarget(character, position);
    command.value = value;
    command.options = options;
    command.flag = flag ? 1 : 0;
    // The engine's follow setting takes only a non-zero default; the natives pass none.
    if (followDefault != 0) command.dataKey = followDefault;
}

bool Character::IssueEntityActionRequest(Character* character, uint64_t threadId, int32_t programIndex,
                                         const ActionRequestRecord* record) {
    // Without the component nobody could carry the request out: nothing is started.
    if (character->entityActionComponent == nullptr) return false;
    BeginActionRequest(character, kEntityAction, threadId, programIndex, false);
    ActionRequestCommand& command = CommandOf(character);
    command.target = record->handle;
    command.entityKind = static_cast<uint64_t>(static_cast<uint32_t>(record->kind));
    return character->entityActionComponent->TakeRequest(record);
}

void Character::IssueHaltRequest(Character* character, uint64_t threadId, int32_t programIndex, bool wait) {
    BeginActionRequest(character, kHalt, threadId, programIndex, wait);
}

void Character::IssuePathRequest(Character* character, const NavPath* path, float start, float end,
                                 float speed, const ActionRequestOptions& options, bool flagA,
                                 uint64_t threadId, int32_t programIndex, bool wait) {
    BeginActionRequest(character, kPath, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    command.pathNode = path;
    command.startDistance = start;
    command.endDistance = end;
    command.speed = speed;
    command.options = options;
    command.byteA = flagA ? 1 : 0;
    const Vec4 direction = PathDirectionAt(path, start, &command.pathPosition);
    command.travelDirection = direction * SignOf(speed);
}

void Character::IssueTurnRequest(Character* character, const Vec4& direction,
                                 const ActionRequestOptions& options, bool flag, uint64_t threadId,
                                 int32_t programIndex) {
    BeginActionRequest(character, kTurn, threadId, programIndex, false);
    ActionRequestCommand& command = CommandOf(character);
    command.facing = direction;
    command.options = options;
    command.flag = flag ? 1 : 0;
}

void Character::IssueMoveWithDataRequest(Character* character, const ProjectedPoint& target,
                                         const ActionRequestOptions& options, int32_t speedClass, bool flag,
                                         uint64_t dataKey, const Transform& transform, uint64_t threadId,
                                         int32_t programIndex, bool wait) {
    BeginActionRequest(character, kMoveWithData, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    StoreTarget(character, target);
    command.facing = kDefaultFacing;
    command.options = options;
    command.flag = flag ? 1 : 0;
    command.dataKey = dataKey;
    command.speedClass = speedClass;
    Transform::Assign(&command.objectTransform, &transform);
    command.alignment = AlignmentOf(character);
}

void Character::IssueMoveToRequest(Character* character, const ProjectedPoint& target, const Vec4& facing,
                                   const ActionRequestOptions& options, int32_t speedClass, bool flag,
                                   uint8_t byteA, uint8_t byteB, uint64_t threadId, int32_t programIndex,
                                   bool wait) {
    BeginActionRequest(character, kMoveTo, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    StoreTarget(character, target);
    command.facing = facing;
    command.options = options;
    command.speedClass = speedClass;
    command.flag = flag ? 1 : 0;
    command.byteA = byteA;
    command.byteB = byteB;
    command.alignment = AlignmentOf(character);
}

void Character::IssueMoveToObjectRequest(Character* character, const ProjectedPoint& target,
                                         const Vec4& facing, const Transform* transform, uint8_t objectFlag,
                                         uint64_t dataKey, const EntityHandle* targetHandle,
                                         const ActionRequestOptions& options, bool flag, uint8_t byteA,
                                         uint64_t threadId, int32_t programIndex, bool wait) {
    BeginActionRequest(character, kMoveToObject, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    StoreTarget(character, target);
    command.facing = facing;
    command.options = options;
    command.flag = flag ? 1 : 0;
    command.dataKey = dataKey;
    command.target = targetHandle != nullptr ? *targetHandle : EntityHandle{};
    command.byteA = byteA;
    if (transform != nullptr) {
        Transform::Assign(&command.objectTransform, transform);
        command.hasObjectTransform[0] = 1;
        command.hasObjectTransform[1] = 1;
    } else {
        command.hasObjectTransform[0] = 0;
        command.hasObjectTransform[1] = objectFlag;
    }
    command.alignment = AlignmentOf(character);
}

void Character::IssueRouteRequest(Character* character, uint64_t routeKey,
                                  const ActionRequestOptions& options, int32_t speedClass, bool flag,
                                  uint8_t byteA, uint8_t byteB, uint64_t threadId, int32_t programIndex,
                                  bool wait) {
    BeginActionRequest(character, kRoute, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    command.routeKey = routeKey;
    command.options = options;
    command.flag = flag ? 1 : 0;
    command.byteA = byteA;
    command.byteB = byteB;
    command.speedClass = speedClass;
    command.alignment = AlignmentOf(character);
}

void Character::IssueSlotMoveRequest(Character* character, uint16_t slotIndex,
                                     const ActionRequestOptions& options, const Vec4& direction, bool flagA,
                                     bool flagB, bool flagC, uint64_t threadId, int32_t programIndex,
                                     bool wait) {
    BeginActionRequest(character, kSlotMove, threadId, programIndex, wait);
    ActionRequestCommand& command = CommandOf(character);
    command.slotIndex = slotIndex;
    command.options = options;
    command.byteA = flagA ? 1 : 0;
    command.byteB = flagB ? 1 : 0;
    command.byteC = flagC ? 1 : 0;
    command.facing = direction;
    command.alignment = AlignmentOf(character);
}

void Character::SetAimAtEntity(Character* character, const EntityHandle* handle, int32_t a, int32_t b,
                               int32_t c, uint64_t data) {
    ActionRequestAim& aim = CommandOf(character).aim;
    aim = ActionRequestAim{};
    aim.active = 1;
    aim.a = a;
    aim.b = b;
    aim.c = c;
    aim.handle = handle != nullptr ? *handle : EntityHandle{};
    aim.data = data;
}

void Character::SetAimAtTransform(Character* character, const Transform& transform, int32_t a, int32_t b,
                                  int32_t c) {
    ActionRequestAim& aim = CommandOf(character).aim;
    aim = ActionRequestAim{};
    aim.active = 1;
    aim.a = a;
    aim.b = b;
    aim.c = c;
    Transform::Assign(&aim.transform, &transform);
    aim.hasTransform = 1;
}

void Character::ClearAimRequest(Character* character) {
    CommandOf(character).aim = ActionRequestAim{};
}

void Character::EndAimHold(Character* character) {
    CommandOf(character).aim.flagB = 0;
    ResetControllerSlot(character, kAimControllerSlot);
}

namespace {

CharacterComponent0* MovementOf(Character* character) {
    return dynamic_cast<CharacterComponent0*>(Character::GetComponentOfOwner(character, 0));
}

}  // namespace

// The movement component stops the character where it stands; a character without one has
// nothing that moves it.
void Character::HaltMotion(Character* character, float /*tolerance*/, std::source_location /*loc*/) {
    if (CharacterComponent0* movement = MovementOf(character)) CharacterComponent0::Stop(movement, true);
}

// Stops, then turns on the spot to the direction, within the tolerance.
void Character::HaltAndFace(Character* character, const Vec4& direction, float tolerance,
                            std::source_location loc) {
    CharacterComponent0* movement = MovementOf(character);
    if (movement == nullptr) return;
    HaltMotion(character, tolerance, loc);
    TurnSpec turn;
    Quat::FromDirection(&turn.facing, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    turn.radius = tolerance;
    CharacterComponent0::SubmitTurn(movement, turn);
}
