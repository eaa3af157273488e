#include "components/hit_reaction_component.h"

#include "engine/actors/held_item.h"
#include "engine/animation/anim_request.h"
#include "engine/world/entity_state.h"
#include "gameplay/hits/hit_reactions.h"

namespace {

// The hit as the reaction sets read it: the request's kind is its hit type, its direction
// scaled by its strength, its activity mask the flags the definitions match.
HitInfo HitOf(const HitReactionRequest* request) {
    HitInfo hit{};
    hit.attacker = request->source;
    hit.hitType = request->reactionKind;
    hit.direction = request->direction * static_cast<float>(request->strength > 0 ? request->strength : 1);
    hit.targetPoint = request->position;
    hit.position = request->position;
    hit.protectOverride = 1.0f;
    hit.valueA = request->outcomeScalar;
    hit.valueB = request->messageScalar;
    hit.hitFlags = request->activityMask;
    hit.reactionKey = request->reactionName;
    hit.allowOptional = request->extra;
    hit.count = static_cast<uint32_t>(request->strength > 0 ? request->strength : 0);
    hit.amount = request->outcomeScalar;
    return hit;
}

}  // namespace

bool HitReactionComponent::TryStart(CharacterComponent3* component, const HitReactionRequest* request) {
    if (!CharacterComponent3::CanBeInterrupted(component)) return false;
    if (request->query != 0) return true;
    // The request is taken; the reaction sets decide what plays. Without a full-body reaction
    // the component still keeps the kind and name the hit asked for.
    const HitInfo hit = HitOf(request);
    if (!CharacterComponent3::React(component, &hit, nullptr, nullptr)) {
        component->currentHitType = request->reactionKind;
        component->reactionKey = request->reactionName;
    }
    // The owner's item action gives way to the reaction; whoever started it hands it on.
    WorldEntity* owner = component->entity;
    if (owner != nullptr && owner->GetHeldItem() != nullptr) {
        component->pendingItem = static_cast<HeldItem*>(owner->GetHeldItem());
        component->pendingHolder = owner->GetHandle();
    }
    return true;
}

bool HitReactionComponent::TestAmount(const CharacterComponent3* component, float amount, int32_t /*a*/,
                                      int32_t /*b*/, bool /*kindIsZero*/) {
    const WorldEntity* owner = component != nullptr ? component->entity : nullptr;
    if (owner == nullptr) return false;
    return amount >= static_cast<float>(VitalsComponent::GetPoints(&owner->vitals));
}

HeldItem* HitReactionComponent::TakePendingItem(CharacterComponent3* component, EntityHandle* holder) {
    HeldItem* item = component->pendingItem;
    *holder = item != nullptr ? component->pendingHolder : EntityHandle{};
    component->pendingItem = nullptr;
    component->pendingHolder = EntityHandle{};
    return item;
}

bool HitReactionComponent::PlayNamed(CharacterComponent3* component, uint64_t clip, uint64_t /*tag*/,
                                     const void* /*attributes*/, float secondBlend) {
    if (component->entity == nullptr) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(component->entity);
    const float blendOut = secondBlend >= 0.0f ? secondBlend : 0.0f;
    if (!AnimRequest::Play(&component->main, animation, clip, 2, 0.0f, blendOut, 0, 0.0f, true)) return false;
    component->reactionKey = clip;
    return true;
}

void HitReactionComponent::Cancel(CharacterComponent3* component, const HitReactionRequest* request,
                                  int32_t) {
    if (component->currentHitType != request->reactionKind) return;
    component->currentHitType = CharacterComponent3::kNoHitType;
    component->reactionKey = 0;
}

void HitReactionComponent::NoteTime(CharacterComponent3* component, GameTime time) {
    component->lastReactionTime = time;
}

GameTime* HitReactionComponent::GetLastStamp(const CharacterComponent3* component, GameTime* out) {
    *out = component->lastReactionTime;
    return out;
}
