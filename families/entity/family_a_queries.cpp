/*
 * Answers questions about one entity and updates the small states behind them: its command ring,
 * its three target slots, its look point and a damped spring point. Slots are searched from the
 * highest index down, and the look point falls back to one worked out from the entity's pose or
 * its model's eye transform when no slot is active. The spring point carries state from call to
 * call, so ApplyRelocation has to move that state whenever the entity is relocated.
 */
#include <algorithm>
#include <cmath>

#include "engine/actors/parameter_set.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/route_follower.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"

namespace {

constexpr int32_t kSlotCount = 3;
// Slot indices past the last slot mean the middle one, as scripts address it.
constexpr int32_t kOverflowSlot = 1;
// How far above its position the entity looks from, along its up axis, lane by lane.
constexpr Vec4 kLookHeight = {0.0f, 1.6f, 0.0f, 0.0f};
// The settling spring: the direction's follow rate, the spring's rates and its travel limit.
constexpr Vec4 kDirectionRate = {4.0f, 4.0f, 4.0f, 0.0f};
constexpr Vec4 kSpringRate = {8.0f, 8.0f, 8.0f, 0.0f};
constexpr float kSpringRateScalar = 8.0f;
constexpr float kSpringLimit = 0.5f;
// The named transform of the entity's model that its eyes sit at, when it has one.
constexpr uint64_t kEyeParameter = 0x01e9c0abd3ba3e3e;

Vec4 Lanes(const Vec4& a, const Vec4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

// Shared by Clear and ResetTargetSlot, which both call Stop afterwards. The slot's point and
// weight are not touched here.
void EmptySlot(FamilyATargetSlot* slot) {
    slot->target.Clear();
    slot->mode = FamilyATargetSlot::kDefaultMode;
    slot->index = -1;
    slot->active = 0;
    slot->callback = nullptr;
    slot->userData = 0;
}

}  // namespace

void FamilyATargetSlot::Clear(FamilyATargetSlot* slot, WorldEntity* owner) {
    EmptySlot(slot);
    slot->Stop(owner, 0, 0);
}

// Takes the oldest command from the ring. A head that is not live gives false and stays queued.
// The command is copied out before the head moves on; with capacity 8, head 7 is followed by 0.
bool FamilyAEntity::PopCommand(FamilyAEntity* entity, FamilyACommand* out) {
    FamilyACommandQueue& queue = entity->commandQueue;
    if (queue.count <= 0 || queue.head < 0) return false;
    const FamilyACommand& head = queue.items[FamilyAMath::Wrap(queue.head, queue.capacity)];
    if (!IsCommandLive(entity, head)) return false;
    *out = head;
    queue.count -= 1;
    queue.head = queue.head + 1 >= queue.capacity ? 0 : queue.head + 1;
    return true;
}

// Walks the ring from the newest command to the oldest and stops at the first of the two node
// kinds. If the route follower supplies the node instead, outCommand stays null, which tells the
// caller where the node came from. A command found here points into the queue, so it holds only
// until that entry is overwritten.
const RouteNode* FamilyAEntity::GetNewestMoveNode(const FamilyAEntity* entity, bool useDefault,
                                                  const FamilyACommand** outCommand) {
    if (outCommand != nullptr) *outCommand = nullptr;
    const FamilyACommandQueue& queue = entity->commandQueue;
    // The tail is one past the newest entry. With capacity 8, tail 2 and count 3 the walk visits
    // 1, 0 and -1, which Wrap has to turn into 7.
    const int32_t newest = queue.tail == 0 ? queue.capacity - 1 : queue.tail - 1;
    for (int32_t i = 0; i < queue.count; ++i) {
        const FamilyACommand& command = queue.items[FamilyAMath::Wrap(newest - i, queue.capacity)];
        if (command.kind != FamilyACommand::kNodeA && command.kind != FamilyACommand::kNodeB) continue;
        if (outCommand != nullptr) *outCommand = &command;
        return NavGraph::ResolveNodeRef(NavGraph::Global(), command.node);
    }
    if (!useDefault || entity->routeFollower == nullptr) return nullptr;
    return RouteFollower::CurrentNode(entity->routeFollower);
}

// A negative index is ignored, while 3 or more lands on slot 1.
void FamilyAEntity::ResetTargetSlot(FamilyAEntity* entity, int32_t index, int32_t a, int32_t b) {
    if (index < 0) return;
    FamilyATargetSlot* slot = &entity->targetSlots[index >= kSlotCount ? kOverflowSlot : index];
    EmptySlot(slot);
    slot->Stop(entity, a, b);
}

// The highest active index wins; 3, one past the last slot, means none is active.
int32_t FamilyAEntity::GetActiveTargetSlot(const FamilyAEntity* entity) {
    for (int32_t index = kSlotCount - 1; index >= 0; --index)
        if (entity->targetSlots[index].IsActive()) return index;
    return kSlotCount;
}

// Inactive slots count too, and the result is at least 0.
float FamilyAEntity::GetMaxSlotWeight(const FamilyAEntity* entity) {
    float best = 0.0f;
    for (const FamilyATargetSlot& slot : entity->targetSlots) best = std::max(best, slot.weight);
    return best;
}

Vec4* FamilyAEntity::GetLookPoint(const FamilyAEntity* entity, Vec4* out) {
    const int32_t active = GetActiveTargetSlot(entity);
    if (active < kSlotCount) {
        *out = entity->targetSlots[active].point;
        return out;
    }
    // The default point is in world space, so it is made relative to the entity: first the offset
    // from its position, then the inverse rotation.
    Vec4 world;
    GetDefaultLookPoint(entity, &world);
    *out = Transform::InverseRotate(&entity->transform, world - entity->transform.position);
    return out;
}

Vec4* FamilyAEntity::GetDefaultLookPoint(const FamilyAEntity* entity, Vec4* out) {
    Quat rotation = entity->transform.rotation;
    const Vec4 up = FamilyAMath::Rotate(rotation, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    // The product is taken lane by lane, so only the y lane survives: an up axis of (0.6, 0.8, 0)
    // raises the eye by 1.28 and shifts it nowhere sideways.
    Vec4 eye = entity->transform.position + Lanes(up, kLookHeight);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 named[2];
    // Both lookups must succeed before the eye transform replaces position and rotation together;
    // otherwise the pose computed above stands.
    if (ParameterSet::TryGet(entity->secondParameterSet, kEyeParameter, &index) &&
        ParameterSet::GetVector(entity->secondParameterSet, index, named)) {
        eye = named[0];
        rotation = Quat{named[1].x, named[1].y, named[1].z, named[1].w};
    }
    *out = eye + FamilyAMath::FacingAxis(rotation);
    return out;
}

// Points take the whole transform, directions only its turning part. If springPoint stayed behind,
// the next UpdateSpringPoint would read the relocation distance as a stretched spring.
void FamilyAEntity::ApplyRelocation(FamilyAEntity* entity, const Matrix4& transform) {
    entity->anchorDirection = Matrix4::TransformDirection(transform, entity->anchorDirection);
    entity->anchorPoint = Matrix4::TransformPoint(transform, entity->anchorPoint);
    entity->trailPoint = Matrix4::TransformPoint(transform, entity->trailPoint);
    entity->springPoint = Matrix4::TransformPoint(transform, entity->springPoint);
    entity->filteredDirection = Matrix4::TransformDirection(transform, entity->filteredDirection);
    entity->springVelocity = Vec4{};
    for (FamilyATargetSlot& slot : entity->targetSlots)
        slot.point = Matrix4::TransformPoint(transform, slot.point);
}

// Advances the spring by one frame and returns the new point, which lies on the line through the
// anchor along filteredDirection.
Vec4* FamilyAEntity::UpdateSpringPoint(FamilyAEntity* entity, Vec4* out, const Vec4& anchor,
                                       const Vec4& directionTarget) {
    float dt = GetFrameDeltaTime();
    entity->filteredDirection =
        entity->filteredDirection + Lanes(directionTarget - entity->filteredDirection, kDirectionRate) * dt;
    dt = GetFrameDeltaTime();
    // The closed form of a critically damped spring with rate 8, which stays stable on long
    // frames. From rest at d = 0.4 with dt = 0.125, t is 0.4 and e about 0.368, so the offset
    // becomes 0.8 * 0.368, about 0.29.
    const Vec4 d = entity->springPoint - anchor;
    const Vec4 v = entity->springVelocity;
    const float e = std::exp(-dt * kSpringRateScalar);
    const Vec4 t = (Lanes(d, kSpringRate) + v) * dt;
    entity->springVelocity = (v - Lanes(t, kSpringRate)) * e;
    const Vec4 s = (t + d) * e + anchor;
    // Keeps just the part of the offset along the filtered direction. At the limit the velocity is
    // dropped, so the spring does not go on pushing outwards.
    float a = Dot3(s - anchor, entity->filteredDirection);
    if (std::fabs(a) > kSpringLimit) {
        a = std::clamp(a, -kSpringLimit, kSpringLimit);
        entity->springVelocity = Vec4{};
    }
    entity->springPoint = anchor + entity->filteredDirection * a;
    *out = entity->springPoint;
    return out;
}

Vec4* FamilyAEntity::GetDownDirection(const FamilyAEntity* entity, Vec4* out) {
    *out = FamilyAMath::Rotate(entity->transform.rotation, Vec4{0.0f, -1.0f, 0.0f, 0.0f});
    return out;
}
