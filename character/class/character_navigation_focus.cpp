// The per-frame operations that keep the navigation's focus and target, the linked state and
// the player's approach current.

#include <cmath>

#include "character/class/character.h"
#include "character/core/hit_response_set.h"
#include "engine/actors/carrier_routing.h"
#include "engine/actors/component_table.h"
#include "engine/animation/animation.h"
#include "engine/core/app_state_base.h"
#include "engine/core/log.h"
#include "engine/platform/session.h"
#include "engine/spatial/area_volume.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/transform.h"
#include "engine/world/world.h"
#include "world/world_entity_manager.h"

namespace {

// The player's approach: how strong and how long its view must be, how fast the character
// must move for its direction to count, and the cone, height and distance of a close view.
constexpr float kMinViewStrength = 0.5f;
constexpr float kMinViewDirectionLength = 0.01f;
constexpr float kMinMovingSpeed = 0.125f;
constexpr float kMovingAwayCosine = 0.6f;
constexpr float kViewConeCosine = 0.8f;
constexpr float kMaxVerticalOffset = 2.0f;
constexpr float kMaxViewDistance = 10.0f;
// The linked entity's property that refuses the linked state, and the animation parameters
// that decide it otherwise.
constexpr int32_t kLinkRefusalProperty = 6;
constexpr int64_t kLinkRefused = 1;
constexpr uint64_t kBelowBoundParameter = 0x7264dc5bc1b83085;
constexpr uint64_t kAboveBoundParameter = 0x438f5fd3fb768c24;
constexpr float kLowerParameterBound = 0.5f;
constexpr float kUpperParameterBound = 0.5f;
// The carrier's code for a rider's routed request.
constexpr int32_t kCarrierRouteCode = 25;
// A reduced character's component that is refreshed instead of timing its frame, and the part
// of a frame the engine keeps for itself before a character's allowance is compared.
constexpr int32_t kReducedRefreshSlot = 2;
constexpr float kFrameAllowanceMargin = 0.002f;

// A point counts when its entity is a character with a presence object standing in an area.
bool StandsInArea(const WorldEntity* entity) {
    const Character* c = Character::Cast(const_cast<WorldEntity*>(entity));
    if (c == nullptr || c->presenceRecord == nullptr || c->presenceRecord[1] == 0) return false;
    return !FindAreaVolumeAt(c->transform.position).IsNone();
}

void AddIfInArea(NavigationFocus* focus, const WorldEntity* entity) {
    if (entity != nullptr && StandsInArea(entity)) NavigationFocus::Add(focus, entity->transform.position);
}

bool HasRouteBit(const WorldEntity* entity) {
    return entity != nullptr && (entity->stateFlags & Character::kRouteStateBit) != 0;
}

}  // namespace

void Character::UpdatePlayerApproachStamp(Character* character) {
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    if (local == nullptr || (local->flags & LocalPlayerRecord::kViewActive) == 0) return;
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || character->GetFallbackTrackedEntity() != player) return;
    if (local->viewStrength < kMinViewStrength) return;
    const float directionLength = Length3(local->viewDirection);
    if (directionLength < kMinViewDirectionLength) return;
    const Vec4 direction = local->viewDirection * (1.0f / directionLength);
    const Vec4 d = character->transform.position - local->viewPosition;
    const float distance = Length3(d);
    if (distance <= 0.0f) return;
    Vec4 velocity;
    character->GetVelocity(&velocity);
    const float speed = Length3(velocity);
    // A character walking away from the view is not approached.
    if (speed >= kMinMovingSpeed && Dot3(velocity, d) / (speed * distance) > kMovingAwayCosine) return;
    if (Dot3(d, direction) / distance <= kViewConeCosine) return;
    if (std::fabs(d.y) >= kMaxVerticalOffset || distance >= kMaxViewDistance) return;
    character->playerApproachStamp = NowOf(character);
}

void Character::FeedNavigationFocus(Character* character) {
    NavigationFocus* focus = &character->navigationFocus;
    switch (focus->mode) {
        case NavigationFocus::kOwnPosition:
            NavigationFocus::Add(focus, character->transform.position);
            return;
        case NavigationFocus::kAllPlayers: {
            AppInterface* app = GetAppInterface();
            const int32_t players = app != nullptr ? app->GetPlayerCount(0) : 0;
            for (int32_t i = 0; i < players; ++i) {
                EntityHandle handle{};
                AddIfInArea(focus, app->GetPlayerEntityHandle(&handle, i, 0)->Resolve());
            }
            return;
        }
        case NavigationFocus::kTrackedEntity:
            AddIfInArea(focus, character->GetFallbackTrackedEntity());
            return;
        case NavigationFocus::kStoredEntity:
            AddIfInArea(focus, focus->stored.Resolve());
            return;
        default:
            return;
    }
}

bool Character::TestLinkedState(const Character* character) {
    bool result = HasRouteBit(character);
    if ((character->updateFlagsB & kLinkedStateNeedsHitGate) != 0)
        result = result && HitResponseSet::IsActive(character->hitResponses);
    if (const WorldEntity* linked = character->linkedHandle.Resolve()) {
        if (Entity::GetProperty(linked, kLinkRefusalProperty) == kLinkRefused) return false;
        AnimationComponent* animation = Entity::GetAnimationComponent(linked);
        if (animation == nullptr) return true;
        if (const AnimParameter* below = AnimationComponent::FindParameter(animation, kBelowBoundParameter))
            return below->value < kLowerParameterBound;
        if (const AnimParameter* above = AnimationComponent::FindParameter(animation, kAboveBoundParameter))
            return above->value > kUpperParameterBound;
        return true;
    }
    if (result) return true;
    for (int32_t i = 0; i < character->linkedStateIdCount && i < kMaxLinkedStateIds; ++i)
        if (HasRouteBit(World::FindEntityById(character->linkedStateIds[i]))) return true;
    return false;
}

void Character::ApplyPendingNavTarget(Character* character) {
    const TuningRecord* tuning = character->tuningRecord;
    const uint64_t key = tuning != nullptr ? tuning->behaviourTargetObject : 0;
    WorldEntityManager* manager = GetWorldEntityManager();
    // No entity has id 0, so only a nonzero key can name an object.
    if (const WorldEntity* target = World::FindEntityById(key)) {
        WorldEntityManager::RouteToEntity(manager, character, target);
    } else if (const void* object = key != 0 ? NameRegistry::Get(key) : nullptr) {
        WorldEntityManager::RouteToObject(manager, character, object, tuning->behaviourTargetValue);
    } else {
        NavigationTarget::Clear(&character->navigationTarget);
    }
    character->navFlags &= static_cast<uint8_t>(~kNavRouteLocked);
}

bool Character::RouteOnOwn(const Character* /*character*/, uint8_t /*argument*/) {
    return false;
}

bool Character::RouteThroughCarrier(uint8_t argument) {
    WorldEntity* carrier = carrierHandle.ResolveAndTouch();
    if (carrier == nullptr) return RouteOnOwn(this, argument);
    return CarrierRouting::Send(carrier, kCarrierRouteCode, argument);
}

void Character::CheckFrameAllowance() {
    if ((flags & kReducedFlag) != 0) {
        if (LogicComponent* component = ComponentTable::Get(componentTable, kReducedRefreshSlot))
            component->Refresh();
        return;
    }
    if (!IsNetworkedSession() || IsSessionPaused()) return;
    const FrameAllowance* allowance = GetAllowanceObject();
    if (allowance == nullptr || clock == nullptr) return;
    const float spent = static_cast<float>(TimeToSeconds(clock->elapsed)) - kFrameAllowanceMargin;
    if (FrameAllowance::Fits(allowance, spent)) return;
    ++frameAllowanceReports;
    LogWarning("character %s: its frame took longer than its allowance", GetNameText());
}
