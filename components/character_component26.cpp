/*
 * Makes one entity copy another's animation and transform. SetTarget stores a handle to the entity
 * to copy and turns the owner's own animation off; Detach clears the handle and turns it back on.
 * Between the two, Update does the copying each frame: it requests the mirror state only when the
 * target's active state index differs from lastStateIndex, but copies play times and the transform
 * on every run that finds the target alive. A handle that no longer resolves ends Update early
 * with the component's fields left as they are.
 */
#include "components/character_component26.h"

#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_graph_states.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash_append.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_follow.h"
#include "engine/world/entity_state.h"

namespace {

// Sets each mirror state of the owner's graph that names a state of the attached graph to that
// state's play time.
void KeepMirrorTime(AnimState* state, const AnimStateSyncIndex* sync, void* context) {
    // Index 0 counts as no state, so a mirror state synced to it keeps its own play time.
    if (state->nameHash != CharacterComponent26::kMirrorState || sync == nullptr || sync->index == 0) return;
    const AnimState* mirrored =
        AnimGraphStates::FindStateByIndex(static_cast<const AnimGraph*>(context), sync->index);
    if (mirrored != nullptr) state->playTime = mirrored->playTime;
}

}  // namespace

CharacterComponent26* CharacterComponent26::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent26));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent26));
    auto* component = new (block) CharacterComponent26();
    component->entity = EntityOf(character);
    return component;
}

void CharacterComponent26::Destroy(CharacterComponent26* component, uint32_t flags) {
    component->~CharacterComponent26();
    // Without bit 0 the destructor still runs, but the block stays allocated and remains the
    // caller's to release.
    if ((flags & 1u) != 0) LogicComponent::operator delete(component, sizeof(CharacterComponent26));
}

void CharacterComponent26::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update();
}

void CharacterComponent26::SetTarget(WorldEntity* target) {
    attached = EntityHandle::FromEntity(target);
    // Zero forgets the previous target's state, so a new target that happens to be in the same
    // nonzero state still gets the mirror state requested.
    lastStateIndex = 0;
    Entity::EnableOwnAnimation(entity, 0);
    // The flag bit exists for character owners only; the animation switch applies to any entity.
    if (CastAnyToCharacter(entity) != nullptr) entity->flags2 |= kTargetSetFlag;
}

void CharacterComponent26::Detach() {
    attached.Clear();
    Entity::EnableOwnAnimation(entity, 1);
    if (CastAnyToCharacter(entity) != nullptr) entity->flags2 &= static_cast<uint8_t>(~kTargetSetFlag);
}

void CharacterComponent26::RefreshMirrorName(const WorldEntity* target) {
    AnimMirrorRecord* record = AnimGraphStates::GetMirrorRecord(Entity::GetAnimationComponent(entity));
    if (record == nullptr) return;
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(target));
    record->name = ContinueNameHash(target->nameHash, kMirrorSuffix);
    record->level = graph != nullptr ? graph->recordCount : 0;
}

void CharacterComponent26::Update() {
    WorldEntity* target = attached.ResolveAndTouch();
    if (target == nullptr || entity == nullptr) return;
    AnimationComponent* own = Entity::GetAnimationComponent(entity);
    AnimGraph* ownGraph = AnimationComponent::GetGraph(own);
    AnimGraph* targetGraph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(target));
    const AnimState* targetState = AnimGraph::GetActiveState(targetGraph);
    const int32_t index = AnimGraphStates::IndexOf(targetGraph, targetState);
    // The engine keeps no entity records here, so none confirms the handle: the name is made.
    RefreshMirrorName(target);
    // With lastStateIndex 4, a target still in state 4 skips this block. Once it moves to state 7,
    // the sync record and the request both carry index 7 and its normalised time, so the owner
    // joins the state part-way and not from its start.
    if (index != lastStateIndex) {
        const float time = targetState != nullptr ? AnimState::GetNormalisedTime(targetState) : 0.0f;
        const AnimStateSyncIndex sync{time, index};
        if (AnimSyncRecord* record = AnimLayers::GetSyncRecord(own)) {
            record->mirrorTime = time;
            record->mirrorIndex = index;
        }
        AnimDirectRequest request;
        request.at = target->transform;
        request.targetBlend[0] = request.targetBlend[1] = kMirrorTargetBlend;
        request.holdBlend[0] = request.holdBlend[1] = kMirrorHoldBlend;
        request.startTime = time;
        AnimGraphStates::PlayDirect(ownGraph, kMirrorState, request, sync);
    }
    lastStateIndex = index;
    AnimGraphStates::ForEachState(ownGraph, &KeepMirrorTime, targetGraph);
    Entity::FollowTransform(entity, target->transform);
}
