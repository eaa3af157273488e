#include "components/hit_reaction_component.h"

#include "gameplay/hits/hit_reactions.h"

bool HitReactionComponent::TryStart(CharacterComponent3* component, const HitReactionRequest* request) {
    if (!CharacterComponent3::CanBeInterrupted(component)) return false;
    if (request->query != 0) return true;
    component->currentHitType = request->reactionKind;
    component->reactionKey = request->reactionName;
    return true;
}

void HitReactionComponent::Cancel(CharacterComponent3* component, const HitReactionRequest* request, int32_t) {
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
