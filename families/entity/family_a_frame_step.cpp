// The family registry's per-entity step of a family-A entity: where it stands to the view, its
// render level, and whether this frame updates it (by a cadence of 1, 2, 3 or 5 frames), with
// sleep and wake on the frames the cadence skips and selects.

#include "engine/animation/playback_object.h"
#include "engine/core/services.h"
#include "engine/render/display_component.h"
#include "engine/render/frame.h"
#include "engine/render/render_object.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/physics_service.h"
#include "engine/world/engine_controller.h"
#include "engine/world/world.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/entity/family_a_run_counts.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kPhysicsServiceId = 17;
constexpr int64_t kVisibilityLag = 3;  // the render side reports visibility three frames late
// In the suspended mode a family component below this value keeps the entity updated.
constexpr float kSuspendedUpdateThreshold = 0.5f;
constexpr int32_t kSlowestCadence = 5;
// One tick is 2^-32 seconds, so a time step of 67108864 ticks becomes 0.015625 seconds.
constexpr float kTicksToSeconds = 1.0f / 4294967296.0f;

const RenderObjectTable* RenderObjectsOfPhysicsService() {
    const auto* service = ServiceLocator::GetAs<PhysicsService>(kPhysicsServiceId);
    return service != nullptr ? service->renderObjects : nullptr;
}

// The on-screen and in-view bits the render side wrote for the entity three frames ago; false
// when that frame's record is not kept.
bool ReadLaggedVisibility(const FamilyAEntity* entity, bool* onScreen, bool* inView) {
    const RenderObjectTable* table = RenderObjectsOfPhysicsService();
    const int64_t frame = GetFrameNumber();
    // Frames up to 3 have no record to look back to; frame 4 is the first that reads one, that of
    // frame 1.
    if (table == nullptr || entity->renderObject == nullptr || frame <= kVisibilityLag) return false;
    const int32_t index = RenderObjectTable::IndexOf(table, entity->renderObject);
    return RenderObjectTable::ReadVisibility(table, frame - kVisibilityLag, index, onScreen, inView);
}

void SetBit(uint8_t* flags, uint8_t bit, bool on) {
    *flags = static_cast<uint8_t>(on ? (*flags | bit) : (*flags & ~bit));
}

// Picks between the two awake modes for WakeUp: a single wake switch, an inventory, or a player
// with a nonzero state word is enough for mode 3, and otherwise it is 2.
bool WakesIntoFullUpdate(const FamilyAEntity* entity) {
    const FamilyADefinition* definition = entity->Definition();
    if (definition != nullptr &&
        (definition->wakeSwitchA != 0 || definition->wakeSwitchB != 0 || definition->wakeSwitchC != 0))
        return true;
    if (entity->inventory != nullptr) return true;
    return entity->player != nullptr && entity->player->stateWord != 0;
}

void FallAsleep(FamilyAEntity* entity) {
    entity->stateFlags |= FamilyAEntityBase::kAsleepFlag;
    // Without a render object the asleep flag is the whole change: there is nothing to carry the
    // sleeping callback, and the physics body is left as it was.
    if (entity->renderObject == nullptr) return;
    FamilyAEntityBase::SetUpdateMode(entity, FamilyAEntityBase::kUpdateModeSleeping);
    RenderObjectTable::RegisterSleeping(entity->renderObject, &FamilyAEntity::SyncSleepingRenderObject);
    if (entity->physicsBody != nullptr) PhysicsBody::Sleep(entity->physicsBody);
    // This is the baseline that SyncSleepingRenderObject compares with. Left out, the first
    // comparison would use a transform from an earlier sleep. The flag set after it makes the
    // first sync refresh the physics body even if nothing moved.
    Transform::GetWorld(&entity->transform, &entity->cachedTransform);
    entity->cachedTransformValid = 1;
}

void WakeUp(FamilyAEntity* entity) {
    entity->stateFlags &= ~FamilyAEntityBase::kAsleepFlag;
    FamilyAEntityBase::SetUpdateMode(entity, WakesIntoFullUpdate(entity) ? 3 : 2);
    if (entity->renderObject != nullptr) RenderObjectTable::UnregisterSleeping(entity->renderObject);
    if (entity->physicsBody != nullptr) PhysicsBody::Wake(entity->physicsBody);
}

// Compares exactly, without tolerance, so the smallest drift counts as a move. So does a rotation
// whose four components are all negated, although it turns the same way. The fourth lane of the
// position is ignored.
bool SameTransform(const Transform& a, const Transform& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.rotation.x == b.rotation.x && a.rotation.y == b.rotation.y && a.rotation.z == b.rotation.z &&
           a.rotation.w == b.rotation.w;
}

// The result is never 0, which the remainders in ShouldUpdateThisFrame depend on. With near 10 and
// far 30, a distance of 5 gives 1, 20 gives 2 and 30 gives 3, because both limits are exclusive.
// An entity that is out of view, or whose display is all ready, gets the slowest cadence however
// close it is.
int32_t CadenceOf(const FamilyAEntity* entity, const FamilyARegistry* registry, bool visible, bool ready) {
    const bool byDistance =
        (entity->flagsE & FamilyAEntity::kOnScreenThreeFramesAgo) != 0 || registry->cadenceByDistance != 0;
    if (!visible || ready || !byDistance) return kSlowestCadence;
    if (entity->viewDistance < entity->lodDistanceNear) return 1;
    return entity->viewDistance < entity->lodDistanceFar ? 2 : 3;
}

}  // namespace

// The view bits and the distance are written first because UpdateRenderLevel and
// ShouldUpdateThisFrame read them later in the same call. Sleep and wake happen only when the
// decision differs from the current state, so their setup is not repeated on every skipped frame.
void FamilyAEntity::FrameStep(FamilyAEntity* entity) {
    FamilyARunCounts::NoteStep();
    FamilyARegistry* registry = GetFamilyARegistry();
    const Vec4 bounds = GetViewBounds(entity);
    bool onScreen = false;
    bool inView = false;
    // When no lagged record can be read, the on-screen bit keeps its last value rather than being
    // cleared.
    if (ReadLaggedVisibility(entity, &onScreen, &inView))
        SetBit(&entity->flagsE, kOnScreenThreeFramesAgo, onScreen);
    // Either source is enough, the current sphere test or the lagged in-view bit, but hideAll
    // overrules both.
    const bool visible =
        (FamilyARegistry::IsSphereInView(registry, bounds) || inView) && registry->hideAll == 0;
    SetBit(&entity->flagsA, kVisible, visible);
    SetBit(&entity->flagsD, kCulled, FamilyARegistry::IsBeyondFarPlane(registry, bounds));
    entity->viewDistance = FamilyARegistry::ViewDistance(registry, bounds);

    const uint8_t removable = kCulled | kRemovableWhenCulled;
    // Both bits must be set: flagsD of 0x51 masks to 0x10, not 0x30, so that entity is culled but
    // stays.
    if (registry->keepCulled == 0 && (entity->flagsD & removable) == removable) {
        Entity::RequestRemoval(entity);
        return;
    }
    const FrameState* clock = GetFrameState();
    // With time standing still nothing falls asleep or wakes, and a pending forced update is not
    // used up.
    if (clock == nullptr || clock->timeStep == 0) return;

    entity->UpdateRenderLevel();
    bool skipNext = false;
    const bool asleep = (entity->stateFlags & kAsleepFlag) != 0;
    const bool update = ShouldUpdateThisFrame(entity, &skipNext);
    FamilyARunCounts::NoteUpdated(update);
    if (!update) {
        if (!asleep) FallAsleep(entity);
        // Skipped time adds up across frames: two skipped steps of 0.015625 seconds add 0.03125.
        entity->skippedTime += static_cast<float>(clock->timeStep) * kTicksToSeconds;
        return;
    }
    if (asleep) WakeUp(entity);
}

// The order of the tests is their priority: kNeverByCadence beats every reason to update, and the
// cadence decides only when none of the others applied. On the early returns skipNext stays false.
bool FamilyAEntity::ShouldUpdateThisFrame(FamilyAEntity* entity, bool* skipNext) {
    *skipNext = false;
    if ((entity->flagsA & kNeverByCadence) != 0) return false;
    const FamilyARegistry* registry = GetFamilyARegistry();
    if ((entity->flags2 & kCadenceFlag) == 0) return true;
    if (registry->updateAllToggle != 0 || registry->updateAllSwitch != 0) return true;
    if ((entity->flagsD & kAlwaysUpdate) != 0) return true;
    if (const EngineController* activity = entity->GetActivityObject();
        activity != nullptr && activity->IsActive())
        return true;
    if ((entity->flagsD & kForcedUpdate) != 0) {
        // A forced update works once. A test above that already said yes leaves the bit for a
        // later frame. New entities start with it set.
        entity->flagsD &= static_cast<uint8_t>(~kForcedUpdate);
        return true;
    }
    const int32_t mode = entity->motionMode;
    // Only modes -1, 0 and 7 get past this line; the others update every frame.
    if ((mode >= 1 && mode <= 6) || mode < -1 || mode > 7) return true;

    const bool ready = entity->display != nullptr && DisplayComponent::AllReady(entity->display, -1);
    const bool visible = (entity->flagsA & kVisible) != 0;
    if (mode == 7) {
        if (entity->familyComponent != nullptr && entity->familyComponent->value < kSuspendedUpdateThreshold)
            return true;
        if ((entity->flagsD & kSuspendedEveryFrame) != 0 && visible && !ready) return true;
    }
    const FamilyADefinition* definition = entity->Definition();
    if (definition != nullptr && definition->alwaysUpdateVisible != 0 && visible) return true;
    if ((entity->flagsB & kEventsBlocked) != 0 && entity->player != nullptr) return true;

    const uint64_t cadence = static_cast<uint64_t>(CadenceOf(entity, registry, visible, ready));
    const uint64_t id = entity->GetId();
    const FrameState* clock = GetFrameState();
    const uint64_t frame = clock != nullptr ? clock->frameCounter : 0;
    *skipNext = id % cadence != (frame + 1) % cadence;
    // The id shifts each entity's turn, so entities on one cadence do not all update together. Id
    // 7 at cadence 3 has remainder 1 and updates on frames 1, 4 and 7; on frame 3 skipNext is
    // false because frame 4 is its turn.
    return id % cadence == frame % cadence;
}

RenderObject* FamilyAEntity::UpdateRenderLevel() {
    if (renderObject == nullptr) return nullptr;
    const FamilyADefinition* definition = Definition();
    const float farDistance = definition != nullptr ? definition->renderFarDistance : 0.0f;
    // The limit is exclusive: with a far distance of 50, a view distance of 49 gives level 0 and
    // 50 gives level 2. Without a definition the far distance is 0, so the level is 2.
    renderObject->level = farDistance > viewDistance ? 0 : 2;
    return renderObject;
}

void FamilyAEntity::SyncSleepingRenderObject(RenderObject* renderObject) {
    FamilyAEntity* entity = Cast(renderObject->owner.ResolveAndTouch());
    // The owner may be gone or belong to another class by now; then nothing runs, not even the
    // base callback.
    if (entity == nullptr) return;
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    const bool moved = !SameTransform(world, entity->cachedTransform);
    if (moved) {
        entity->cachedTransform = world;
        RenderObject::MoveTo(renderObject, world);
        if ((renderObject->flags & RenderObject::kNoLinkNotify) == 0)
            RenderObject::NotifyRenderLink(renderObject);
    }
    RenderObject::RunBaseCallback(renderObject);
    if (entity->physicsBody == nullptr) return;
    // While asleep, cachedTransformValid means the last sync saw a move. The body is therefore
    // refreshed on each moving frame and once more after the stop: move, still, still gives
    // refresh, refresh, none.
    if (moved || moved != (entity->cachedTransformValid != 0))
        PhysicsBody::Refresh(entity->physicsBody, world);
    PhysicsBody::Update(entity->physicsBody);
    entity->cachedTransformValid = moved ? 1 : 0;
}
