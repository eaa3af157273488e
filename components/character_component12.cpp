/*
 * Plays one animation action at a time on the component's owner and tells the owner of each start.
 * PlayAction is the way in: it hands the action to the embedded player and posts a record with
 * that player's id. After that the player only advances through FrameWork, and SignalEnd reaches
 * the same player while it still plays.
 */
#include "components/character_component12.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "components/component_frame_work.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/interaction/action_report.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"

CharacterComponent12* CharacterComponent12::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent12));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent12));
    auto* component = new (block) CharacterComponent12();
    component->entity = EntityOf(character);
    return component;
}

CharacterComponent12* CharacterComponent12::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // The cast gives null when slot 12 is empty or holds another component type, so callers need a
    // single null test.
    return dynamic_cast<CharacterComponent12*>(ComponentTable::Get(EntityOf(character)->componentTable, 12));
}

bool CharacterComponent12::PlayAction(CharacterComponent12* c, uint64_t action) {
    if (c->entity == nullptr) return false;
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(animation), 255);
    TargetParams params;
    TargetParams::Init(&params);
    AnimActionPlayer::Play(&c->player, animation, action, &params, 1);
    ActionReport record;
    ActionReport::SetAction(&record, c->player.id, action);
    Entity::PostActionRecord(c->entity, record);
    return true;
}

bool CharacterComponent12::PlayFixedAction(CharacterComponent12* c, int32_t index) {
    // The range test comes first and short-circuits, so index -1 or 4 answers false without
    // reading the table or disturbing a running action.
    return index >= 0 && index < 4 && PlayAction(c, kFixedActions[index]);
}

bool CharacterComponent12::SignalEnd(CharacterComponent12* c) {
    return IsPlaying(c) && AnimActionPlayer::Signal(&c->player, kEndSignal, 0, nullptr);
}

void CharacterComponent12::FrameWork() {
    ComponentFrameWork::Note(12);
    if (entity != nullptr && Entity::GetAnimationComponent(entity) != nullptr)
        AnimActionPlayer::Update(&player);
}
